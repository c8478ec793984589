// Both sheets' models end to end: the real detection against a throwaway PostgreSQL cluster,
// the real engine started by the engine host, and the dashboard store saving through it.
#include "FreePort.h"
#include "LibrarySheetTestSupport.h"
#include "NativeAddProjectLibrarySheetModel.h"
#include "NativeLibraryFormRules.h"
#include "NativeProjectLibraryEditSheetModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Extra keys stored with a library entry, including one the form never edits (custom_note).
// editKeepsIndexStatusAndUnknownKeys checks that saving writes all of them back unchanged.
const QJsonObject statusKeys{{"last_backup_status", "success"},
                             {"last_backup_status_at", "2025-03-01 02:00:05"},
                             {"last_backup_finished", "2025-03-01 02:00:05"},
                             {"last_backup_error", ""},
                             {"last_duration_seconds", 4.5},
                             {"custom_note", "kept by every writer"}};

} // namespace

class SheetsEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewFixture> m_world;

    // Each test's destinations are subfolders of the fixture's backup directory, so their expected
    // paths can be built the same way.
    QString folder(const QString& name) const { return m_world->environment().backupDir() + '/' + name; }
    // Builds a model with no widget and default DiscoveryOptions, so no scan starts unless a test
    // asks for one.
    std::unique_ptr<NativeAddProjectLibrarySheetModel>
    addSheet(const NativeLibraryFormModel::Services& services) {
        return std::make_unique<NativeAddProjectLibrarySheetModel>(
            services, NativeAddProjectLibrarySheetModel::DiscoveryOptions());
    }

private slots:
    void initTestCase() {
        // Three databases exist, so a scan has three libraries to find.
        m_world = std::make_unique<ViewFixture>(
            ViewFixture::Options{QStringList{"alpha_library", "beta_library", "gamma_library"}, true});
        QVERIFY2(m_world->isReady(), qPrintable(m_world->errorText()));
    }
    void cleanupTestCase() { m_world.reset(); }
    // Each test starts with no discovery log; editKeepsIndexStatusAndUnknownKeys relies on the
    // file staying absent.
    void init() { QFile::remove(NativeAddLibraryDiscoveryLog::defaultPath()); }

    void scanMarksConfiguredLibrariesAndSelectionFillsABlankDestination() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("beta_library", folder("beta"))}));
        auto sheet = addSheet(LibrarySheetTestSupport::services(*m_world));
        // waitFor runs the coroutine to completion while processing events.
        QCoro::waitFor(sheet->scanForProjectLibraries());
        QVERIFY(!sheet->didDiscoveryFail());
        const QList<NativeDiscoveredProjectLibrary> expected{
            {"alpha_library", false, false}, {"beta_library", true, false}, {"gamma_library", false, false}};
        // Only beta_library is in the configuration, so it alone is marked already added; the log
        // agrees with 1 configured, 3 detected and 3 displayed, with no filtering.
        QCOMPARE(sheet->discoveredLibraries(), expected);
        QCOMPARE(sheet->discoveredLibraries().at(1).statusLabel(), QStringLiteral("Already Added"));
        QCOMPARE(LibrarySheetTestSupport::discoveryLogMessages(),
                 QStringList({"source=SetupDetectionService; configured_count=1; detected_count=3; "
                              "displayed_count=3; detected_names=alpha_library, beta_library, gamma_library; "
                              "displayed_names=alpha_library, beta_library, gamma_library; filtering=none"}));

        // Selecting an already added library changes nothing; the name stays empty.
        sheet->selectDiscoveredLibrary(expected.at(1));
        QCOMPARE(sheet->libraryName(), QString());
        // Selecting alpha fills the name, and because the destination was blank, it also fills the
        // scan's default location.
        sheet->selectDiscoveredLibrary(expected.at(0));
        QCOMPARE(sheet->libraryName(), QStringLiteral("alpha_library"));
        // The scan's default location: the folder the configuration already backs up into.
        QCOMPARE(sheet->backupDestination(), folder("beta"));
        // A destination that is not blank is kept when gamma is selected.
        sheet->setBackupDestination(folder("mine"));
        sheet->selectDiscoveredLibrary(expected.at(2));
        QCOMPARE(sheet->libraryName(), QStringLiteral("gamma_library"));
        QCOMPARE(sheet->backupDestination(), folder("mine"));
    }

    void addStoresTrimmedNormalisedValues() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("beta_library", folder("beta"))}));
        auto sheet = addSheet(LibrarySheetTestSupport::services(*m_world));
        // The stored values are trimmed and normalised: "  Alpha " becomes "Alpha" with its case
        // kept, the space and newline around the folder go, "2:5" becomes "02:05", and Monthly
        // becomes 2592000 seconds (30 days).
        sheet->setLibraryName(QStringLiteral("  Alpha "));
        sheet->setBackupDestination(QStringLiteral(" ") + folder("alpha") + QStringLiteral("\n"));
        sheet->setBackupTime(QStringLiteral("2:5"));
        sheet->setFrequency(NativeBackupFrequency::monthly);
        QStringList banners;
        connect(sheet.get(), &NativeLibraryFormModel::validationMessageChanged, this,
                [&] { banners.append(sheet->validationMessage().value_or(QString())); });
        QSignalSpy saved(sheet.get(), &NativeLibraryFormModel::saved);

        QCoro::Task<void> add = sheet->addProjectLibrary();
        // The saving flag is already set when addProjectLibrary returns its task, before anything
        // has been awaited.
        QVERIFY(sheet->isSaving());
        QCoro::waitFor(std::move(add));

        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().first().toString(), QStringLiteral("Project Library added."));
        QVERIFY(!sheet->isSaving());
        QCOMPARE(banners, QStringList({"Backup service is starting."}));
        QCOMPARE(m_world->store().actionMessage()->text, QStringLiteral("Project Library added."));
        QCOMPARE(m_world->store().actionMessage()->tone, NativeDashboardTone::success);
        // beta_library is already at index 0, so the new entry is appended at index 1.
        const QJsonObject added = LibrarySheetTestSupport::fileLibraries().at(1).toObject();
        QCOMPARE(added.value("dbname").toString(), QStringLiteral("Alpha"));
        QCOMPARE(added.value("backup_dir").toString(), folder("alpha"));
        QCOMPARE(added.value("backup_time").toString(), QStringLiteral("02:05"));
        QCOMPARE(added.value("interval_seconds").toInteger(), 2592000);
        QCOMPARE(added.value("enabled").toBool(), true);
        // The fields keep what was typed.
        QCOMPARE(sheet->libraryName(), QStringLiteral("  Alpha "));
        QCOMPARE(sheet->backupTime(), QStringLiteral("2:5"));
        // Two log lines: add_clicked with the normalised values and the save path, then
        // add_succeeded.
        QCOMPARE(
            LibrarySheetTestSupport::discoveryLogMessages(),
            QStringList({"add_clicked selected_discovered=<none> selected_library=Alpha backup_destination=" +
                             folder("alpha") +
                             " interval_seconds=2592000 backup_time=02:05 enabled=true "
                             "save_path=python_save_endpoint",
                         "add_succeeded selected_discovered=<none> selected_library=Alpha"}));
    }

    void destinationNeedingAttentionStillSavesWithItsSentence() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        auto sheet = addSheet(LibrarySheetTestSupport::services(*m_world));
        sheet->setLibraryName(QStringLiteral("gamma_library"));
        // A file where a folder is expected makes the destination need attention, but the add
        // still succeeds and the store's message appends that sentence.
        QVERIFY(TestFiles::writeFile(folder("not-a-folder"), "x"));
        sheet->setBackupDestination(folder("not-a-folder"));
        QSignalSpy saved(sheet.get(), &NativeLibraryFormModel::saved);
        QCoro::waitFor(sheet->addProjectLibrary());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(m_world->store().actionMessage()->text,
                 QStringLiteral("Project Library added. Backup Destination needs attention."));
    }

    void editKeepsIndexStatusAndUnknownKeys() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("alpha_library", folder("alpha"), statusKeys),
                       ViewFixture::library("beta_library", folder("beta"), statusKeys)}));
        // Starting the engine first means the save needs no starting banner, so no banner change
        // is expected.
        QVERIFY(m_world->startEngine().isValid());
        const NativeProjectLibrary beta = m_world->store().libraries().at(1);
        NativeProjectLibraryEditSheetModel sheet(beta, LibrarySheetTestSupport::services(*m_world));
        // " beta_renamed " is trimmed, "3:15" becomes "03:15", and Weekly becomes 604800 seconds
        // (7 days).
        sheet.setLibraryName(QStringLiteral(" beta_renamed "));
        sheet.setBackupTime(QStringLiteral("3:15"));
        sheet.setFrequency(NativeBackupFrequency::weekly);
        sheet.setAutomationEnabled(true);
        QSignalSpy banners(&sheet, &NativeLibraryFormModel::validationMessageChanged);
        QSignalSpy saved(&sheet, &NativeLibraryFormModel::saved);
        QCoro::waitFor(sheet.saveChanges());

        QCOMPARE(saved.count(), 1);
        QCOMPARE(banners.count(), 0); // the engine already ran
        QCOMPARE(m_world->store().actionMessage()->text, QStringLiteral("Project Library settings saved."));
        const QJsonArray libraries = LibrarySheetTestSupport::fileLibraries();
        QCOMPARE(libraries.size(), 2);
        // The untouched entry is written back identical, and the edited one keeps every status and
        // unknown key next to its new values.
        QCOMPARE(libraries.at(0).toObject(),
                 ViewFixture::library("alpha_library", folder("alpha"), statusKeys));
        QJsonObject expected = ViewFixture::library("beta_renamed", folder("beta"), statusKeys);
        expected.insert("backup_time", "03:15");
        expected.insert("interval_seconds", 604800);
        expected.insert("enabled", true);
        QCOMPARE(libraries.at(1).toObject(), expected);
        // The model's library still holds the name it was opened with.
        QCOMPARE(sheet.library().name, QStringLiteral("beta_library"));
        QVERIFY(!QFile::exists(NativeAddLibraryDiscoveryLog::defaultPath()));
    }

    // The edit carries the name it loaded, so an entry that changed under the same index since
    // the sheet opened is never overwritten.
    void editOfAMovedLibraryIsRefused() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("alpha_library", folder("alpha")),
                       ViewFixture::library("beta_library", folder("beta"))}));
        // beta is loaded at index 1; the configuration is then replaced so that index 1 holds
        // gamma_library.
        const NativeProjectLibrary beta = m_world->store().libraries().at(1);
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("alpha_library", folder("alpha")),
                       ViewFixture::library("gamma_library", folder("gamma"))}));
        NativeProjectLibraryEditSheetModel sheet(beta, LibrarySheetTestSupport::services(*m_world));
        sheet.setBackupTime(QStringLiteral("04:00"));
        // The save is refused with a generic message, and the stored entry at index 1 keeps its
        // 02:00 backup time.
        QCoro::waitFor(sheet.saveChanges());
        QCOMPARE(sheet.validationMessage().value_or(QString()),
                 QStringLiteral("Project Library could not be saved. Please try again."));
        QVERIFY(!sheet.isSaving());
        QCOMPARE(LibrarySheetTestSupport::fileLibraries().at(1).toObject().value("backup_time").toString(),
                 QStringLiteral("02:00"));
    }

    void engineThatCannotStartFailsAfterTheLimit() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        QTemporaryDir emptyResources;
        PythonService noEngine(emptyResources.path(), freePort());
        // With 1.5 here, the failed save comes no sooner than the 1400 ms checked below.
        NativeLibraryFormModel::Services services = LibrarySheetTestSupport::services(*m_world, 1.5);
        services.pythonService = &noEngine;
        auto sheet = addSheet(services);
        sheet->setLibraryName(QStringLiteral("alpha_library"));
        sheet->setBackupDestination(folder("alpha"));
        QSignalSpy saved(sheet.get(), &NativeLibraryFormModel::saved);

        QElapsedTimer elapsed;
        elapsed.start();
        QCoro::Task<void> add = sheet->addProjectLibrary();
        QVERIFY(sheet->isSaving());
        // The starting message is set when the add begins, and the engine already reports failed
        // at that point, yet the save keeps waiting until the limit.
        QCOMPARE(*sheet->validationMessage(), NativeLibraryFormRules::engineStartingMessage);
        QVERIFY(noEngine.state().isFailed());
        QCoro::waitFor(std::move(add));

        QVERIFY(elapsed.elapsed() >= 1400);
        QVERIFY(!sheet->isSaving());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(*sheet->validationMessage(), PythonService::userMessage());
        // An engine failure carries no technical details, unlike the store failure below.
        QVERIFY(!sheet->saveTechnicalDetails());
        QVERIFY(LibrarySheetTestSupport::fileLibraries().isEmpty());
        const QStringList log = LibrarySheetTestSupport::discoveryLogMessages();
        QCOMPARE(log.size(), 2);
        QVERIFY(
            log.at(0).startsWith("add_clicked selected_discovered=<none> selected_library=alpha_library "));
        // The failure line repeats the engine's user message after "error=".
        QCOMPARE(log.at(1), "add_failed selected_discovered=<none> selected_library=alpha_library error=" +
                                PythonService::userMessage());
        // A second try is possible at once.
        QCoro::Task<void> again = sheet->addProjectLibrary();
        // The second add starts saving again at once.
        QVERIFY(sheet->isSaving());

        // A sheet closed while it saves still writes how the save ended.
        sheet.reset();
        QTRY_COMPARE_WITH_TIMEOUT(LibrarySheetTestSupport::discoveryLogMessages().size(), 4, 10000);
        QVERIFY(LibrarySheetTestSupport::discoveryLogMessages().at(3).startsWith("add_failed "));
    }

    void storeFailureKeepsItsDetailsForDeveloperMode() {
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world, {ViewFixture::library("alpha_library", folder("alpha"))}));
        auto sheet = addSheet(LibrarySheetTestSupport::services(*m_world));
        sheet->setLibraryName(QStringLiteral("alpha_library"));
        sheet->setBackupDestination(folder("again"));
        QCoro::waitFor(sheet->addProjectLibrary());
        // Adding a library that is already configured fails in the store; the banner carries the
        // store's reason.
        QCOMPARE(*sheet->validationMessage(),
                 QStringLiteral(
                     "Changes could not be saved: Project Library alpha_library is already protected."));
        // The details stay in the model for developer mode, and the configuration file keeps its
        // single entry.
        QVERIFY(sheet->saveTechnicalDetails().value_or(QString()).startsWith("Failure: "));
        QVERIFY(!sheet->isSaving());
        QCOMPARE(LibrarySheetTestSupport::fileLibraries().size(), 1);
    }
};

// QTEST_MAIN makes the application object and runs every private slot in order.
QTEST_MAIN(SheetsEngineTest)
#include "tst_sheets_engine.moc"
