/*
 * Unit checks of the application's entry-level pieces, run in one process: how bundle values
 * become strings, the external links, the version text, the main window's menu actions and the
 * notifications they post, closing Settings from the keyboard, and the About window's reuse,
 * placement, logo and text-mark fallback. Most tests build their own app object or view. The About
 * controller is a shared instance, so its window outlives a single show and close. A custom main
 * creates a QApplication because the tests show real widgets and send key events to them.
 */
#include "AboutWindowController.h"
#include "AccessibleTree.h"
#include "AppConstants.h"
#include "KolvaneProjectBackupApp.h"
#include "KeyboardInput.h"
#include "NotificationCenter.h"
#include "TestEnvironment.h"
#include "Workspace.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QFontInfo>
#include <QTest>

class AppEntryTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is wrapped in an array before parsing, because a bare scalar is not a JSON document
    // for fromJson. Text and numbers keep their text, numbers in short form (2, 2.5) and padding
    // intact; empty or blank-only text, booleans, null and arrays give the fallback.
    void bundleStringRules_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray(R"("3.1.0")") << "3.1.0";
        QTest::newRow("two blanks") << QByteArray(R"("  ")") << "fallback";
        QTest::newRow("empty") << QByteArray(R"("")") << "fallback";
        QTest::newRow("number") << QByteArray("2") << "2";
        QTest::newRow("fraction") << QByteArray("2.5") << "2.5";
        QTest::newRow("padded text kept") << QByteArray(R"(" 2.1 ")") << " 2.1 ";
        QTest::newRow("boolean") << QByteArray("true") << "fallback";
        QTest::newRow("null") << QByteArray("null") << "fallback";
        QTest::newRow("array") << QByteArray("[1]") << "fallback";
    }

    void bundleStringRules() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // For example, the row 2.5 parses as [2.5], and element 0 is that number.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QCOMPARE(AppConstants::bundleString(value, "fallback"), expected);
        // An undefined value must also give the fallback; this is checked again on every row.
        QCOMPARE(AppConstants::bundleString(QJsonValue(QJsonValue::Undefined), "fallback"),
                 QString("fallback"));
    }

    // Each link must parse, use https and name a host.
    void linksAreSecureAbsoluteAddresses() {
        for (const QUrl& url : {AppConstants::orvelleLabsURL(), AppConstants::manualURL(),
                                AppConstants::thirdPartyLicensesURL()}) {
            QVERIFY(url.isValid());
            QCOMPARE(url.scheme(), QString("https"));
            QVERIFY(!url.host().isEmpty());
        }
    }

    void versionDisplayJoinsVersionAndBuild() {
        QCOMPARE(AppConstants::versionDisplay(),
                 AppConstants::appVersion() + " (Build " + AppConstants::buildNumber() + ")");
    }

    void menuCommandsPostTheirNotifications() {
        KolvaneProjectBackupApp app;
        QMainWindow* window = app.openMainWindow();
        QCOMPARE(window->minimumSize(), QSize(1100, 760));
        auto* legacy = window->findChild<QAction*>("openLegacyDashboardAction");
        auto* diagnostics = window->findChild<QAction*>("runDiagnosticsAction");
        QVERIFY(legacy && diagnostics);
        QCOMPARE(legacy->text(), QString("Open Legacy Dashboard"));
        QCOMPARE(legacy->toolTip(), QString("Open the Legacy Dashboard fallback."));
        // The two shortcuts in this order; the key click below uses the second one.
        QCOMPARE(legacy->shortcuts(),
                 QList<QKeySequence>({QKeySequence("Ctrl+Alt+L"), QKeySequence("Ctrl+Shift+L")}));
        QCOMPARE(diagnostics->text(), QString("Run Diagnostics\u2026"));
        QCOMPARE(diagnostics->toolTip(), QString("Run native system diagnostics."));
        QCOMPARE(diagnostics->shortcut(), QKeySequence("Ctrl+Shift+D"));
        auto* about = window->findChild<QAction*>("aboutAction");
        QCOMPARE(about->text(), QString("About KOLVANE Project Backup"));

        // Spies on the shared center; each record's first argument is the name that was posted.
        QSignalSpy spy(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        window->activateWindow();
        // Shortcut keys reach an action only in the active window, so activation must succeed
        // before the click.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The legacy action is fired through its shortcut and diagnostics is triggered directly,
        // so spy indexes 0 and 1 follow that order.
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        diagnostics->trigger();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).first().toString(), QString("openLegacyDashboard"));
        QCOMPARE(spy.at(1).first().toString(), QString("runSystemDiagnostics"));

        // Closing the last main window quits; About and Settings do not keep the app alive.
        app.showSettings();
        QVERIFY(app.settingsWindow()->isVisible());
        // Cuts every connection from this signal to qApp, so closing the window cannot quit the
        // test runner; the spy then only counts.
        QObject::disconnect(&app, &KolvaneProjectBackupApp::lastMainWindowClosed, qApp, nullptr);
        QSignalSpy closed(&app, &KolvaneProjectBackupApp::lastMainWindowClosed);
        window->close();
        // Settings is still visible, yet the signal fires once, so the Settings window does not
        // count as a main window.
        QTRY_COMPARE(closed.count(), 1);
    }

    void settingsWindowClosesFromTheKeyboard() {
        KolvaneProjectBackupApp app;
        // The same flow runs for Escape and for Ctrl+W; Settings is shown again each round because
        // the previous key hid it.
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
            app.showSettings();
            QWidget* settings = app.settingsWindow();
            // The window must become active first, since the key sequence goes to its window
            // handle.
            QVERIFY(KeyboardInput::activate(settings));
            QTest::keySequence(settings->windowHandle(), key);
            QTRY_VERIFY2(!settings->isVisible(), qPrintable(key.toString()));
        }
    }

    void aboutWindowIsOneWindowShownAgain() {
        TestEnvironment env;
        // Resources are installed, so the logo can be found; the next test runs without them.
        env.installResources();
        AboutWindowController::shared().show();
        QWidget* first = AboutWindowController::shared().window();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QString("About KOLVANE Project Backup"));
        QCOMPARE(first->size(), QSize(520, 420));
        QVERIFY(first->findChild<QLabel*>("orvelleLogo")); // the drawn logo from the resources folder
        // The actual position is recorded after the move, because the window system may adjust the
        // request. After close and show, the same object must come back at that position.
        first->move(40, 50);
        const QPoint placed = first->pos();
        first->close();
        QVERIFY(!first->isVisible());
        AboutWindowController::shared().show();
        QCOMPARE(AboutWindowController::shared().window(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->pos(), placed);
        QCOMPARE(first->findChild<QLabel*>("versionText")->text(),
                 "Version " + AppConstants::versionDisplay());
        AccessibleTree::verifyReadable(first);

        QList<QUrl> opened;
        // The opener records each URL and reports success, so clicking opens nothing. It is reset
        // before `opened` goes out of scope, because the lambda holds `opened` by reference.
        Workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        auto* manual = first->findChild<QPushButton*>("aboutLink.Manual");
        QCOMPARE(manual->toolTip(), QString("Open Manual."));
        manual->click();
        QCOMPARE(opened, QList<QUrl>({AppConstants::manualURL()}));
        Workspace::setOpener({});
        first->close();
    }

    void aboutWindowShowsTextMarkWithoutLogo() {
        TestEnvironment env; // empty resources folder: no logo anywhere
        // Built directly rather than through the shared controller, so the shared window is not
        // touched.
        AboutWindowView view;
        QVERIFY(!view.findChild<QLabel*>("orvelleLogo"));
        auto* left = view.findChild<QLabel*>("textMarkLeft");
        auto* right = view.findChild<QLabel*>("textMarkRight");
        QVERIFY(left && right);
        QCOMPARE(left->text(), QString("ORVELLE"));
        QCOMPARE(right->text(), QString(" LABS"));
        // The left mark is 20 px and bold.
        QCOMPARE(QFontInfo(left->font()).pixelSize(), 20);
        QVERIFY(left->font().bold());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppEntryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_entry.moc"
