// The first-run state and its live scan, driven through a fake detection bridge found by name.
#include "FakeDetectionBridge.h"
#include "SetupDetectionBridge.h"
#include "SetupState.h"
#include "SharedNames.h"
#include "UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Status = SetupCheck::Status;
using Bridge = SetupDetectionObjCBridge;
using Answers = QHash<QString, QVariantMap>;

namespace {

// The detail each check shows until it runs, and keeps if the scan stops before reaching it.
const QString queued = QStringLiteral("Queued for scan.");

// A failing bridge answer that carries both the short text and the recovery text.
QVariantMap failed(const QString& display, const QString& recovery) {
    return {{"status", "failed"}, {"displayDetail", display}, {"recoveryDetail", recovery}};
}

// Collects the statuses of the five checks in scan order, so a whole scan can be compared in one
// step.
QList<Status> statuses(const SetupState& state) {
    QList<Status> list;
    for (const SetupCheck& check : state.checks())
        list.append(check.status);
    return list;
}

// Collects the details of the checks in the same order as statuses().
QStringList details(const SetupState& state) {
    QStringList list;
    for (const SetupCheck& check : state.checks())
        list.append(check.detail);
    return list;
}

} // namespace

class SetupStateTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init() for every test on the same settings file in m_dir.
    std::unique_ptr<UserDefaults> m_defaults;

    // By default the scan pauses 5 ms between steps and 20 ms before the ready screen. Tests that
    // depend on timing pass their own pauses.
    std::unique_ptr<SetupState>
    makeState(std::chrono::milliseconds stepPause = std::chrono::milliseconds(5),
              std::chrono::milliseconds readyPause = std::chrono::milliseconds(20)) {
        return std::make_unique<SetupState>(m_defaults.get(), SetupState::Timing{stepPause, readyPause});
    }
    // Waits until the scan has stopped or shown the ready screen, and no bridge call is left.
    static bool waitForEnd(const SetupState& state) {
        // Returns false if neither end comes within 10 seconds.
        return QTest::qWaitFor([&] { return state.didScanFail() || state.isShowingReady(); }, 10000);
    }

private slots:
    void init() {
        // Runs before every test function. Each test therefore starts with the bridge installed,
        // even after withoutABridgeEveryStepFails removed it from the registry.
        Bridge::install();
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("settings.ini"));
        // With the key removed, a new state starts with setup not complete, on the welcome screen.
        m_defaults->remove(DefaultsKey::setupComplete);
    }
    // Waits for bridge calls still running in the thread pool, so none of them runs into the next
    // test.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void firstLaunchCompletionAndReset() {
        auto state = makeState();
        QVERIFY(!state->isSetupComplete());
        QVERIFY(state->isShowingWelcome());
        // A new state has five checks, all waiting, each showing the queued text.
        QCOMPARE(statuses(*state), QList<Status>(5, Status::waiting));
        QCOMPARE(details(*state), QStringList(5, queued));
        QCOMPARE(state->scanStatusText(), "Preparing your workstation...");
        QCOMPARE(state->readyProjectLibraryCount(), "0");
        QCOMPARE(state->readyBackupLocation(), "Recommended location");

        const QList<SetupCheck> before = state->checks();
        // complete() stores the flag and leaves the welcome screen, but leaves the checks exactly
        // as they were.
        state->complete();
        QVERIFY(state->isSetupComplete());
        QVERIFY(!state->isShowingWelcome());
        QCOMPARE(state->checks(), before);
        // A second state built on the same defaults reads the stored flag, as the app would after
        // a relaunch.
        auto relaunched = makeState();
        QVERIFY(relaunched->isSetupComplete());
        QVERIFY(!relaunched->isShowingWelcome());

        // reset() writes false instead of removing the key. The value is read back as false, not
        // as an empty QVariant.
        relaunched->reset();
        QCOMPARE(m_defaults->value(DefaultsKey::setupComplete), QVariant(false));
        QVERIFY(!relaunched->isSetupComplete());
        QVERIFY(relaunched->isShowingWelcome());
        QVERIFY(!makeState()->isSetupComplete());
    }

    void panelsAndReviewFlags() {
        auto state = makeState();
        // Advanced setup and details exclude each other: opening one closes the other, in either
        // order.
        state->showAdvancedSetup();
        QVERIFY(state->isShowingAdvancedSetup() && !state->isShowingDetails());
        state->showDetails();
        QVERIFY(state->isShowingDetails() && !state->isShowingAdvancedSetup());
        state->showAdvancedSetup();
        QVERIFY(state->isShowingAdvancedSetup() && !state->isShowingDetails());
        state->reviewSettings();
        QVERIFY(state->isShowingSettingsPlaceholder());
    }

    void developerNavigation() {
        auto state = makeState();
        int opened = 0;
        const auto open = [&] {
            ++opened;
        };
        // Going back on the welcome screen does nothing.
        state->developerGoBack(); // nothing on the welcome screen
        QVERIFY(state->isShowingWelcome());

        // The first step forward shows the scan screen without running any check.
        state->developerGoForward(open);
        QVERIFY(!state->isShowingWelcome() && !state->isShowingReady());
        QCOMPARE(statuses(*state), QList<Status>(5, Status::waiting));

        // The second step forward shows the ready screen with sample values: every check ok, a
        // count of 3 and a fixed location.
        state->developerGoForward(open);
        QVERIFY(state->isShowingReady() && !state->isShowingWelcome());
        QCOMPARE(statuses(*state), QList<Status>(5, Status::ok));
        QCOMPARE(state->checks().at(1).detail, "Project libraries are available.");
        QCOMPARE(state->scanStatusText(), "Everything looks good.");
        QCOMPARE(state->readyProjectLibraryCount(), "3");
        QCOMPARE(state->readyBackupLocation(), "/media/DR_BACKUPS");

        // The third step forward calls the given callback once and changes no screen flag. A null
        // callback is accepted in the same place.
        state->developerGoForward(open); // the dashboard, no flag changes
        QCOMPARE(opened, 1);
        QVERIFY(state->isShowingReady());
        state->developerGoForward(nullptr);

        // Going back retraces the steps: from ready to the scan screen, then to welcome.
        state->developerGoBack();
        QVERIFY(!state->isShowingReady() && !state->isShowingWelcome());
        state->developerGoBack();
        QVERIFY(state->isShowingWelcome());
        QCOMPARE(Bridge::calls(), QStringList()); // navigation alone scans nothing
    }

    void developerReadyKeepsValuesOfARealScan() {
        // A count of 7 from a real scan must survive the switch to the developer ready screen.
        Bridge::setAnswer("Project Libraries", {{"status", "ok"}, {"summaryValue", "7"}});
        // An empty summaryValue leaves the location at its placeholder "Recommended location".
        Bridge::setAnswer("Backup Location", {{"status", "ok"}, {"summaryValue", ""}}); // empty: ignored
        // With didSave false the scan stops at the save, but the values taken from the checks
        // remain.
        Bridge::setSaveAnswer({{"didSave", false}});
        auto state = makeState();
        state->startQuickSetup();
        QVERIFY(waitForEnd(*state));
        QCOMPARE(state->readyProjectLibraryCount(), "7");
        QCOMPARE(state->readyBackupLocation(), "Recommended location");
        // The developer ready screen keeps the scan's non-empty count and fills only the empty
        // location with its sample path.
        state->showDeveloperReady();
        QCOMPARE(state->readyProjectLibraryCount(), "7");
        QCOMPARE(state->readyBackupLocation(), "/media/DR_BACKUPS");
    }

    void cleanScanSavesAndShowsReady() {
        Bridge::setAnswer(
            "Project Libraries",
            {{"status", "ok"}, {"displayDetail", "2 Project Libraries found."}, {"summaryValue", "2"}});
        // The value keeps its surrounding blanks. readyBackupLocation later shows " /srv/backups "
        // untrimmed.
        Bridge::setAnswer("Backup Location", {{"status", "ok"}, {"summaryValue", " /srv/backups "}});
        auto state = makeState();
        QSignalSpy lines(state.get(), &SetupState::scanStatusTextChanged);
        QStringList seen;
        // Records the status line at each change, giving the order of the lines the scan shows.
        connect(state.get(), &SetupState::scanStatusTextChanged, this,
                [&] { seen.append(state->scanStatusText()); });
        QSignalSpy ready(state.get(), &SetupState::isShowingReadyChanged);

        state->startQuickSetup();
        // isScanning is already true when startQuickSetup returns, before any check has finished.
        QVERIFY(state->isScanning());
        QVERIFY(!state->isShowingWelcome());
        QVERIFY(QTest::qWaitFor([&] { return state->isShowingReady(); }, 10000));
        // One line per passing step. The last line is the success text of the folder access step.
        QCOMPARE(seen,
                 (QStringList{"Project Server ready.", "Project Libraries found.", "Backup Tools ready.",
                              "Backup Location ready.", "Everything looks good."}));
        QCOMPARE(statuses(*state), QList<Status>(5, Status::ok));
        QCOMPARE(details(*state), (QStringList{"Project Server is ready.", "2 Project Libraries found.",
                                               "Backup tools are ready.", "Backup location is ready.",
                                               "Folder access is ready."}));
        // The save is called once, only after all five checks have passed, in their scan order.
        QCOMPARE(Bridge::calls(), (QStringList{"Project Server", "Project Libraries", "Backup Tools",
                                               "Backup Location", "Folder Access", "save"}));
        // None of the bridge calls ran on the test's own thread.
        QVERIFY(!Bridge::script().threads.contains(QThread::currentThread()));
        QCOMPARE(state->readyProjectLibraryCount(), "2");
        QCOMPARE(state->readyBackupLocation(), " /srv/backups ");
        QVERIFY(!state->isScanning());
        QVERIFY(!state->didScanFail());
        QVERIFY(!state->isSetupComplete()); // only the hand-over completes setup
    }

    // The first card shows what the configuration protects after the save (libraries configured
    // before included), not what the listing showed; an answer without a count keeps the listing's.
    void readyCountIsWhatTheSaveProtects_data() {
        // saved is the protectedLibraryCount in the save's answer. An invalid QVariant means the
        // key is left out.
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("shown");
        QTest::newRow("more than listed") << QVariant("3") << "3";
        QTest::newRow("none") << QVariant("0") << "0";
        // With no count in the save's answer, the listing's summaryValue "2" stays.
        QTest::newRow("no count") << QVariant() << "2";
        // An integer is not taken as a count, so the listing's "2" stays.
        QTest::newRow("count not text") << QVariant(3) << "2";
    }
    void readyCountIsWhatTheSaveProtects() {
        QFETCH(QVariant, saved);
        Bridge::setAnswer("Project Libraries", {{"status", "ok"}, {"summaryValue", "2"}});
        QVariantMap answer{{"didSave", true}, {"recoveryDetail", ""}};
        if (saved.isValid())
            answer.insert("protectedLibraryCount", saved);
        Bridge::setSaveAnswer(answer);
        auto state = makeState();
        state->startQuickSetup();
        QVERIFY(QTest::qWaitFor([&] { return state->isShowingReady(); }, 10000));
        QTEST(state->readyProjectLibraryCount(), "shown");
    }

    void readyComesOnlyAfterThePause() {
        // A 1 ms step pause and a 600 ms ready pause. At 300 ms after the save, the status line is
        // already final but the ready screen must not show yet.
        auto state = makeState(std::chrono::milliseconds(1), std::chrono::milliseconds(600));
        state->startQuickSetup();
        QVERIFY(QTest::qWaitFor([&] { return Bridge::calls().contains("save"); }, 10000));
        QTest::qWait(300);
        QVERIFY(!state->isShowingReady());
        QCOMPARE(state->scanStatusText(), "Everything looks good.");
        QVERIFY(QTest::qWaitFor([&] { return state->isShowingReady(); }, 5000));
    }

    void scanStopsAtFailures_data() {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QVariantMap>("saveAnswer");
        QTest::addColumn<QList<Status>>("rows");
        QTest::addColumn<QStringList>("rowTexts");
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<QString>("recovery");
        QTest::addColumn<bool>("saved");

        // A save answer that succeeds. The rows that stop before the save never use it.
        const QVariantMap saveOk{{"didSave", true}, {"recoveryDetail", ""}};
        using W = QList<Status>;
        // The scan checks the libraries even after the server fails, then stops. Later checks stay
        // queued, the status line names the server, and the save is never called.
        QTest::newRow("server fails, libraries pass")
            << Answers{{"Project Server", failed("No server here.", "Server recovery.")},
                       {"Project Libraries", {{"status", "ok"}, {"summaryValue", "4"}}}}
            << saveOk << W{Status::failed, Status::ok, Status::waiting, Status::waiting, Status::waiting}
            << QStringList{"No server here.", "Project libraries are available.", queued, queued, queued}
            << "Project Server needs attention."
            << "Server recovery." << false;
        // When both fail, the status line and the recovery text come from the libraries, the last
        // step that failed. A failed answer without texts gets the libraries' default failure
        // text.
        QTest::newRow("server and libraries fail")
            << Answers{{"Project Server", failed("No server here.", "Server recovery.")},
                       {"Project Libraries", {{"status", "failed"}}}}
            << saveOk << W{Status::failed, Status::failed, Status::waiting, Status::waiting, Status::waiting}
            << QStringList{"No server here.", "No project libraries were found.", queued, queued, queued}
            << "Project Libraries need attention."
            << "No project libraries were found." << false;
        // A failure in the third check stops the scan there. The first two show their success
        // texts and the last two stay queued.
        QTest::newRow("tools fail") << Answers{{"Backup Tools", failed("Tools missing.", "Install tools.")}}
                                    << saveOk
                                    << W{Status::ok, Status::ok, Status::failed, Status::waiting,
                                         Status::waiting}
                                    << QStringList{"Project Server is ready.",
                                                   "Project libraries are available.", "Tools missing.",
                                                   queued, queued}
                                    << "Backup Tools need attention."
                                    << "Install tools." << false;
        // didSave "no" counts as false. The save failure is shown on the fifth row with the save's
        // own recovery text, and the status line names Folder Access.
        QTest::newRow("save refused")
            << Answers{} << QVariantMap{{"didSave", "no"}, {"recoveryDetail", "Save recovery."}}
            << W(4, Status::ok) + W{Status::failed}
            << QStringList{"Project Server is ready.", "Project libraries are available.",
                           "Backup tools are ready.", "Backup location is ready.",
                           "Setup settings could not be saved."}
            << "Folder Access needs attention."
            << "Save recovery." << true;
        // An empty save answer counts as a refused save, with the default recovery text.
        QTest::newRow("save answers nothing usable")
            << Answers{} << QVariantMap{} << W(4, Status::ok) + W{Status::failed}
            << QStringList{"Project Server is ready.", "Project libraries are available.",
                           "Backup tools are ready.", "Backup location is ready.",
                           "Setup settings could not be saved."}
            << "Folder Access needs attention."
            << "Setup settings could not be saved. Run the scan again or use Advanced Setup." << true;
    }
    void scanStopsAtFailures() {
        QFETCH(Answers, answers);
        QFETCH(QVariantMap, saveAnswer);
        // Steps without an answer of their own get the fake bridge's default, which the rows
        // expect to be ok.
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            Bridge::setAnswer(it.key(), it.value());
        Bridge::setSaveAnswer(saveAnswer);
        auto state = makeState();
        state->startQuickSetup();
        QVERIFY(waitForEnd(*state));
        QTest::qWait(50); // nothing further happens after the stop
        QTEST(statuses(*state), "rows");
        QTEST(details(*state), "rowTexts");
        QTEST(state->scanStatusText(), "statusLine");
        QTEST(state->recoveryDetail(), "recovery");
        QTEST(Bridge::calls().contains("save"), "saved");
        QVERIFY(state->didScanFail());
        QVERIFY(!state->isScanning());
        QVERIFY(!state->isShowingReady());
        // When the server fails, the ready count still comes from the libraries' summaryValue: "4"
        // in the first row, "0" where the libraries gave none.
        if (answers.contains("Project Server")) // the held failure keeps the libraries' count
            QCOMPARE(state->readyProjectLibraryCount(),
                     answers.value("Project Libraries").value("summaryValue", "0"));

        state->showDetails();
        // The held check makes the new scan wait in its first step until release(), so the state
        // can be checked while it is scanning.
        Bridge::hold("Project Server"); // the new scan waits in its first check
        state->runChecks();             // "Run Scan Again" clears the failure and both panels
        QVERIFY(!state->didScanFail());
        QVERIFY(!state->isShowingDetails());
        QVERIFY(state->isScanning());
        QCOMPARE(state->recoveryDetail(), QString());
        Bridge::release();
        // Lets the new scan end before cleanup.
        QVERIFY(waitForEnd(*state));
    }

    void cancelWhileACheckRuns() {
        Bridge::hold("Backup Tools");
        auto state = makeState();
        state->startQuickSetup();
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().contains("Backup Tools"); }, 10000));
        // Index 2 is Backup Tools, shown as checking while the fake holds it.
        QCOMPARE(state->checks().at(2).status, Status::checking);
        state->complete(); // stored true, so reset must write false
        state->reset();
        QVERIFY(state->isShowingWelcome());
        QVERIFY(!state->isScanning());
        QCOMPARE(m_defaults->value(DefaultsKey::setupComplete), QVariant(false));
        const QList<SetupCheck> afterReset = state->checks();
        QCOMPARE(statuses(*state), QList<Status>(5, Status::waiting));
        // These spies are connected after reset(), so they count only what the released check of
        // the cancelled scan might cause.
        QSignalSpy changes(state.get(), &SetupState::checksChanged);
        QSignalSpy lines(state.get(), &SetupState::scanStatusTextChanged);
        Bridge::release();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(lines.count(), 0);
        QCOMPARE(state->checks(), afterReset);
        // Three calls: server, libraries and tools. The cancelled scan made no call after the held
        // one.
        QCOMPARE(Bridge::calls().size(), 3); // the cancelled scan went no further
    }

    // Cancel Setup during the pause after the last check, and during the pause before the
    // ready screen: a cancelled scan never saves and never changes the new state.
    void cancelDuringThePauses_data() {
        QTest::addColumn<bool>("beforeSave");
        QTest::newRow("after the last check") << true;
        QTest::newRow("before the ready screen") << false;
    }
    void cancelDuringThePauses() {
        QFETCH(bool, beforeSave);
        // With beforeSave, a 400 ms step pause opens a window between the last check and the save.
        // Otherwise a 1 ms step pause and a 400 ms ready pause open a window after the save.
        const auto stepPause = std::chrono::milliseconds(beforeSave ? 400 : 1);
        auto state = makeState(stepPause, std::chrono::milliseconds(400));
        state->startQuickSetup();
        if (beforeSave)
            QVERIFY(
                QTest::qWaitFor([&] { return state->scanStatusText() == "Everything looks good."; }, 10000));
        else
            QVERIFY(QTest::qWaitFor([] { return Bridge::calls().contains("save"); }, 10000));
        // In both cases the fifth check has already passed when Cancel Setup comes.
        QCOMPARE(state->checks().at(4).status, Status::ok);
        state->reset();
        QSignalSpy changes(state.get(), &SetupState::checksChanged);
        QSignalSpy ready(state.get(), &SetupState::isShowingReadyChanged);
        QSignalSpy lines(state.get(), &SetupState::scanStatusTextChanged);
        // 700 ms is longer than either 400 ms pause, so any work left over from the cancelled scan
        // would have shown by now.
        QTest::qWait(700);
        QThreadPool::globalInstance()->waitForDone();
        // The save was called only when the cancel came after it.
        QCOMPARE(Bridge::calls().contains("save"), !beforeSave);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(lines.count(), 0);
        QVERIFY(state->isShowingWelcome());
        QVERIFY(!state->isShowingReady());
    }

    // Leaving the scan while its save runs: the save finishes (it cannot be stopped midway), but
    // the cancelled scan never shows the ready screen and never completes setup.
    void cancelDuringTheSave_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel Setup") << 0;
        QTest::newRow("developer back to the scan screen") << 1;
        QTest::newRow("developer back to the welcome screen") << 2;
    }
    void cancelDuringTheSave() {
        QFETCH(int, how);
        // Holding the save keeps it running while the scan is left.
        Bridge::hold("save");
        auto state = makeState(std::chrono::milliseconds(1), std::chrono::milliseconds(1));
        state->startQuickSetup();
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().contains("save"); }, 10000));
        // 0 is Cancel Setup; 1 and 2 are the developer moves back to the scan and welcome screens.
        if (how == 0)
            state->reset();
        else if (how == 1)
            state->showDeveloperScan();
        else
            state->showDeveloperWelcome();
        QSignalSpy ready(state.get(), &SetupState::isShowingReadyChanged);
        QSignalSpy count(state.get(), &SetupState::readyProjectLibraryCountChanged);
        Bridge::release();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(ready.count(), 0);
        // The save's answer does not change the ready count either, once the scan it belongs to
        // has been left.
        QCOMPARE(count.count(), 0);
        QVERIFY(!state->isShowingReady());
        QVERIFY(!state->isSetupComplete());
    }

    void newerScanSupersedesTheOlder() {
        Bridge::hold("Project Server");
        auto state = makeState();
        // runChecks starts a scan directly, without the welcome screen's quick setup.
        state->runChecks();
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().size() == 1; }, 10000));
        Bridge::hold(QString());
        // A second runChecks while the first scan is held in its server check.
        state->runChecks();
        Bridge::release();
        QVERIFY(QTest::qWaitFor([&] { return state->isShowingReady(); }, 10000));
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        // Two server calls, one per scan, but one libraries call and one save. Only the newer scan
        // goes past its first check.
        QCOMPARE(Bridge::calls().count("save"), 1);
        QCOMPARE(Bridge::calls().count("Project Server"), 2);
        QCOMPARE(Bridge::calls().count("Project Libraries"), 1);
    }

    void stateDeletedDuringACheck() {
        Bridge::hold("Project Server");
        auto state = makeState();
        state->runChecks();
        QVERIFY(QTest::qWaitFor([] { return Bridge::calls().size() == 1; }, 10000));
        // Destroys the state while its check is held. The released check then makes no further
        // bridge call and touches no freed state.
        state.reset();
        Bridge::release();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(Bridge::calls().size(), 1);
    }

    void withoutABridgeEveryStepFails() {
        // Removes the bridge from the registry by name, so the state finds no detection at all.
        ClassRegistry::remove("SetupDetectionObjCBridge");
        auto state = makeState();
        state->startQuickSetup();
        QVERIFY(waitForEnd(*state));
        // As in scanStopsAtFailures, the scan stops after the first two checks fail. Both show the
        // generic text and the last three stay queued.
        QCOMPARE(details(*state),
                 (QStringList{"Setup check could not be completed.", "Setup check could not be completed.",
                              queued, queued, queued}));
        QCOMPARE(state->scanStatusText(), "Project Libraries need attention.");
        QCOMPARE(state->recoveryDetail(),
                 "Setup detection is unavailable. Run the scan again or use Advanced Setup.");
        // The save helper, called directly with no bridge registered, also reports failure with
        // its default recovery text.
        const SetupRuntimeSettingsSaveResult save =
            SetupDetectionBridge::saveRuntimeSettingsAfterSuccessfulScan();
        QVERIFY(!save.didSave);
        QCOMPARE(save.recoveryDetail,
                 "Setup settings could not be saved. Run the scan again or use Advanced Setup.");
    }

    void clientFillsMissingTexts_data() {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("recovery");
        const int ok = int(Status::ok);
        const int bad = int(Status::failed);
        const QString success = "Project libraries are available.";
        const QString failure = "No project libraries were found.";
        // Missing texts are filled from the libraries step's defaults: the success text for an ok
        // status, the failure text otherwise. The recovery text is always the failure text.
        QTest::newRow("ok without texts") << QVariantMap{{"status", "ok"}} << ok << success << failure;
        // Only the exact lowercase "ok" counts as success. "OK", "ok " and a non-text status all
        // count as failed.
        QTest::newRow("OK in capitals") << QVariantMap{{"status", "OK"}} << bad << failure << failure;
        QTest::newRow("ok with a blank") << QVariantMap{{"status", "ok "}} << bad << failure << failure;
        QTest::newRow("status not text") << QVariantMap{{"status", true}} << bad << failure << failure;
        // Texts that are present but empty are kept as empty, not replaced by defaults.
        QTest::newRow("empty texts count")
            << QVariantMap{{"status", "ok"}, {"displayDetail", ""}, {"recoveryDetail", ""}} << ok << ""
            << "";
        // Texts of the wrong type are treated as missing.
        QTest::newRow("wrongly typed texts")
            << QVariantMap{{"status", "failed"}, {"displayDetail", 3}, {"recoveryDetail", QStringList{"x"}}}
            << bad << failure << failure;
        // An empty answer gets the same generic texts as a scan with no bridge.
        QTest::newRow("empty answer")
            << QVariantMap{} << bad << "Setup check could not be completed."
            << "Setup detection is unavailable. Run the scan again or use Advanced Setup.";
    }
    void clientFillsMissingTexts() {
        QFETCH(QVariantMap, answer);
        Bridge::setAnswer("Project Libraries", answer);
        const SetupOperationalDetectionResult result =
            SetupDetectionBridge::runOperationalCheck(SetupScanStep::projectLibraries);
        QTEST(int(result.status), "status");
        QTEST(result.displayDetail, "display");
        QTEST(result.recoveryDetail, "recovery");
        // runOperationalCheck makes exactly one bridge call, under the step's bridge name.
        QCOMPARE(Bridge::calls(), QStringList{"Project Libraries"});
    }

    void boolValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        // bool values pass through as they are. Numbers are true when not zero, so 0.5 is true.
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("number 0") << QVariant(0) << false;
        QTest::newRow("number 2") << QVariant(2) << true;
        QTest::newRow("double 0.5") << QVariant(0.5) << true;
        // "Yes", "OK" and "1" are true. " yes" with a leading blank, "no", an absent value and a
        // list are all false.
        QTest::newRow("Yes") << QVariant("Yes") << true;
        QTest::newRow("OK") << QVariant("OK") << true;
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow(" yes") << QVariant(" yes") << false;
        QTest::newRow("no") << QVariant("no") << false;
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("list") << QVariant(QStringList{"yes"}) << false;
    }
    void boolValues() {
        QFETCH(QVariant, value);
        QTEST(SetupDetectionBridge::boolValue(value), "expected");
    }

    void stepTexts() {
        QStringList titles;
        // allCases gives the steps in scan order. Their bridge names must match the check names
        // the fake records.
        for (SetupScanStep step : SetupScanSteps::allCases())
            titles.append(SetupDetectionBridge::bridgeCheckName(step));
        QCOMPARE(titles, (QStringList{"Project Server", "Project Libraries", "Backup Tools",
                                      "Backup Location", "Folder Access"}));
        // The folder access step's success text is the final status line of a clean scan.
        QCOMPARE(SetupScanSteps::successStatusText(SetupScanStep::folderAccess), "Everything looks good.");
        QCOMPARE(SetupCheck::label(Status::failed), "Needs Attention");
        QCOMPARE(SetupCheck::color(Status::checking), QColor::fromRgbF(0.96f, 0.62f, 0.12f));
    }
};

// No widget is built in these tests, so QTEST_GUILESS_MAIN is enough.
QTEST_GUILESS_MAIN(SetupStateTest)
#include "tst_setup_state.moc"
