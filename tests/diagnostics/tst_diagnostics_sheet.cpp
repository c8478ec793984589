// The diagnostics sheet, its check rows and the Settings window's Diagnostics tab.
#include "AccessibleTree.h"
#include "ApplicationActions.h"
#include "Contrast.h"
#include "DiagnosticsCheckRow.h"
#include "DiagnosticsFakes.h"
#include "DiagnosticsPreferencesView.h"
#include "DiagnosticsStatusBadge.h"
#include "DiagnosticsStore.h"
#include "KeyboardInput.h"
#include "FolderChooser.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NotificationCenter.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "SharedNames.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace DiagnosticsFakes;

namespace {

// Keeps the buttons' order, which the comparisons of recovery button titles depend on.
QStringList titles(const QList<KitButton*>& buttons) {
    QStringList result;
    for (const KitButton* button : buttons)
        result << button->text();
    return result;
}

} // namespace

// Every test gets a fresh environment and a shown 900 by 800 parent window; sheets are opened as
// its children and go with it in cleanup.
class DiagnosticsSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QWidget> m_window;

    QString configPath() const { return m_env->sharedDir() + "/kolvane_backup_gui_config.json"; }

    // Sets up a sheet's store to run fast against the given detection.
    static void prepare(SystemDiagnosticsSheet* sheet, const DiagnosticsDetection& detection) {
        sheet->store()->setTiming({0, 8.0});
        sheet->store()->setDetectionRunner(answering(detection));
        sheet->setNotificationDelay(60);
    }
    // Settings are applied before open(), so the run that starts when the sheet first appears
    // already uses the fake detection.
    SystemDiagnosticsSheet* openSheet(std::shared_ptr<FakeEngineHost> engine,
                                      const DiagnosticsDetection& detection) {
        auto* sheet = new SystemDiagnosticsSheet(engine, m_window.get());
        prepare(sheet, detection);
        sheet->open();
        return sheet;
    }
    // Starts from a healthy report, then removes every library and denies write access to the
    // environment's backup folder. This gives a run where the Folder Access and Project Libraries
    // rows need attention.
    DiagnosticsDetection withoutLibraries() const {
        DiagnosticsDetection detection = healthy(configPath());
        detection.report.configuration.libraryCount = 0;
        detection.report.projectLibraries.clear();
        detection.report.writePermission.canWrite = false;
        detection.report.writePermission.path = m_env->backupDir();
        return detection;
    }

private slots:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 800);
        m_window->show();
    }
    void cleanup() {
        // The hooks installed by tests capture test-function locals by reference, so they are
        // cleared before those locals could be reached again; the window goes before the
        // environment.
        FolderChooser::setAnswerer({});
        Workspace::setOpener({});
        ApplicationActions::install(ApplicationActionName::showPreferencesWindow, {});
        m_window.reset();
        m_env.reset();
    }

    void firstShowStartsOneRun() {
        auto engine = FakeEngineHost::running();
        QPointer<SystemDiagnosticsSheet> sheet = openSheet(engine, healthy(configPath()));
        QCOMPARE(sheet->windowTitle(), "System Diagnostics");
        QCOMPARE(sheet->width(), 720);
        QVERIFY(sheet->didStart());
        QTRY_COMPARE(sheet->store()->summary(), "Everything looks good.");
        // Hiding and showing the same sheet must not start a second run, so engine->calls stays 1.
        sheet->hide();
        sheet->show();
        QTest::qWait(50);
        QCOMPARE(engine->calls, 1);
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSubtitle")->text(), "Everything looks good.");
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSummaryText")->text(), "Everything looks good.");
        QCOMPARE(sheet->row(DiagnosticsCheckID::projectServer)->findChild<DiagnosticsStatusBadge*>()->text(),
                 "Currently reachable.");

        // Another presentation is another sheet with its own store and run.
        sheet->close();
        // Closing destroys the sheet, which the QPointer sees as null.
        QTRY_VERIFY(!sheet);
        QPointer<SystemDiagnosticsSheet> second = openSheet(engine, healthy(configPath()));
        // A new sheet shares the fake engine but runs on its own, raising the call count to 2.
        QTRY_COMPARE(engine->calls, 2);
        second->close();
    }

    void footerRunAgainWaitsForTheRun() {
        auto engine = FakeEngineHost::running();
        // A 300 ms delay keeps the first run going long enough to observe the running state.
        engine->delayMilliseconds = 300;
        SystemDiagnosticsSheet* sheet = openSheet(engine, healthy(configPath()));
        auto* runAgain = sheet->findChild<KitButton*>("footerRunAgain");
        QVERIFY(!runAgain->isEnabled());
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSubtitle")->text(),
                 "Checking your backup environment...");
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSummaryText")->text(), "Diagnostics are running.");
        // No check needs attention yet: the banner shows the success tone.
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSummaryText")->color(),
                 Contrast::readableOn(DiagnosticsToneColors::label(DiagnosticsTone::success),
                                      DiagnosticsToneColors::background(DiagnosticsTone::success)));
        QTRY_VERIFY(runAgain->isEnabled());
        QTest::mouseClick(runAgain, Qt::LeftButton);
        // The button is disabled as soon as it is clicked, before the new run has produced
        // anything.
        QVERIFY(!runAgain->isEnabled());
        QTRY_COMPARE(engine->calls, 2);
        QTRY_VERIFY(runAgain->isEnabled());
        sheet->close();
    }

    void copiedUntilTheNextRun() {
        SystemDiagnosticsSheet* sheet = openSheet(FakeEngineHost::running(), healthy(configPath()));
        QTRY_VERIFY(!sheet->store()->isRunning());
        auto* copy = sheet->findChild<KitButton*>("footerCopyReport");
        QCOMPARE(copy->text(), "Copy Diagnostic Report");
        QTest::mouseClick(copy, Qt::LeftButton);
        // The label changes at once after the click, and the clipboard holds the store's report
        // text.
        QCOMPARE(copy->text(), "Copied");
        QCOMPARE(QApplication::clipboard()->text(), sheet->store()->reportText());
        QTest::mouseClick(sheet->findChild<KitButton*>("footerRunAgain"), Qt::LeftButton);
        // Starting a new run resets the label straight away.
        QCOMPARE(copy->text(), "Copy Diagnostic Report");
        sheet->close();
    }

    void rowsNeedingAttentionOfferTheirGuide() {
        SystemDiagnosticsSheet* sheet = openSheet(FakeEngineHost::running(), withoutLibraries());
        QTRY_COMPARE(sheet->store()->summary(), "Some items need attention.");
        QCOMPARE(sheet->findChild<KitLabel*>("diagnosticsSummaryText")->color(),
                 Contrast::readableOn(DiagnosticsToneColors::label(DiagnosticsTone::attention),
                                      DiagnosticsToneColors::background(DiagnosticsTone::attention)));

        DiagnosticsCheckRow* ready = sheet->row(DiagnosticsCheckID::backupTools);
        // A row that passes has no disclosure and offers no recovery buttons.
        QVERIFY(!ready->hasDisclosure());
        QVERIFY(ready->recoveryButtons().isEmpty());

        DiagnosticsCheckRow* access = sheet->row(DiagnosticsCheckID::folderAccess);
        QVERIFY(access->hasDisclosure());
        QVERIFY(!access->isExpanded());
        QCOMPARE(titles(access->recoveryButtons()),
                 QStringList({"Grant Folder Access...", "Open Folder in Files", "Technical Details"}));
        QCOMPARE(titles(sheet->row(DiagnosticsCheckID::scheduler)->recoveryButtons()),
                 QStringList({"Open Settings", "Run Again", "Technical Details"}));

        // The user's choice to open a row stays while a new run moves it through other states.
        access->setExpanded(true);
        QTRY_VERIFY(access->findChild<QWidget*>("recoveryContent")->isVisible());
        QTest::mouseClick(sheet->findChild<KitButton*>("footerRunAgain"), Qt::LeftButton);
        // During the new run the row loses its disclosure; once the run ends it comes back still
        // expanded.
        QVERIFY(!access->hasDisclosure());
        QTRY_VERIFY(!sheet->store()->isRunning());
        QVERIFY(access->hasDisclosure());
        QVERIFY(access->isExpanded());
        sheet->close();
    }

    void technicalDetailsOpenFromARowAndToggleFromTheFooter() {
        SystemDiagnosticsSheet* sheet = openSheet(FakeEngineHost::running(), withoutLibraries());
        QTRY_VERIFY(!sheet->store()->isRunning());
        auto* panel = sheet->findChild<QWidget*>("technicalDetailsPanel");
        QVERIFY(!panel->isVisible());
        DiagnosticsCheckRow* libraries = sheet->row(DiagnosticsCheckID::projectLibraries);
        libraries->setExpanded(true);
        KitButton* details = libraries->findChild<KitButton*>("recovery_openTechnicalDetails");
        QTest::mouseClick(details, Qt::LeftButton);
        // The row's button only opens the panel, so a second click leaves it visible; the footer
        // button toggles it closed.
        QVERIFY(panel->isVisible());
        QTest::mouseClick(details, Qt::LeftButton);
        QVERIFY(panel->isVisible());
        QTest::mouseClick(sheet->findChild<KitButton*>("footerTechnicalDetails"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        sheet->close();
    }

    void addLibraryClosesTheSheetThenNotifies_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notification");
        // Each row pairs a recovery button's object name with the notification its click should
        // post.
        QTest::newRow("add") << "recovery_addProjectLibrary" << NotificationName::openNativeAddProjectLibrary;
        QTest::newRow("scan") << "recovery_runLibraryScanAgain"
                              << NotificationName::openNativeAddProjectLibraryAndScan;
    }
    void addLibraryClosesTheSheetThenNotifies() {
        QFETCH(QString, button);
        QFETCH(QString, notification);
        QPointer<SystemDiagnosticsSheet> sheet = openSheet(FakeEngineHost::running(), withoutLibraries());
        QTRY_VERIFY(!sheet->store()->isRunning());
        DiagnosticsCheckRow* libraries = sheet->row(DiagnosticsCheckID::projectLibraries);
        libraries->setExpanded(true);
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QTest::mouseClick(libraries->findChild<KitButton*>(button), Qt::LeftButton);
        // The sheet is hidden at once, but nothing is posted until it has been destroyed; then
        // exactly one notification follows.
        QVERIFY(!sheet->isVisible());
        QCOMPARE(posted.size(), 0);
        QTRY_VERIFY(!sheet);
        QTRY_COMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first().toString(), notification);
    }

    // Closing during a run: the sheet goes at once, its store stays until the run is over.
    void storeOutlivesTheSheetDuringARun() {
        auto engine = FakeEngineHost::running();
        engine->delayMilliseconds = 300;
        QPointer<SystemDiagnosticsSheet> sheet = openSheet(engine, healthy(configPath()));
        QPointer<DiagnosticsStore> store = sheet->store();
        // Escape closes the sheet mid-run. The QPointer to the store shows it outliving the sheet
        // while running, then being deleted once the 300 ms run ends, well within 5000 ms.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QVERIFY(store);
        QVERIFY(store->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!store, 5000);
    }

    void chosenFolderIsAppliedThenRunAgain() {
        auto engine = FakeEngineHost::running();
        SystemDiagnosticsSheet* sheet = openSheet(engine, withoutLibraries());
        QTRY_VERIFY(!sheet->store()->isRunning());
        const QString chosen = m_env->root() + "/chosen";
        QDir().mkpath(chosen);
        FolderChooser::Request asked;
        // Stands in for the folder dialog: it records the request it was given and answers with
        // the chosen folder.
        FolderChooser::setAnswerer([&](const FolderChooser::Request& request) {
            asked = request;
            return std::optional<QString>(chosen);
        });
        DiagnosticsCheckRow* access = sheet->row(DiagnosticsCheckID::folderAccess);
        access->setExpanded(true);
        QTest::mouseClick(access->findChild<KitButton*>("recovery_chooseDifferentFolder"), Qt::LeftButton);
        // A successful repair starts one more run, so calls reaches 2, and the chosen folder is
        // saved in the configuration.
        QTRY_COMPARE(engine->calls, 2);
        QCOMPARE(asked.title, "Choose Backup Destination");
        QCOMPARE(asked.prompt, "Choose Folder");
        QCOMPARE(TestFiles::readJson(configPath()).value("default_backup_dir").toString(), chosen);
        QTRY_VERIFY(!sheet->store()->isRunning());
        // After that run the repair's log line is no longer in the technical details, so the new
        // run's details replace the old ones.
        QVERIFY(!sheet->store()->technicalDetails().contains("Backup Destination updated from Diagnostics"));

        // A cancelled chooser does nothing; a failed repair starts no run.
        FolderChooser::setAnswerer([](const FolderChooser::Request&) { return std::optional<QString>(); });
        sheet->chooseBackupDestination();
        // A folder that does not exist makes the repair fail. The summary turns to "needs
        // attention", and after a short wait the call count is still 2, so no run was started.
        FolderChooser::setAnswerer(
            [&](const FolderChooser::Request&) { return std::optional<QString>(m_env->root() + "/gone"); });
        sheet->chooseBackupDestination();
        QTRY_COMPARE(sheet->findChild<KitLabel*>("diagnosticsSummaryText")->text(),
                     "Backup Destination needs attention.");
        QTest::qWait(50);
        QCOMPARE(engine->calls, 2);
        sheet->close();
    }

    void settingsActions() {
        SystemDiagnosticsSheet* sheet = openSheet(FakeEngineHost::running(), withoutLibraries());
        QTRY_VERIFY(!sheet->store()->isRunning());
        QList<QUrl> opened;
        // Records the URLs the sheet asks to open instead of opening them.
        Workspace::setOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        int preferencesShown = 0;
        ApplicationActions::install(ApplicationActionName::showPreferencesWindow,
                                    [&] { ++preferencesShown; });
        DiagnosticsCheckRow* access = sheet->row(DiagnosticsCheckID::folderAccess);
        access->perform(DiagnosticsRecoveryAction::openSystemSettings);
        // The backup folder is not made yet: the nearest folder that exists opens instead.
        QVERIFY(!QFileInfo::exists(m_env->backupDir()));
        // QFileInfo::path() gives the backup folder's parent directory, which is what is expected
        // to open.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_env->backupDir()).path())});
        sheet->row(DiagnosticsCheckID::scheduler)->perform(DiagnosticsRecoveryAction::openSettings);
        // Open Settings on the Scheduler row triggers the installed preferences action exactly
        // once.
        QCOMPARE(preferencesShown, 1);
        sheet->close();
    }

    // Keys only: the Settings tab's button opens the sheet, its Run Again runs once more, Escape
    // closes it. A screen reader meets names everywhere on the way.
    void keyboardOpensRunsAndClosesWithEscape() {
        PreferencesView preferences(&PythonService::shared());
        preferences.show();
        // Activates the window so key events reach it.
        QVERIFY(KeyboardInput::activate(&preferences));
        auto engine = FakeEngineHost::running();
        DiagnosticsPreferencesView* tab = preferences.diagnosticsView();
        // Runs when the tab creates its sheet, before the first run starts, so that run already
        // uses the fake engine and detection, which is why calls is 1 afterwards.
        connect(tab, &DiagnosticsPreferencesView::sheetCreated, this, [&](SystemDiagnosticsSheet* sheet) {
            sheet->setEngineHost(engine);
            prepare(sheet, withoutLibraries());
        });
        auto* button = tab->findChild<KitButton*>("runDiagnosticsButton");
        // Tabs through the window until the Run Diagnostics button has focus; Space then presses
        // it.
        while (preferences.focusWidget() != button) {
            QTest::keyClick(preferences.windowHandle(), Qt::Key_Tab);
            QVERIFY(preferences.focusWidget());
        }
        QTest::keyClick(preferences.windowHandle(), Qt::Key_Space);
        QPointer<SystemDiagnosticsSheet> sheet = tab->presentedSheet();
        QVERIFY(sheet);
        QVERIFY(KeyboardInput::activate(sheet));
        QTRY_VERIFY(!sheet->store()->isRunning());
        QCOMPARE(engine->calls, 1);

        // Both windows must give every element a name that a screen reader can read.
        for (QWidget* screen : {static_cast<QWidget*>(&preferences), static_cast<QWidget*>(sheet.data())}) {
            AccessibleTree::verifyReadable(screen);
        }

        auto* runAgain = sheet->findChild<KitButton*>("footerRunAgain");
        // At most 40 Tab presses; the comparison after the loop fails if Run Again never gets
        // focus.
        for (int step = 0; step < 40 && sheet->focusWidget() != runAgain; ++step)
            QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
        QCOMPARE(sheet->focusWidget(), runAgain);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Space);
        QTRY_COMPARE(engine->calls, 2);
        QTRY_VERIFY(!sheet->store()->isRunning());
        // Escape closes the sheet, and the tab stops reporting it as presented.
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!tab->isDiagnosticsPresented());
    }

    void settingsTabOpensASheetThatRuns() {
        PreferencesView preferences(&PythonService::shared());
        preferences.show();
        QCOMPARE(preferences.tabs()->count(), 1);
        QCOMPARE(preferences.tabs()->tabText(0), "Diagnostics");
        // The Settings window has a single Diagnostics tab at a fixed 520 by 320 size.
        QCOMPARE(preferences.tabs()->size(), QSize(520, 320));

        auto engine = FakeEngineHost::running();
        DiagnosticsPreferencesView* tab = preferences.diagnosticsView();
        connect(tab, &DiagnosticsPreferencesView::sheetCreated, this, [&](SystemDiagnosticsSheet* sheet) {
            sheet->setEngineHost(engine);
            prepare(sheet, healthy(configPath()));
        });
        auto* button = tab->findChild<KitButton*>("runDiagnosticsButton");
        QCOMPARE(button->text(), "Run Diagnostics...");
        QTest::mouseClick(button, Qt::LeftButton);
        // The sheet counts as presented as soon as the click returns.
        QVERIFY(tab->isDiagnosticsPresented());
        QPointer<SystemDiagnosticsSheet> first = tab->presentedSheet();
        QTRY_VERIFY(first->store()->summary() == "Everything looks good.");
        QCOMPARE(engine->calls, 1);
        first->close();
        QTRY_VERIFY(!tab->isDiagnosticsPresented());

        // Each click after a close opens a new sheet, whose own run raises the call count to 2.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(tab->presentedSheet() != nullptr);
        QTRY_COMPARE(engine->calls, 2);
        tab->presentedSheet()->close();
    }
};

// QTEST_MAIN builds a QApplication here, which the widgets and the clipboard need.
QTEST_MAIN(DiagnosticsSheetTest)
#include "tst_diagnostics_sheet.moc"
