// What the wizard draws around its screens: its title bar and the developer overlay.
#include "Appearance.h"
#include "FakeDetectionBridge.h"
#include "SetupDeveloperFlowControls.h"
#include "SetupState.h"
#include "SetupWelcomeTitleBar.h"
#include "SetupWizardView.h"
#include "SharedNames.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// Builds a real wizard against a temporary settings file, with the fake detection bridge installed
// before each test.
class SetupChromeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SetupState> m_state;
    std::unique_ptr<SetupWizardView> m_view;

    // Removing the completion key makes the wizard start from its beginning. `true` as the second
    // view argument is what makes the developer overlay appear for the overlay test.
    void makeWizard() {
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
        m_defaults->remove(DefaultsKey::setupComplete);
        m_state = std::make_unique<SetupState>(
            m_defaults.get(), SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
        m_view = std::make_unique<SetupWizardView>(m_state.get(), true, SetupWizardView::Callbacks{});
        m_view->resize(1100, 760);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

private slots:
    // Registers the fake bridge and clears its script and gate, so no answers or held checks carry
    // over between tests.
    void init() { SetupDetectionObjCBridge::install(); }
    // The view goes first; pool work must finish before the state it reports to is destroyed. The
    // appearance override is then cleared for later tests.
    void cleanup() {
        m_view.reset();
        QThreadPool::globalInstance()->waitForDone();
        m_state.reset();
        Appearance::setOverride(Appearance::Override::None);
    }

    void titleBarLeavesWindowControlsToTheDesktop() {
        makeWizard();
        auto* bar = m_view->findChild<SetupWelcomeTitleBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->height(), 38);
        // Grabbed in both schemes, since the veil's color differs between them.
        for (const auto scheme : {Appearance::Override::Light, Appearance::Override::Dark}) {
            Appearance::setOverride(scheme);
            const QImage image = bar->grab().toImage();
            // The leading end, where drawn window buttons would sit, is the bar's veil alone.
            const QColor veil = image.pixelColor(2, image.height() / 2);
            // Every pixel in the first 90 columns, at full height, must match the veil sample, so
            // nothing is drawn there.
            for (int x = 0; x < 90; ++x)
                for (int y = 0; y < image.height(); ++y)
                    QVERIFY2(image.pixelColor(x, y) == veil, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    void overlayTakesClicksOnlyOnItsBar() {
        makeWizard();
        auto* overlay = m_view->findChild<SetupDeveloperFlowControls*>("setupDeveloperFlowControls");
        QVERIFY(overlay && overlay->isVisible());
        // The bar is 32 high, 48 below the top and 16 from the trailing edge.
        const QRect bar = overlay->geometry();
        QCOMPARE(bar.height(), 32);
        QCOMPARE(bar.top(), 48);
        // `right()` is the last pixel column inside the bar, so width - 1 - right is the gap to
        // the edge.
        QCOMPARE(m_view->width() - 1 - bar.right(), 16);
        const auto belongsToOverlay = [overlay](QWidget* widget) {
            return widget && (widget == overlay || overlay->isAncestorOf(widget));
        };
        // Just outside the bar, where its shadow is drawn, clicks reach what lies beneath.
        for (const QPoint outside : {bar.topLeft() - QPoint(0, 6), bar.bottomLeft() + QPoint(4, 6),
                                     bar.topLeft() + QPoint(-6, 10), bar.topRight() + QPoint(6, 10)})
            QVERIFY2(!belongsToOverlay(m_view->childAt(outside)),
                     qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
        QVERIFY(belongsToOverlay(m_view->childAt(bar.center())));
        // One pixel in from the corner already belongs to the overlay.
        QVERIFY(belongsToOverlay(m_view->childAt(bar.topLeft() + QPoint(1, 1))));
    }
};

QTEST_MAIN(SetupChromeTest)
#include "tst_setup_chrome.moc"
