// The add sheet's discovery: what a detection report becomes, the discovery log, and the
// scan and selection state of the sheet's model, with the detection answered by the test.
#include "DeveloperModeSwitch.h"
#include "NativeAddLibraryDiscovery.h"
#include "NativeAddLibraryDiscoveryLog.h"
#include "NativeAddProjectLibrarySheetModel.h"
#include "NativeLibraryFormRules.h"
#include "SetupDeveloperMode.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The id and database name are set to the same value; the defaults give an available, unconfigured
// library.
SetupProjectLibraryDetectionResult found(const QString& name, bool configured = false,
                                         SetupDetectionStatus status = SetupDetectionStatus::ok) {
    SetupProjectLibraryDetectionResult result;
    result.id = name;
    result.databaseName = name;
    result.isAlreadyConfigured = configured;
    result.status = status;
    return result;
}

// The psql path, configured count, configuration path and default location set here are the exact
// strings the expected details and log lines below are compared against.
SetupDetectionReport report(const QList<SetupProjectLibraryDetectionResult>& libraries,
                            SetupDetectionStatus server = SetupDetectionStatus::ok,
                            const QString& defaultLocation = QStringLiteral("/srv/kolvane")) {
    SetupDetectionReport value;
    value.projectServer.status = server;
    value.psql.path = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    value.configuration.libraryCount = 1;
    value.configuration.path = QStringLiteral("/shared/kolvane_backup_gui_config.json");
    value.defaultBackupLocation.path = defaultLocation;
    value.projectLibraries = libraries;
    return value;
}

// A fixed clock gives every log entry the same stamp, which logLines then strips by its length.
const QDateTime fixedTime = QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC);

} // namespace

class DiscoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    SetupDetectionReport m_report;

    // The log sits inside the per-test temporary directory, so every test starts with no log file.
    QString logPath() const {
        return m_dir->path() + QStringLiteral("/shared/logs/add-library-discovery.log");
    }
    // Each call makes a new log object, but all of them write to the same file using the fixed
    // clock.
    NativeAddLibraryDiscoveryLog log() const {
        return NativeAddLibraryDiscoveryLog(logPath(), [] { return fixedTime; });
    }
    QStringList logLines() const {
        // Splitting on '\n' leaves an empty string after the final newline, and removeAll drops
        // it.
        QStringList lines = QString::fromUtf8(TestFiles::readFile(logPath())).split('\n');
        lines.removeAll(QString());
        for (QString& line : lines)
            line.remove(0, QStringLiteral("[2025-03-01T14:05:09Z] ").size());
        return lines;
    }
    std::unique_ptr<NativeAddProjectLibrarySheetModel>
    model(std::function<SetupDetectionReport()> detection = {}, bool autoStart = false) {
        NativeAddProjectLibrarySheetModel::DiscoveryOptions options;
        options.autoStartDiscovery = autoStart;
        // Without a detection function, the model gets one that returns a copy of m_report taken
        // now, so later changes to m_report do not affect this model.
        options.runDetection = detection ? detection : [report = m_report] {
            return report;
        };
        options.log = log();
        // The model gets empty Services, so these tests cover only discovery and validation, not
        // saving.
        return std::make_unique<NativeAddProjectLibrarySheetModel>(NativeLibraryFormModel::Services(),
                                                                   options);
    }

private slots:
    // Runs before each test: a fresh directory, a report with alpha available and beta already
    // configured, and developer mode off.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_report = report({found("alpha"), found("beta", true)});
        setDeveloperMode(false);
    }
    // Puts back the default developer-mode sources after the last test, undoing setDeveloperMode.
    void cleanupTestCase() { SetupDeveloperMode::setSources(std::nullopt); }

    void reportBecomesListDetailsAndLogLine() {
        const SetupDetectionReport scanned =
            report({found("alpha", true), found(" "), found("beta", false, SetupDetectionStatus::failed),
                    found("  gamma "), found(""), found("alpha", true, SetupDetectionStatus::failed)});
        // Traced: six are detected; " " and "" are dropped, each with "empty library name"; "
        // gamma " stays untrimmed; both alphas stay, so 4 are displayed. Each entry is (name,
        // already configured, status failed).
        const NativeAddLibraryDiscovery::Outcome outcome = NativeAddLibraryDiscovery::evaluate(scanned);
        const QList<NativeDiscoveredProjectLibrary> expected{
            {"alpha", true, false}, {"beta", false, true}, {"  gamma ", false, false}, {"alpha", true, true}};
        QCOMPARE(outcome.displayedLibraries, expected);
        QCOMPARE(outcome.filteringReasons, QStringList({"empty library name", "empty library name"}));
        // Names are joined with ", " with blanks included, so the " " entry appears as extra
        // spaces between the commas.
        QCOMPARE(NativeAddLibraryDiscovery::technicalDetails(scanned, outcome.displayedLibraries,
                                                             outcome.filteringReasons),
                 QStringLiteral("Source: SetupDetectionService.runFullDetection()\n"
                                "Project Server: ok\n"
                                "psql path: /usr/lib/postgresql/15/bin/psql\n"
                                "configured count: 1\n"
                                "detected count: 6\n"
                                "displayed count: 4\n"
                                "detected names: alpha,  , beta,   gamma , , alpha\n"
                                "displayed names: alpha, beta,   gamma , alpha\n"
                                "filtering: empty library name; empty library name\n"
                                "config path: /shared/kolvane_backup_gui_config.json"));
        QCOMPARE(NativeAddLibraryDiscovery::summaryLogLine(scanned, outcome.displayedLibraries,
                                                           outcome.filteringReasons),
                 QStringLiteral("source=SetupDetectionService; configured_count=1; detected_count=6; "
                                "displayed_count=4; detected_names=alpha,  , beta,   gamma , , alpha; "
                                "displayed_names=alpha, beta,   gamma , alpha; "
                                "filtering=empty library name; empty library name"));

        SetupDetectionReport empty = report({}, SetupDetectionStatus::failed);
        empty.psql.path.reset();
        QCOMPARE(NativeAddLibraryDiscovery::technicalDetails(empty, {}, {}).split('\n').mid(1, 8),
                 QStringList({"Project Server: failed", "psql path: <not found>", "configured count: 1",
                              "detected count: 0", "displayed count: 0", "detected names: <none>",
                              "displayed names: <none>", "filtering: none"}));
        QCOMPARE(NativeAddLibraryDiscovery::summaryLogLine(empty, {}, {}),
                 QStringLiteral("source=SetupDetectionService; configured_count=1; detected_count=0; "
                                "displayed_count=0; detected_names=; displayed_names=; filtering=none"));
    }

    void discoveredLibraryStatus_data() {
        QTest::addColumn<bool>("alreadyAdded");
        QTest::addColumn<bool>("needsAttention");
        QTest::addColumn<QString>("label");
        QTest::addColumn<NativeDashboardTone>("tone");
        QTest::newRow("available") << false << false << "Available" << NativeDashboardTone::success;
        QTest::newRow("failing") << false << true << "Needs Attention" << NativeDashboardTone::attention;
        QTest::newRow("added") << true << false << "Already Added" << NativeDashboardTone::neutral;
        // When a library is already added, that label and tone win over needs-attention.
        QTest::newRow("added and failing") << true << true << "Already Added" << NativeDashboardTone::neutral;
    }
    void discoveredLibraryStatus() {
        QFETCH(bool, alreadyAdded);
        QFETCH(bool, needsAttention);
        QFETCH(QString, label);
        QFETCH(NativeDashboardTone, tone);
        const NativeDiscoveredProjectLibrary library{"alpha", alreadyAdded, needsAttention};
        QCOMPARE(library.statusLabel(), label);
        QCOMPARE(library.statusTone(), tone);
        QCOMPARE(library.id(), QStringLiteral("alpha"));
        // A full record parses back to the same library; value_or gives the comparison a value
        // even if parsing fails.
        const auto record = NativeDiscoveredProjectLibrary::fromRecord(
            {{"name", "alpha"}, {"already_added", alreadyAdded}, {"needs_attention", needsAttention}});
        QCOMPARE(record.value_or(NativeDiscoveredProjectLibrary{}), library);
        // A record missing a field, or one whose name is not a string, gives no library.
        QVERIFY(!NativeDiscoveredProjectLibrary::fromRecord(
            {{"name", "alpha"}, {"already_added", alreadyAdded}}));
        QVERIFY(!NativeDiscoveredProjectLibrary::fromRecord(
            {{"name", 1}, {"already_added", alreadyAdded}, {"needs_attention", needsAttention}}));
    }

    void failureOnlyWhenTheServerFailedAndNothingListed() {
        using NativeAddLibraryDiscovery::didFail;
        // Discovery counts as failed only when the server status is failed and nothing is
        // displayed; a warning or any displayed row is not a failure.
        QVERIFY(didFail(report({}, SetupDetectionStatus::failed), {}));
        QVERIFY(!didFail(report({}, SetupDetectionStatus::warning), {}));
        QVERIFY(!didFail(report({}, SetupDetectionStatus::failed), {{"alpha", false, false}}));
    }

    void logAppendsEscapedEntries() {
        log().append(QStringLiteral("first"));
        QCOMPARE(TestFiles::readFile(logPath()), QByteArray("[2025-03-01T14:05:09Z] first\n"));
        // Control and separator characters, including the newline before a second stamp, must come
        // out escaped, so the whole entry stays on one line; é is kept as it is.
        log().append(QStringLiteral(
                         "add_clicked selected_library=evil\n[2025-03-01T00:00:00Z] add_succeeded\r\t\x01") +
                     QChar(0x2028) + QChar(0x85) + QStringLiteral(" caf\u00e9"));
        QCOMPARE(logLines(),
                 QStringList({"first", "add_clicked selected_library=evil\\n[2025-03-01T00:00:00Z] "
                                       "add_succeeded\\r\\t\\u{0001}\\u{2028}\\u{0085} caf\u00e9"}));
    }

    void logNeverFollowsALink() {
        const QString target = m_dir->path() + QStringLiteral("/elsewhere");
        QVERIFY(TestFiles::writeFile(target, "kept\n"));
        QVERIFY(QDir().mkpath(QFileInfo(logPath()).absolutePath()));
        // The log path is made a symbolic link to another file whose content must not change after
        // the append.
        QVERIFY(QFile::link(target, logPath()));
        log().append(QStringLiteral("entry"));
        QCOMPARE(TestFiles::readFile(target), QByteArray("kept\n"));
    }

    void scanShowsRunningThenRows() {
        // The semaphore holds detection until release(), so the checks in between see the scan in
        // progress; detection must run off this thread, otherwise acquire() would never return.
        auto gate = std::make_shared<QSemaphore>();
        auto sheet = model([gate, scanned = m_report] {
            gate->acquire();
            return scanned;
        });
        // An add with an empty name sets a validation message, and starting a scan must clear it.
        QCoro::waitFor(sheet->addProjectLibrary()); // leaves a banner
        QVERIFY(sheet->validationMessage());
        QCoro::Task<void> scan = sheet->scanForProjectLibraries();
        QVERIFY(sheet->isDiscoveryRunning());
        QVERIFY(sheet->hasRunDiscovery());
        QVERIFY(!sheet->canStartScan());
        QVERIFY(!sheet->validationMessage());
        QVERIFY(sheet->discoveredLibraries().isEmpty());
        gate->release();
        // QTRY_VERIFY keeps the event loop running, so the scan task can finish and update the
        // model.
        QTRY_VERIFY(!sheet->isDiscoveryRunning());
        QCOMPARE(sheet->discoveredLibraries(),
                 (QList<NativeDiscoveredProjectLibrary>{{"alpha", false, false}, {"beta", true, false}}));
        QCOMPARE(*sheet->discoveryDefaultBackupDestination(), QStringLiteral("/srv/kolvane"));
        QVERIFY(sheet->discoveryTechnicalDetails()->startsWith("Source: "));
        QVERIFY(!sheet->didDiscoveryFail());
        QVERIFY(sheet->canStartScan());
        // mid(1) skips the validation failure entry logged by the add at the start of the test.
        QCOMPARE(logLines().mid(1),
                 QStringList({"source=SetupDetectionService; configured_count=1; detected_count=2; "
                              "displayed_count=2; detected_names=alpha, beta; displayed_names=alpha, "
                              "beta; filtering=none"}));
    }

    void selectionFillsTheManualFields() {
        m_report = report({found("alpha"), found("beta", true),
                           found("gamma", false, SetupDetectionStatus::failed), found(" delta ")});
        auto sheet = model();
        QCoro::waitFor(sheet->scanForProjectLibraries());

        // Rows that are already added or need attention cannot be selected, so nothing is chosen
        // and the name stays empty.
        sheet->selectDiscoveredLibrary({"beta", true, false});
        sheet->selectDiscoveredLibrary({"gamma", false, true});
        QVERIFY(!sheet->selectedDiscoveredLibraryName());
        QCOMPARE(sheet->libraryName(), QString());

        // A destination of only spaces counts as empty, so the selection below fills in the
        // default location, and selecting clears the validation message.
        sheet->setBackupDestination(QStringLiteral("  "));
        QCoro::waitFor(sheet->addProjectLibrary());
        QCOMPARE(*sheet->validationMessage(), NativeLibraryFormRules::nameRequiredMessage);
        sheet->selectDiscoveredLibrary({" delta ", false, false});
        QCOMPARE(*sheet->selectedDiscoveredLibraryName(), QStringLiteral(" delta "));
        QCOMPARE(sheet->libraryName(), QStringLiteral(" delta "));
        QCOMPARE(sheet->backupDestination(), QStringLiteral("/srv/kolvane"));
        QVERIFY(!sheet->validationMessage());

        // A destination the user has entered is kept when another row is selected; only an empty
        // one gets the default.
        sheet->setBackupDestination(QStringLiteral("/mine"));
        sheet->selectDiscoveredLibrary({"alpha", false, false});
        QCOMPARE(sheet->libraryName(), QStringLiteral("alpha"));
        QCOMPARE(sheet->backupDestination(), QStringLiteral("/mine"));
    }

    void blankDefaultLocationIsNotCopied() {
        // A default location of only spaces is not copied into the destination.
        m_report = report({found("alpha")}, SetupDetectionStatus::ok, QStringLiteral("  "));
        auto sheet = model();
        QCoro::waitFor(sheet->scanForProjectLibraries());
        sheet->selectDiscoveredLibrary(sheet->discoveredLibraries().first());
        QCOMPARE(sheet->libraryName(), QStringLiteral("alpha"));
        QCOMPARE(sheet->backupDestination(), QString());
    }

    void rescanKeepsOnlyAListedSelection() {
        // Capturing this means each scan reads the current m_report instead of a copy.
        auto sheet = model([this] { return m_report; });
        QCoro::waitFor(sheet->scanForProjectLibraries());
        sheet->selectDiscoveredLibrary({"alpha", false, false});

        m_report = report({found("alpha", false, SetupDetectionStatus::failed)});
        QCoro::waitFor(sheet->scanForProjectLibraries());
        // Kept although it now fails; the fields stay as they were.
        QCOMPARE(sheet->selectedDiscoveredLibraryName().value_or(QString()), QStringLiteral("alpha"));
        QCOMPARE(sheet->libraryName(), QStringLiteral("alpha"));

        // The selected name is no longer listed, so the selection is cleared, but the name field
        // keeps the text copied earlier.
        m_report = report({found("beta")});
        QCoro::waitFor(sheet->scanForProjectLibraries());
        QVERIFY(!sheet->selectedDiscoveredLibraryName());
        QCOMPARE(sheet->libraryName(), QStringLiteral("alpha"));
    }

    void failedScanAndAddManually() {
        // The " " row is filtered out, leaving nothing displayed while the server failed, so
        // discovery fails; the logged detected names are just that space.
        m_report = report({found(" ")}, SetupDetectionStatus::failed);
        auto sheet = model();
        QCoro::waitFor(sheet->scanForProjectLibraries());
        QVERIFY(sheet->didDiscoveryFail());
        QVERIFY(sheet->discoveredLibraries().isEmpty());
        QVERIFY(
            logLines().value(0).contains("detected_names= ; displayed_names=; filtering=empty library name"));
        // Adding manually clears the failure state, but the sheet still counts discovery as run.
        sheet->addManually();
        QVERIFY(!sheet->didDiscoveryFail());
        QVERIFY(sheet->hasRunDiscovery());

        // A fresh model whose server failed but which still lists a row does not count as failed.
        m_report = report({found("alpha")}, SetupDetectionStatus::failed);
        sheet = model();
        QCoro::waitFor(sheet->scanForProjectLibraries());
        QVERIFY(!sheet->didDiscoveryFail());
        QCOMPARE(sheet->discoveredLibraries().size(), 1);
    }

    void technicalDetailsOnlyInDeveloperMode() {
        auto sheet = model();
        QCoro::waitFor(sheet->scanForProjectLibraries());
        // Visibility is checked each time it is queried, so switching developer mode on after the
        // scan shows the details, which start collapsed.
        QVERIFY(!sheet->showsDiscoveryTechnicalDetails());
        setDeveloperMode(true);
        QVERIFY(sheet->showsDiscoveryTechnicalDetails());
        QVERIFY(!sheet->isDiscoveryTechnicalDetailsExpanded());
    }

    void closingDuringAScanKeepsTheLogLine() {
        auto gate = std::make_shared<QSemaphore>();
        auto sheet = model([gate, scanned = m_report] {
            gate->acquire();
            return scanned;
        });
        // The task is kept in a local variable while the model is destroyed; the summary must
        // still be logged once detection returns.
        QCoro::Task<void> scan = sheet->scanForProjectLibraries();
        sheet.reset();
        gate->release();
        QTRY_COMPARE(logLines().size(), 1);
        QVERIFY(logLines().first().startsWith("source=SetupDetectionService; configured_count=1"));
    }

    void scansAtOpeningOnlyWhenAsked() {
        int scans = 0;
        // Both models share this counter by reference: the quiet model leaves it at 0, and two
        // calls on the eager model raise it only to 1.
        auto counting = [&scans, scanned = m_report] {
            ++scans;
            return scanned;
        };
        auto quiet = model(counting, false);
        QCoro::waitFor(quiet->startRequestedDiscovery());
        QCOMPARE(scans, 0);
        QVERIFY(!quiet->hasRunDiscovery());
        auto eager = model(counting, true);
        QCoro::waitFor(eager->startRequestedDiscovery());
        QCoro::waitFor(eager->startRequestedDiscovery());
        QCOMPARE(scans, 1);
    }

    void validationFailuresAreLogged() {
        auto sheet = model();
        // A name of only spaces counts as missing and is logged with no discovered selection.
        sheet->setLibraryName(QStringLiteral("   "));
        QCoro::waitFor(sheet->addProjectLibrary());
        QCOMPARE(*sheet->validationMessage(), NativeLibraryFormRules::nameRequiredMessage);

        QCoro::waitFor(sheet->scanForProjectLibraries());
        sheet->selectDiscoveredLibrary({"alpha", false, false});
        sheet->setBackupDestination(QString());
        QCoro::waitFor(sheet->addProjectLibrary());
        sheet->setBackupDestination(QStringLiteral("/srv"));
        // 24:00 is refused with the time-format message, and the log entry records the value that
        // was typed.
        sheet->setBackupTime(QStringLiteral("24:00"));
        QCoro::waitFor(sheet->addProjectLibrary());
        QCOMPARE(*sheet->validationMessage(), NativeLibraryFormRules::backupTimeFormatMessage);
        QStringList lines = logLines();
        // The first failure came before the scan, so the scan's summary is the second line.
        lines.removeAt(1); // the scan's summary
        QCOMPARE(
            lines,
            QStringList({"add_validation_failed reason=missing_project_library selected_discovered=<none>",
                         "add_validation_failed reason=missing_backup_destination "
                         "selected_discovered=alpha selected_library=alpha",
                         "add_validation_failed reason=backup_time selected_discovered=alpha "
                         "selected_library=alpha backup_time=24:00"}));
    }
};

// QTEST_MAIN creates the application and runs the private slots; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(DiscoveryTest)
#include "tst_discovery.moc"
