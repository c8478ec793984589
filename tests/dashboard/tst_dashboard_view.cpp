// The dashboard screen over a real store in a temporary shared tools folder, with the real
// engine stand-in (or none) behind the engine host.
#include "AccessibleTree.h"
#include "DashboardFixture.h"
#include "KeyboardInput.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardEmptyState.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardMessageView.h"
#include "NativeDashboardMetric.h"
#include "NativeDashboardSummaryCard.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryCard.h"
#include "NotificationCenter.h"
#include "ScriptedEngine.h"
#include "SharedNames.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The three summary helpers read the header card at a position in display order: 0 libraries, 1
// last backup, 2 next backup, 3 system health. at() asserts when the position is out of range.
QString summaryValue(const NativeDashboardView& view, int position) {
    return view.summaryCards().at(position)->valueLabel()->text();
}

KitTone summaryTone(const NativeDashboardView& view, int position) {
    return view.summaryCards().at(position)->tone();
}

QString summaryDetail(const NativeDashboardView& view, int position) {
    return view.summaryCards().at(position)->detailLabel()->text();
}

// findChild searches all descendants by objectName and returns null when nothing matches. Callers
// that dereference the result rely on the name being set in the view.
template <typename T> T* child(const QWidget& parent, const QString& name) {
    return parent.findChild<T*>(name);
}

} // namespace

// One fixture and its engine serve every test, while each test builds its own view and cleanup()
// destroys it. m_view is declared after m_fixture, so the view is destroyed first, the same order
// cleanupTestCase uses.
class DashboardViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DashboardFixture> m_fixture;
    std::unique_ptr<NativeDashboardView> m_view;

    // The store belongs to the fixture. It is valid only between initTestCase and cleanupTestCase.
    NativeDashboardStore& store() { return *m_fixture->store(); }

    // A view over the running engine; shown, so that its first load has run.
    NativeDashboardView& showView(bool developer = false) {
        // The last argument is the callback the view runs to open the legacy dashboard, empty
        // here. The wait gives up after 20 seconds with only a warning, so a slow first load shows
        // up as a failed assertion later in the test.
        m_view = std::make_unique<NativeDashboardView>(m_fixture->engine(), &store(), developer, [] {});
        m_view->resize(1200, 900);
        m_view->show();
        if (!QTest::qWaitFor([&] { return m_view->controller()->hasInitializedBackupEventSignature(); },
                             20000))
            qWarning("The dashboard's first load did not end.");
        return *m_view;
    }
    // QVERIFY inside a helper returns only from the helper. A failed write is recorded, but the
    // calling test goes on running.
    void writeLibraries(const QJsonArray& libraries) { QVERIFY(DashboardFixture::writeLibraries(libraries)); }
    // The library's folder is created before the entry is built, so its destination exists on
    // disk. Extra carries any further JSON fields, such as last_backup_status.
    QJsonObject library(const QString& name, const QJsonObject& extra = {}) {
        QDir().mkpath(m_fixture->folder(name));
        return DashboardFixture::library(name, m_fixture->folder(name), extra);
    }

private slots:
    // Every later test relies on this engine, so a failed start is reported here first.
    void initTestCase() {
        m_fixture = std::make_unique<DashboardFixture>();
        QVERIFY(m_fixture->startEngine());
    }
    void cleanupTestCase() {
        m_view.reset();
        m_fixture.reset();
    }
    // Clears any action message a previous test left in the shared store, so later checks on
    // actionMessage start from none.
    void init() { store().assignActionMessage(std::nullopt); }
    void cleanup() { m_view.reset(); }

    void emptyList() {
        writeLibraries({});
        NativeDashboardView& view = showView();
        QCOMPARE(summaryValue(view, 0), QStringLiteral("0"));
        QCOMPARE(summaryTone(view, 0), KitTone::attention);
        QCOMPARE(summaryDetail(view, 0), store().configurationMessage());
        QCOMPARE(summaryValue(view, 1), QStringLiteral("Not yet"));
        QCOMPARE(summaryTone(view, 1), KitTone::attention);
        QCOMPARE(summaryValue(view, 2), QStringLiteral("Not Scheduled"));
        QCOMPARE(summaryTone(view, 2), KitTone::attention);
        QCOMPARE(summaryValue(view, 3), QStringLiteral("Ready"));
        QVERIFY(view.emptyState()->isVisible());
        QVERIFY(view.cards().isEmpty());
        QCOMPARE(view.engineBadge()->text(), QStringLiteral("Engine Running"));
        QCOMPARE(view.engineBadge()->tone(), KitTone::success);

        // The first reload that finds a library replaces the empty state with its card.
        writeLibraries({library("alpha_library")});
        // The checks follow load() with no wait, so the view must swap the empty state for a card
        // within that call.
        store().load("dashboard");
        QVERIFY(!view.emptyState()->isVisible());
        QCOMPARE(view.cards().size(), 1);
    }

    // With neither library automated, the next-backup card stays "Not Scheduled" with attention
    // even though libraries exist. Every card shows "Automation OFF", and its second metric shows
    // the paused text.
    void automationOffEverywhere() {
        writeLibraries({library("alpha_library"), library("beta_library")});
        NativeDashboardView& view = showView();
        QCOMPARE(summaryValue(view, 0), QStringLiteral("2"));
        QCOMPARE(summaryTone(view, 0), KitTone::success);
        QCOMPARE(summaryValue(view, 2), QStringLiteral("Not Scheduled"));
        QCOMPARE(summaryTone(view, 2), KitTone::attention);
        for (NativeProjectLibraryCard* card : view.cards()) {
            QCOMPARE(card->automationBadge()->text(), QStringLiteral("Automation OFF"));
            QCOMPARE(card->metrics().at(1)->value(), QStringLiteral("Automation paused"));
        }
    }

    // Only beta failed, so health counts one library. Card positions follow the file's order,
    // which makes card(1) beta's card with the attention badge.
    void oneLibraryNeedsReview() {
        writeLibraries(
            {library("alpha_library", {{"last_backup_status", "success"}}),
             library("beta_library", {{"last_backup_status", "failed"}, {"last_backup_error", "boom"}})});
        NativeDashboardView& view = showView();
        QCOMPARE(summaryValue(view, 3), QStringLiteral("Needs Attention"));
        QCOMPARE(summaryDetail(view, 3), QStringLiteral("1 Project Libraries need review."));
        QCOMPARE(summaryTone(view, 3), KitTone::attention);
        QCOMPARE(view.card(1)->statusBadge()->tone(), KitTone::attention);
    }

    void engineFailedBadge() {
        // A second fixture, built with false, whose engine the view ends up reporting as failed.
        // Cutting the engine timeout to 0.3 seconds lets that outcome arrive well within the
        // 10-second wait.
        DashboardFixture failing(false);
        QVERIFY(DashboardFixture::writeLibraries({}));
        NativeDashboardView view(failing.engine(), failing.store(), false, [] {});
        view.controller()->setEngineTimeoutSeconds(0.3);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->hasInitializedBackupEventSignature(), 10000);
        QCOMPARE(view.engineBadge()->text(), QStringLiteral("Needs Attention"));
        QCOMPARE(view.engineBadge()->tone(), KitTone::attention);
        QCOMPARE(summaryValue(view, 3), QStringLiteral("Needs Attention"));
        QCOMPARE(summaryDetail(view, 3), QStringLiteral("Backup service needs review."));
        QVERIFY(view.messageView()->isVisible());
        // The message view shows the service's user message, not the engine's raw error.
        QCOMPARE(view.messageView()->textLabel()->text(), PythonService::userMessage());
    }

    void fullBackupRunning() {
        writeLibraries({library("alpha_library")});
        NativeDashboardView& view = showView();
        QCOMPARE(view.fullBackupButton()->text(), QStringLiteral("Full Backup Now"));
        QCOMPARE(view.fullBackupButton()->symbolName(), QStringLiteral("externaldrive.badge.plus"));

        ScriptedEngine engine;
        // Every POST hangs, so the full backup stays in flight until the 1.5-second timeout set
        // below ends it.
        engine.onPost = [](const ScriptedEngine::Request&) {
            return ScriptedEngine::Answer::hang();
        };
        // The store is shared by all tests, so its usual timing is saved here and restored once
        // the request ends.
        const NativeDashboardStore::Timing usual = store().timing();
        NativeDashboardStore::Timing timing = usual;
        timing.fullBackupTimeout = std::chrono::milliseconds(1500);
        store().setTiming(timing);
        // QCoro tasks start when created, so the request is already running. QTRY_VERIFY spins the
        // event loop until the store marks it.
        QCoro::Task<bool> request = store().fullBackupNow(engine.url(), EngineState::running());
        QTRY_VERIFY(store().isFullBackupRunning());
        QCOMPARE(view.fullBackupButton()->text(), QStringLiteral("Full Backup Running"));
        QCOMPARE(view.fullBackupButton()->symbolName(), QStringLiteral("hourglass"));
        QVERIFY(!view.fullBackupButton()->isEnabled());
        // During a full backup only its own button is disabled; both refresh buttons stay usable.
        QVERIFY(child<KitButton>(view, "refreshButton")->isEnabled());
        QVERIFY(child<KitButton>(view, "libraryRefreshButton")->isEnabled());
        // waitFor runs the event loop until the timed-out request finishes. After that the button
        // must be enabled again with its usual text.
        QCoro::waitFor(std::move(request));
        store().setTiming(usual);
        QVERIFY(view.fullBackupButton()->isEnabled());
        QCOMPARE(view.fullBackupButton()->text(), QStringLiteral("Full Backup Now"));
    }

    // The store follows a backup whose status the file does not show yet: the card shows it
    // running all the same, and expanded histories and open confirmations survive the reloads.
    void followedBackupShowsRunning() {
        writeLibraries({library("alpha_library"), library("beta_library")});
        NativeDashboardView& view = showView();
        NativeProjectLibraryCard* alpha = view.card(0);
        NativeProjectLibraryCard* beta = view.card(1);
        beta->history()->setExpanded(true);
        beta->presentRemoveConfirmation();

        ScriptedEngine engine;
        const NativeDashboardStore::Timing usual = store().timing();
        NativeDashboardStore::Timing timing = usual;
        // A 50 ms poll with at most 20 polls limits following the backup to about one second.
        timing.pollInterval = std::chrono::milliseconds(50);
        timing.maximumPolls = 20;
        store().setTiming(timing);
        QCoro::Task<bool> backup =
            store().backupNow(store().libraries().at(0), engine.url(), EngineState::running());
        // These checks run before any poll. backupNow must mark library 0 as running and update
        // its card as soon as it is called, while beta's button stays enabled.
        QVERIFY(store().runningLibraryBackupIDs().contains(0));
        QCOMPARE(alpha->backupNowButton()->text(), QStringLiteral("Backup Running"));
        QCOMPARE(alpha->backupNowButton()->symbolName(), QStringLiteral("hourglass"));
        QVERIFY(!alpha->backupNowButton()->isEnabled());
        QVERIFY(beta->backupNowButton()->isEnabled());
        QSignalSpy reloads(&store(), &NativeDashboardStore::librariesChanged);
        QCoro::waitFor(std::move(backup));
        store().setTiming(usual);
        // At least two reloads happened during the backup, yet both card pointers are unchanged.
        // The cards are updated in place, which is why beta's expanded history and open
        // confirmation survive.
        QVERIFY(reloads.count() >= 2);
        QCOMPARE(view.card(0), alpha);
        QCOMPARE(view.card(1), beta);
        QVERIFY(beta->history()->isExpanded());
        QVERIFY(beta->isRemoveConfirmationPresented());
        QCOMPARE(alpha->backupNowButton()->text(), QStringLiteral("Backup Now"));
        QVERIFY(alpha->backupNowButton()->isEnabled());
        // Rejecting the confirmation closes the dialog before the next test builds a new view.
        beta->removeConfirmation()->reject();
    }

    void cardsFollowTheSetOfLibraries() {
        writeLibraries({library("alpha_library"), library("beta_library")});
        NativeDashboardView& view = showView();
        NativeProjectLibraryCard* alpha = view.card(0);
        writeLibraries({library("alpha_renamed"), library("beta_library"), library("gamma_library")});
        store().load("dashboard");
        // The renamed first library keeps its card widget and only the name label changes. Growing
        // to three libraries adds cards; shrinking to one keeps that same first card.
        QCOMPARE(view.card(0), alpha);
        QCOMPARE(alpha->nameLabel()->text(), QStringLiteral("alpha_renamed"));
        QCOMPARE(view.cards().size(), 3);
        writeLibraries({library("alpha_renamed")});
        store().load("dashboard");
        QCOMPARE(view.cards().size(), 1);
        QCOMPARE(view.card(0), alpha);
    }

    void developerButtonsOnlyWithTheFlag() {
        writeLibraries({});
        NativeDashboardView& view = showView(false);
        auto* exportButton = child<KitButton>(view, "exportDebugReportButton");
        auto* legacyButton = child<KitButton>(view, "footerOpenLegacyDashboardButton");
        QVERIFY(!exportButton->isVisible());
        QVERIFY(!legacyButton->isVisible());
        // The flag toggles visibility on an existing view, and turning it off hides the buttons
        // again.
        view.setDeveloperModeEnabled(true);
        QVERIFY(exportButton->isVisible());
        QVERIFY(legacyButton->isVisible());
        view.setDeveloperModeEnabled(false);
        QVERIFY(!legacyButton->isVisible());

        // A view built with the flag already set shows both developer buttons as soon as it is
        // shown.
        NativeDashboardView developer(m_fixture->engine(), &store(), true, [] {});
        developer.show();
        QVERIFY(child<KitButton>(developer, "exportDebugReportButton")->isVisible());
        QVERIFY(child<KitButton>(developer, "footerOpenLegacyDashboardButton")->isVisible());
    }

    void addSheetFromButtonAndNotifications() {
        writeLibraries({library("alpha_library")});
        NativeDashboardView& view = showView();
        QList<bool> scans;
        // The factory records autoStartDiscovery for each sheet it is asked for and returns a
        // plain dialog parented to the view.
        view.setAddLibrarySheetFactory([&](QWidget* parent, bool autoStartDiscovery) {
            scans.append(autoStartDiscovery);
            auto* sheet = new QDialog(parent);
            sheet->setObjectName("addSheet");
            return sheet;
        });
        QTest::mouseClick(child<KitButton>(view, "addLibraryButton"), Qt::LeftButton);
        QVERIFY(view.presentedAddSheet()->isVisible());
        QCOMPARE(view.presentedAddSheet()->windowModality(), Qt::WindowModal);
        // While one is shown, another request does not stack a second sheet.
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibraryAndScan);
        // The notification posted while the first sheet was open left scans at one entry, so no
        // second sheet was requested.
        QCOMPARE(scans, QList<bool>{false});

        // A sheet that saved a new library: its closing takes a new baseline.
        writeLibraries(
            {library("alpha_library"), library("beta_library", {{"last_backup_status", "success"}})});
        store().load("dashboard");
        view.presentedAddSheet()->accept();
        // Accepting after a reload that found a new library brings the last known signature up to
        // the current one, so the new library's backup is taken as the baseline.
        QCOMPARE(view.controller()->lastKnownBackupEventSignature(),
                 view.controller()->currentBackupEventSignature());
        // presentedAddSheet clears only after the event loop runs, hence the retrying check.
        QTRY_VERIFY(!view.presentedAddSheet());

        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibraryAndScan);
        // The scan notification opens a sheet with discovery on, while the plain add notification
        // below opens one with it off.
        QCOMPARE(scans, (QList<bool>{false, true}));
        view.presentedAddSheet()->reject();
        QTRY_VERIFY(!view.presentedAddSheet());
        NotificationCenter::defaultCenter().post(NotificationName::openNativeAddProjectLibrary);
        QCOMPARE(scans, (QList<bool>{false, true, false}));
        view.presentedAddSheet()->reject();
    }

    void editSheetForTheCardsLibrary() {
        writeLibraries({library("alpha_library"), library("beta_library")});
        NativeDashboardView& view = showView();
        qint64 edited = -1;
        // The factory is given the library behind the clicked card, so index 1 proves the edit
        // button of card 1 is wired to beta.
        view.setEditLibrarySheetFactory([&](QWidget* parent, const NativeProjectLibrary& library) {
            edited = library.index;
            return new QDialog(parent);
        });
        QTest::mouseClick(view.card(1)->editButton(), Qt::LeftButton);
        QCOMPARE(edited, 1);
        QVERIFY(view.presentedEditSheet()->isVisible());
        view.presentedEditSheet()->reject();
    }

    void fullBackupOnlyAfterConfirmation() {
        writeLibraries({});
        NativeDashboardView& view = showView();
        QTest::mouseClick(view.fullBackupButton(), Qt::LeftButton);
        QMessageBox* box = view.fullBackupConfirmation();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Start Full Backup?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("This will start a backup for all configured Project "
                                "Libraries. Existing backup files will not be deleted."));
        // Removing the log first means any "Full Backup" text found later can only come from this
        // test.
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
        child<QPushButton>(*box, "cancelButton")->click();
        // The short wait lets any queued start run before the checks claim nothing started.
        QTest::qWait(100);
        QVERIFY(!DashboardFixture::logText().contains("Full Backup"));
        QVERIFY(!store().isFullBackupRunning());

        QTest::mouseClick(view.fullBackupButton(), Qt::LeftButton);
        QSignalSpy running(&store(), &NativeDashboardStore::isFullBackupRunningChanged);
        child<QPushButton>(*view.fullBackupConfirmation(), "startFullBackupButton")->click();
        // At least two changes mean the running flag went on and then off again within 20 seconds.
        // The run also leaves an action message.
        QTRY_VERIFY_WITH_TIMEOUT(running.count() >= 2, 20000);
        QVERIFY(store().actionMessage());
    }

    // Cancel comes first and takes Return and Escape; a full backup starts only when chosen.
    void fullBackupAlertFromTheKeyboard() {
        writeLibraries({});
        NativeDashboardView& view = showView();
        QFile::remove(NativeDashboardStore::nativeDashboardLogURL());
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::mouseClick(view.fullBackupButton(), Qt::LeftButton);
            QMessageBox* box = view.fullBackupConfirmation();
            // The box must be the active window, or the key presses below would not reach it.
            QVERIFY(KeyboardInput::activate(box));
            auto* cancel = child<QPushButton>(*box, "cancelButton");
            auto* start = child<QPushButton>(*box, "startFullBackupButton");
            // Cancel sits left of Start, is the default button and holds focus. Return and Escape
            // alike must dismiss the box without starting a backup.
            QVERIFY(cancel->mapToGlobal(QPoint()).x() < start->mapToGlobal(QPoint()).x());
            QCOMPARE(box->defaultButton(), cancel);
            QTRY_COMPARE(box->focusWidget(), cancel);
            QTest::keyClick(box->windowHandle(), key);
            QTRY_VERIFY(!view.fullBackupConfirmation());
        }
        QTest::qWait(100);
        QVERIFY(!DashboardFixture::logText().contains("Full Backup"));
        QVERIFY(!store().isFullBackupRunning());
    }

    // Every node a screen reader reaches on the dashboard, its history, its sheet and alerts.
    void screenReaderFindsNamesAndLabels() {
        writeLibraries({library("alpha_library"), library("beta_library")});
        // The temporary QFile opened for writing creates an empty backup file in alpha's folder
        // and closes it at the end of the statement.
        QFile(m_fixture->folder("alpha_library") + "/alpha_library_20250301_020000.backup").open(QIODevice::WriteOnly);
        NativeDashboardView& view = showView(true);
        QTRY_COMPARE(view.cards().size(), 2);
        store().load("dashboard");
        for (NativeProjectLibraryCard* card : view.cards())
            card->history()->setExpanded(true);
        // The history toggle names itself with the count it shows.
        QVERIFY(AccessibleTree::find(&view, QStringLiteral("1 Backup"), QAccessible::CheckBox));
        QVERIFY(AccessibleTree::find(&view, QStringLiteral("0 Backups"), QAccessible::CheckBox));
        QList<QWidget*> screens{&view};
        QTest::mouseClick(child<KitButton>(view, "emailAlertButton"), Qt::LeftButton);
        screens.append(view.presentedInfoSheet());
        QTest::mouseClick(view.fullBackupButton(), Qt::LeftButton);
        screens.append(view.fullBackupConfirmation());
        QTest::mouseClick(view.cards().first()->removeButton(), Qt::LeftButton);
        screens.append(view.cards().first()->removeConfirmation());
        // A null entry means a click failed to present its sheet or alert. Each one present must
        // pass the readability check.
        for (QWidget* screen : screens) {
            QVERIFY(screen);
            AccessibleTree::verifyReadable(screen);
        }
    }

    void emailAlertSheet() {
        writeLibraries({});
        int opened = 0;
        bool sheetGoneWhenOpened = false;
        // The callback records whether the info sheet was already hidden when it ran, which shows
        // the sheet is dismissed before the legacy dashboard opens.
        m_view = std::make_unique<NativeDashboardView>(m_fixture->engine(), &store(), false, [&] {
            ++opened;
            sheetGoneWhenOpened = !m_view->presentedInfoSheet()->isVisible();
        });
        m_view->show();
        QTest::mouseClick(child<KitButton>(*m_view, "emailAlertButton"), Qt::LeftButton);
        NativeDashboardInfoSheetView* sheet = m_view->presentedInfoSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Email Alert"));
        QCOMPARE(child<KitLabel>(*sheet, "infoSheetTitle")->text(), QStringLiteral("Email Alert"));
        QCOMPARE(child<KitLabel>(*sheet, "infoSheetMessage")->text(),
                 QStringLiteral("Email alerts are available in the Legacy Dashboard for now."));
        // The sheet is 460 pixels wide. Its open button ends within 40 pixels of the right edge,
        // with Cancel to its left.
        QCOMPARE(sheet->width(), 460);
        // Cancel first, both at the trailing edge.
        QVERIFY(sheet->cancelButton()->x() < sheet->openLegacyDashboardButton()->x());
        QVERIFY(sheet->openLegacyDashboardButton()->geometry().right() > sheet->width() - 40);
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_view->presentedInfoSheet());
        // Cancelling closes the sheet without running the callback; only the open button runs it,
        // exactly once.
        QCOMPARE(opened, 0);

        QTest::mouseClick(child<KitButton>(*m_view, "emailAlertButton"), Qt::LeftButton);
        QTest::mouseClick(m_view->presentedInfoSheet()->openLegacyDashboardButton(), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(sheetGoneWhenOpened);
    }

    void emptyStateOpensTheLegacyDashboard() {
        writeLibraries({});
        int opened = 0;
        // The empty state's button calls the same callback the view was built with.
        NativeDashboardView view(m_fixture->engine(), &store(), false, [&] { ++opened; });
        view.show();
        store().load("dashboard");
        QTest::mouseClick(view.emptyState()->openLegacyDashboardButton(), Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    void outsideTextNeverWidensTheWindow() {
        // A 300-character name checks that width comes from the window, not the text. The card
        // stays at most 1280 pixels wide, the label stays narrower than the window, and text()
        // still returns the full name.
        const QString longName = QString(300, QLatin1Char('n'));
        QDir().mkpath(m_fixture->folder("long"));
        writeLibraries({DashboardFixture::library(longName, m_fixture->folder("long"))});
        NativeDashboardView& view = showView();
        view.resize(1100, 800);
        QTest::qWait(50);
        QVERIFY(view.card(0)->width() <= 1280);
        QVERIFY(view.card(0)->nameLabel()->width() < 1100);
        QCOMPARE(view.card(0)->nameLabel()->text(), longName);
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(DashboardViewTest)
#include "tst_dashboard_view.moc"
