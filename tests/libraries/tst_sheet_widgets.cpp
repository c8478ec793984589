// The two sheets as the user sees them: sections, texts, what is disabled while a scan or a save
// runs, and how they close.
#include "DeveloperModeSwitch.h"
#include "DisclosureGroup.h"
#include "FreePort.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "LibrarySheetTestSupport.h"
#include "NativeAddLibraryDiscoverySection.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardMessageView.h"
#include "NativeDiscoveredProjectLibraryRow.h"
#include "NativeLibraryFormRules.h"
#include "NativeProjectLibraryEditSheet.h"
#include "NotificationCenter.h"
#include "RoundedPanel.h"
#include "SetupDeveloperMode.h"
#include "SharedNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Turns discovered-library tuples into a detection report, one project library result per entry,
// in the same order. The name is copied, alreadyAdded becomes isAlreadyConfigured, and
// needsAttention becomes a failed status, otherwise ok. The server status defaults to ok;
// failedScanOffersRetryManualAndLegacy passes failed with no libraries and expects the sheet's
// failed state.
SetupDetectionReport report(const QList<NativeDiscoveredProjectLibrary>& libraries,
                            SetupDetectionStatus server = SetupDetectionStatus::ok) {
    SetupDetectionReport value;
    value.projectServer.status = server;
    // Selecting a discovered row copies this default location into a blank destination field;
    // scanRowsAndSelection expects this same path after clicking Select.
    value.defaultBackupLocation.path = QStringLiteral("/srv/kolvane");
    for (const NativeDiscoveredProjectLibrary& library : libraries) {
        SetupProjectLibraryDetectionResult result;
        result.databaseName = library.name;
        result.isAlreadyConfigured = library.alreadyAdded;
        // A failed per-library status is what shows the row as Needs Attention with its Select
        // button disabled (the third row in scanRowsAndSelection).
        result.status = library.needsAttention ? SetupDetectionStatus::failed : SetupDetectionStatus::ok;
        value.projectLibraries.append(result);
    }
    return value;
}

// The object names of the sheet's sections, top to bottom.
QStringList sectionOrder(QDialog* sheet) {
    // Only direct RoundedPanel children of sheetForm whose object names end in "Section" count, so
    // panels nested inside a section are ignored.
    QWidget* form = sheet->findChild<QWidget*>("sheetForm");
    QList<QPair<int, QString>> found;
    for (RoundedPanel* panel : form->findChildren<RoundedPanel*>(Qt::FindDirectChildrenOnly))
        if (panel->objectName().endsWith("Section"))
            found.append({panel->y(), panel->objectName()});
    // QPair compares y first, so the list follows the on-screen top-to-bottom order rather than
    // creation order; equal y values fall back to the name.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& entry : found)
        names.append(entry.second);
    return names;
}

// Reads each section's sectionTitle label in sectionOrder's order, so a moved section changes the
// list's order as well as its contents.
QStringList sectionTitles(QDialog* sheet) {
    QStringList titles;
    for (const QString& name : sectionOrder(sheet))
        titles.append(sheet->findChild<QWidget*>(name)->findChild<KitLabel*>("sectionTitle")->text());
    return titles;
}

// findChildren searches at any depth, so the tests can check that a text exists somewhere under
// root without knowing which section or box holds it.
QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (KitLabel* label : root->findChildren<KitLabel*>())
        texts.append(label->text());
    return texts;
}

// Content made during a refresh settles over a few layout passes; a click needs the button's
// final size.
void clickSettled(QAbstractButton* button) {
    // QTRY_COMPARE keeps processing events until the size equals sizeHint, or fails on timeout.
    // The click then lands on the settled geometry and not on a mid-layout position.
    QTRY_COMPARE(button->size(), button->sizeHint());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Index 0 with a fixed destination and a 02:00 time. The interval picks the frequency the sheet
// shows: 2678400 seconds is 31 days, which reads as Monthly, and 86400 is one day.
NativeProjectLibrary library(const QString& name, qint64 interval) {
    NativeProjectLibrary value;
    value.index = 0;
    value.name = name;
    value.backupDestination = QStringLiteral("/srv/backups");
    value.intervalSeconds = interval;
    value.backupTime = QStringLiteral("02:00");
    return value;
}

} // namespace

// Each slot starts from the state that init sets: the two-library report, no gate, developer mode
// off and no folder answerer. cleanup closes any sheet still open afterwards, so one test's
// leftovers cannot change the next one's input.
class SheetWidgetsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewFixture> m_world;
    // An empty directory used as the engine's resources. Members are destroyed in reverse order,
    // so m_noEngine goes before the directory it was built on.
    QTemporaryDir m_noEngineResources;
    // An engine built on the empty directory cannot start, so a save through it stays in its
    // saving state until the start gives up. unstartableEngine hands it out.
    std::unique_ptr<PythonService> m_noEngine;
    // The report every addSheet detection returns. init resets it to alpha_library (available) and
    // beta_library (already added).
    SetupDetectionReport m_report;
    // When set, detection blocks on acquire until the test calls release, which holds the scan in
    // its running state for as long as the test needs.
    std::shared_ptr<QSemaphore> m_gate;

    // A sheet whose detection answers with m_report (held back while m_gate is set).
    NativeAddProjectLibrarySheet* addSheet(bool scanImmediately = false,
                                           NativeLibraryFormModel::Services services = {},
                                           std::function<void()> openLegacy = {}) {
        // A Services value without a pythonService means the caller wants the fixture's default
        // services. unstartableEngine's result always carries one, so it passes through unchanged.
        if (!services.pythonService)
            services = LibrarySheetTestSupport::services(*m_world);
        NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery;
        discovery.autoStartDiscovery = scanImmediately;
        // The gate and report are captured by value when the sheet is made. Changing m_report or
        // resetting m_gate later does not affect this sheet's scan, and the semaphore stays alive
        // for as long as the lambda does.
        discovery.runDetection = [this, gate = m_gate, scanned = m_report] {
            if (gate)
                gate->acquire();
            return scanned;
        };
        // Created with no parent. The tests expect closing to delete it: they watch a QPointer to
        // it become null.
        auto* sheet = new NativeAddProjectLibrarySheet(services, discovery, std::move(openLegacy));
        sheet->open();
        return sheet;
    }
    NativeLibraryFormModel::Services unstartableEngine() {
        // Fixture services with the engine swapped for the one that cannot start, so clicking save
        // enters and then leaves the saving state without writing anything.
        NativeLibraryFormModel::Services services = LibrarySheetTestSupport::services(*m_world, 1.0);
        services.pythonService = m_noEngine.get();
        return services;
    }
    // Searches recursively by object name. It warns with the missing name before returning null,
    // so a failure names the absent widget instead of ending only in a null dereference.
    template <typename T> static T* child(QWidget* root, const QString& name) {
        T* found = root->findChild<T*>(name);
        if (!found)
            qWarning("missing %s", qPrintable(name));
        return found;
    }

private slots:
    void initTestCase() {
        // One library, alpha_library, in the shared fixture; every slot in this class uses the
        // same world.
        m_world = std::make_unique<ViewFixture>(ViewFixture::Options{QStringList{"alpha_library"}, true});
        QVERIFY2(m_world->isReady(), qPrintable(m_world->errorText()));
        m_noEngine = std::make_unique<PythonService>(m_noEngineResources.path(), freePort());
    }
    void cleanupTestCase() {
        // Resets the developer-mode sources, then destroys the unstartable engine before the
        // fixture.
        SetupDeveloperMode::setSources(std::nullopt);
        m_noEngine.reset();
        m_world.reset();
    }
    // Restores the defaults that tests change: the report, the gate, developer mode and the folder
    // answerer.
    void init() {
        m_report = report({{"alpha_library", false, false}, {"beta_library", true, false}});
        m_gate.reset();
        setDeveloperMode(false);
        FolderChooser::setAnswerer({});
    }
    // A sheet left open by a failed test would block the next one's input.
    void cleanup() {
        // A sheet that is still saving is skipped, because the locked-while-saving tests show it
        // refuses to close. qWait(0) lets the queued closes and deletions run before the next
        // test.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<NativeLibrarySheet*>(window);
                sheet && !sheet->formModel()->isSaving())
                sheet->close();
        QTest::qWait(0);
    }

    void editSheetSectionsAndTexts() {
        // 2678400 seconds (31 days) is the interval that should select the Monthly segment below.
        QPointer<NativeProjectLibraryEditSheet> sheet = new NativeProjectLibraryEditSheet(
            library("alpha_library", 2678400), LibrarySheetTestSupport::services(*m_world));
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->size(), QSize(640, 690));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(child<KitLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Edit Project Library"));
        QCOMPARE(child<KitLabel>(sheet, "sheetSubtitle")->text(),
                 QStringLiteral("Configure backup settings for this Project Library."));
        QCOMPARE(child<KitLabel>(sheet, "sheetLibraryName")->text(), QStringLiteral("alpha_library"));
        QCOMPARE(sectionTitles(sheet), QStringList({"Project Library", "Backup Destination", "Schedule",
                                                    "Notifications", "Advanced"}));
        // The banner stays hidden until something is judged.
        QVERIFY(!sheet->banner()->isVisible());
        const QStringList texts = labelTexts(sheet);
        for (const char* expected :
             {"Use the existing Project Library identifier.",
              "Email alerts are configured globally from the dashboard.",
              "This Project Library uses the current global notification settings.",
              "Existing backup files are not changed when saving these settings.",
              "Choose the folder where backups for this Project Library should be stored.",
              "Use 24-hour format, for example 02:00."})
            QVERIFY2(texts.contains(expected), expected);
        QCOMPARE(child<QLineEdit>(sheet, "libraryNameField")->placeholderText(),
                 QStringLiteral("Project Library"));
        QCOMPARE(child<QLineEdit>(sheet, "backupTimeField")->width(), 110);
        QVERIFY(child<KitButton>(sheet, "chooseFolderButton")->toolTip().isEmpty());
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Save Changes"));

        // Three segments in order, the 31-day interval reading as Monthly.
        QStringList segments;
        // Children come back in creation order, which this check asserts is Daily, Weekly,
        // Monthly. A "*" marks the checked segment.
        for (QPushButton* segment : child<QWidget>(sheet, "frequencyPicker")->findChildren<QPushButton*>())
            segments.append(segment->text() + (segment->isChecked() ? "*" : ""));
        QCOMPARE(segments, QStringList({"Daily", "Weekly", "Monthly*"}));
        QTest::mouseClick(child<QPushButton>(sheet, "frequency_weekly"), Qt::LeftButton);
        QCOMPARE(sheet->model()->frequency(), NativeBackupFrequency::weekly);

        // Renaming leaves the header's name; an invalid time shows the banner first in the form.
        QLineEdit* name = child<QLineEdit>(sheet, "libraryNameField");
        // selectAll makes the typed text replace the loaded name rather than append to it.
        name->selectAll();
        QTest::keyClicks(name, "renamed");
        QCOMPARE(sheet->model()->libraryName(), QStringLiteral("renamed"));
        // The header keeps the name the sheet was opened with; only the model follows the field.
        QCOMPARE(child<KitLabel>(sheet, "sheetLibraryName")->text(), QStringLiteral("alpha_library"));
        QLineEdit* time = child<QLineEdit>(sheet, "backupTimeField");
        time->setText(QString());
        // Hour 25 is out of range, so the save click is judged invalid before any engine work
        // starts.
        QTest::keyClicks(time, "25:00");
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY(sheet->banner()->isVisible());
        QCOMPARE(sheet->banner()->textLabel()->text(), NativeLibraryFormRules::backupTimeFormatMessage);
        QVERIFY(!sheet->banner()->detailsDisclosure());
        QVERIFY(sheet->banner()->y() < child<QWidget>(sheet, "nameSection")->y());
        // The engine is still stopped, which shows that validation refused the save without trying
        // to start it.
        QCOMPARE(m_world->pythonService().state(), EngineState::stopped());

        // A chosen folder fills the field and judges it in the banner.
        FolderChooser::setAnswerer(
            [](const FolderChooser::Request&) { return std::optional<QString>("relative"); });
        QTest::mouseClick(child<KitButton>(sheet, "chooseFolderButton"), Qt::LeftButton);
        QTRY_COMPARE(child<QLineEdit>(sheet, "backupDestinationField")->text(), QStringLiteral("relative"));
        QCOMPARE(sheet->banner()->textLabel()->text(),
                 QStringLiteral("Backup Destination selected. Backup Destination needs attention."));

        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // Cancel closes the sheet and it deletes itself, so the QPointer becomes null.
        QTRY_VERIFY(!sheet);
    }

    void editSheetIsLockedWhileSaving() {
        QPointer<NativeProjectLibraryEditSheet> sheet =
            new NativeProjectLibraryEditSheet(library("alpha_library", 86400), unstartableEngine());
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // The default library is valid, so the click starts a save. The engine cannot start, so
        // the saving state lasts long enough to inspect.
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        QVERIFY(sheet->model()->isSaving());
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Saving..."));
        QVERIFY(!sheet->primaryButton()->isEnabled());
        QVERIFY(!sheet->cancelButton()->isEnabled());
        // Only the buttons that would end or repeat the save are locked; the form fields and the
        // folder chooser stay usable.
        QVERIFY(child<QLineEdit>(sheet, "libraryNameField")->isEnabled());
        QVERIFY(child<KitButton>(sheet, "chooseFolderButton")->isEnabled());
        QCOMPARE(sheet->banner()->textLabel()->text(), NativeLibraryFormRules::engineStartingMessage);
        // Neither Escape nor close() dismisses a saving sheet; it stays open and visible.
        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet->close();
        QVERIFY(sheet && sheet->isVisible());

        // Waits up to 10 seconds for the engine start to give up. The banner then carries the
        // engine's user message, and both buttons return with their normal text.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model()->isSaving(), 10000);
        QCOMPARE(sheet->banner()->textLabel()->text(), PythonService::userMessage());
        QVERIFY(sheet->primaryButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Save Changes"));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
    }

    void addSheetSectionsAndTexts() {
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // The add sheet is 10 pixels taller than the edit sheet's 640 by 690.
        QCOMPARE(sheet->size(), QSize(640, 700));
        QCOMPARE(child<KitLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Add Project Library"));
        QCOMPARE(child<KitLabel>(sheet, "sheetSubtitle")->text(),
                 QStringLiteral("Add a Project Library to automatic backup tracking."));
        // The add sheet has no header name label, since there is no existing library yet.
        QVERIFY(!sheet->findChild<KitLabel*>("sheetLibraryName"));
        QCOMPARE(sectionTitles(sheet), QStringList({"Found Project Libraries", "Add Manually",
                                                    "Backup Destination", "Schedule", "Notifications"}));
        const QStringList texts = labelTexts(sheet);
        for (const char* expected :
             {"Enter the Project Library identifier you want to protect.",
              "Email alerts use the current global setting.",
              "Per-library email alert settings are not available in the native dashboard yet.",
              "Scan this workstation for Project Libraries that can be added to protection."})
            QVERIFY2(texts.contains(expected), expected);
        QCOMPARE(child<KitButton>(sheet, "chooseFolderButton")->toolTip(),
                 QStringLiteral("Choose a Backup Destination."));
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Add Project Library"));
        // New entries default to 02:00, automatic backup on and Daily.
        QCOMPARE(child<QLineEdit>(sheet, "backupTimeField")->text(), QStringLiteral("02:00"));
        QVERIFY(child<QCheckBox>(sheet, "autoBackupSwitch")->isChecked());
        QVERIFY(child<QPushButton>(sheet, "frequency_daily")->isChecked());
        // Nothing is scanned until asked.
        QCOMPARE(sheet->discoverySection()->stateName(), QStringLiteral("none"));
        QCOMPARE(sheet->discoverySection()->scanButton()->text(),
                 QStringLiteral("Scan for Project Libraries"));
        sheet->close();
    }

    void scanRowsAndSelection() {
        // With a gate, the scan started by addSheet(true) stays in its running state until
        // release.
        m_gate = std::make_shared<QSemaphore>();
        // Four rows: available, already added, needs attention, and an 85-character name (80 x's
        // plus "_tail") to test elision.
        m_report = report({{"alpha_library", false, false},
                           {"beta_library", true, false},
                           {"gamma_library", false, true},
                           {QString(80, 'x') + "_tail", false, false}});
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet(true);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        NativeAddLibraryDiscoverySection* discovery = sheet->discoverySection();
        QTRY_COMPARE(discovery->stateName(), QStringLiteral("running"));
        QCOMPARE(discovery->scanButton()->text(), QStringLiteral("Scanning..."));
        QVERIFY(!discovery->scanButton()->isEnabled());
        QVERIFY(sheet->primaryButton()->isEnabled()); // a scan does not hold the add back
        // The progress indicator is visible only while the scan runs.
        QVERIFY(child<QWidget>(sheet, "discoveryProgress")->isVisible());
        // Lets detection return m_report, which moves the section to its rows state.
        m_gate->release();

        QTRY_COMPARE(discovery->stateName(), QStringLiteral("rows"));
        QVERIFY(discovery->scanButton()->isEnabled());
        QList<NativeDiscoveredProjectLibraryRow*> rows =
            discovery->findChildren<NativeDiscoveredProjectLibraryRow*>();
        // Rows appear in report order, so indexes 0 to 3 match the four entries above.
        QCOMPARE(rows.size(), 4);
        auto describe = [](NativeDiscoveredProjectLibraryRow* row) {
            return row->badge()->text() + " | " + row->button()->text() + " | " +
                   (row->button()->isEnabled() ? "on" : "off") + " | " + row->button()->toolTip();
        };
        QCOMPARE(describe(rows.at(0)),
                 QStringLiteral("Available | Select | on | Select this Project Library."));
        QCOMPARE(describe(rows.at(1)),
                 QStringLiteral(
                     "Already Added | Already Added | off | This Project Library is already protected."));
        QCOMPARE(describe(rows.at(2)),
                 QStringLiteral("Needs Attention | Select | off | This Project Library needs "
                                "attention before it can be added."));
        // A long name is cut in the middle and the button keeps its width.
        NativeDiscoveredProjectLibraryRow* longRow = rows.at(3);
        // Waits until the button has its natural size, which shows the long name did not squeeze
        // it.
        QTRY_COMPARE(longRow->button()->size(), longRow->button()->sizeHint());
        // The first displayed line keeps the "_tail" end and contains the horizontal ellipsis, so
        // the cut falls in the middle of the name.
        QVERIFY(longRow->nameLabel()->displayedLines().first().endsWith("_tail"));
        QVERIFY(longRow->nameLabel()->displayedLines().first().contains(QChar(0x2026)));
        // The long name does not widen the sheet beyond its fixed 640 pixels.
        QCOMPARE(sheet->width(), 640);

        // Selecting copies the row's name and the report's default location into the form.
        clickSettled(rows.at(0)->button());
        QCOMPARE(child<QLineEdit>(sheet, "libraryNameField")->text(), QStringLiteral("alpha_library"));
        QCOMPARE(child<QLineEdit>(sheet, "backupDestinationField")->text(), QStringLiteral("/srv/kolvane"));
        // The rows are looked up again and the check waits, because the button's Selected text
        // comes after the selection's refresh.
        QTRY_COMPARE(discovery->findChildren<NativeDiscoveredProjectLibraryRow*>().first()->button()->text(),
                     QStringLiteral("Selected"));
        QCOMPARE(discovery->findChildren<NativeDiscoveredProjectLibraryRow*>().first()->button()->toolTip(),
                 QStringLiteral("This Project Library is selected."));
        sheet->close();
    }

    // The scan runs to its end after the sheet is gone and still logs its summary.
    void closingDuringAScan() {
        m_gate = std::make_shared<QSemaphore>();
        // Removes the log so the count below starts at zero.
        QFile::remove(NativeAddLibraryDiscoveryLog::defaultPath());
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet(true);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTRY_VERIFY(sheet->model()->isDiscoveryRunning());
        // Closes while detection is blocked on the gate; the sheet must be deleted even though the
        // scan has not ended.
        sheet->close();
        QTRY_VERIFY(!sheet);
        // Releasing after deletion lets detection return. Exactly one summary line must still be
        // written.
        m_gate->release();
        QTRY_COMPARE(LibrarySheetTestSupport::discoveryLogMessages().size(), 1);
        QVERIFY(LibrarySheetTestSupport::discoveryLogMessages().first().startsWith(
            "source=SetupDetectionService;"));
    }

    void failedScanOffersRetryManualAndLegacy() {
        m_report = report({}, SetupDetectionStatus::failed);
        int legacyOpened = 0;
        // Counts calls to the legacy-dashboard callback, which the last step checks.
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet(false, {}, [&] { ++legacyOpened; });
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Nothing was scanned at open (autoStartDiscovery false), so the scan is started by
        // clicking.
        QTest::mouseClick(sheet->discoverySection()->scanButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->discoverySection()->stateName(), QStringLiteral("failed"));
        QWidget* box = child<QWidget>(sheet, "discoveryFailureBox");
        QVERIFY(labelTexts(box).contains("We couldn't scan for Project Libraries automatically."));
        QCOMPARE(child<KitButton>(box, "tryAgainButton")->toolTip(), QStringLiteral("Run the scan again."));
        // Without developer mode the failure box has no technical details.
        QVERIFY(!box->findChild<DisclosureGroup*>("discoveryTechnicalDetails"));

        // Developer mode shows the scan's details, closed at first.
        setDeveloperMode(true);
        // Retrying rebuilds the failure box, so box is looked up again afterwards.
        clickSettled(child<KitButton>(box, "tryAgainButton"));
        QTRY_COMPARE(sheet->discoverySection()->stateName(), QStringLiteral("failed"));
        box = child<QWidget>(sheet, "discoveryFailureBox");
        auto* details = child<DisclosureGroup>(box, "discoveryTechnicalDetails");
        QVERIFY(details && !details->isExpanded());
        // Turned off while the sheet is open, the details go at once.
        setDeveloperMode(false);
        // Posting the notification is what makes the open sheet notice the changed setting; the
        // details disappear without another scan.
        NotificationCenter::defaultCenter().post(NotificationName::setupDeveloperModeDidChange);
        QTRY_VERIFY(!sheet->findChild<DisclosureGroup*>("discoveryTechnicalDetails"));
        setDeveloperMode(true);
        NotificationCenter::defaultCenter().post(NotificationName::setupDeveloperModeDidChange);
        QTRY_VERIFY(sheet->findChild<DisclosureGroup*>("discoveryTechnicalDetails"));
        box = child<QWidget>(sheet, "discoveryFailureBox");

        // Add Manually turns the failed state into the empty state with its not-found text.
        clickSettled(child<KitButton>(box, "addManuallyButton"));
        QTRY_COMPARE(sheet->discoverySection()->stateName(), QStringLiteral("empty"));
        QVERIFY(
            labelTexts(sheet->discoverySection()).contains("No Project Libraries were found automatically."));

        // A new scan fails again, bringing back the failure box and its legacy button.
        QTest::mouseClick(sheet->discoverySection()->scanButton(), Qt::LeftButton);
        QTRY_COMPARE(sheet->discoverySection()->stateName(), QStringLiteral("failed"));
        // The legacy button runs the callback once and closes the sheet.
        clickSettled(child<KitButton>(sheet, "openLegacyDashboardButton"));
        QCOMPARE(legacyOpened, 1);
        QTRY_VERIFY(!sheet);
    }

    void addSheetIsLockedWhileSaving() {
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet(false, unstartableEngine());
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // A valid name and destination, so the click really starts a save through the engine that
        // cannot start.
        QTest::keyClicks(child<QLineEdit>(sheet, "libraryNameField"), "alpha_library");
        QTest::keyClicks(child<QLineEdit>(sheet, "backupDestinationField"),
                         m_world->environment().backupDir());
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        QCOMPARE(sheet->primaryButton()->text(), QStringLiteral("Adding..."));
        QVERIFY(!sheet->primaryButton()->isEnabled());
        QVERIFY(!sheet->cancelButton()->isEnabled());
        // Unlike a running scan, which leaves the add button enabled, a save also locks the scan
        // button.
        QVERIFY(!sheet->discoverySection()->scanButton()->isEnabled());
        QVERIFY(child<QCheckBox>(sheet, "autoBackupSwitch")->isEnabled());
        // reject is refused while saving, so the sheet stays visible.
        sheet->reject();
        QVERIFY(sheet->isVisible());
        // Waits up to 10 seconds for the engine start to give up and unlock the sheet.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->primaryButton()->isEnabled(), 10000);
        QVERIFY(sheet->cancelButton()->isEnabled());
        QVERIFY(sheet->discoverySection()->scanButton()->isEnabled());
        QCOMPARE(sheet->banner()->textLabel()->text(), PythonService::userMessage());
        // This engine failure shows no details disclosure.
        QVERIFY(!sheet->banner()->detailsDisclosure());
        sheet->close();
        QTRY_VERIFY(!sheet);
    }

    void storeFailureDetailsShowOnlyInDeveloperMode() {
        // alpha_library is already configured, so adding it again fails in the store after the
        // engine has started.
        QVERIFY(LibrarySheetTestSupport::useLibraries(
            *m_world,
            {QJsonObject{{"dbname", "alpha_library"}, {"backup_dir", m_world->environment().backupDir()}}}));
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->model()->setLibraryName("alpha_library");
        sheet->model()->setBackupDestination(m_world->environment().backupDir());
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        // Allows up to 20 seconds, since this save starts the real engine.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model()->isSaving(), 20000);
        QVERIFY(sheet->banner()->textLabel()->text().startsWith("Changes could not be saved: "));
        // The model keeps the technical details, but the banner hides them while developer mode is
        // off.
        QVERIFY(sheet->model()->saveTechnicalDetails());
        QVERIFY(!sheet->banner()->detailsDisclosure());
        setDeveloperMode(true);
        // No QTRY here: the disclosure must appear as soon as the notification is posted.
        NotificationCenter::defaultCenter().post(NotificationName::setupDeveloperModeDidChange);
        QVERIFY(sheet->banner()->detailsDisclosure());
        sheet->close();
    }

    void successfulAddClosesTheSheet() {
        // An empty configuration, so adding alpha_library is accepted.
        QVERIFY(LibrarySheetTestSupport::useLibraries(*m_world, {}));
        QPointer<NativeAddProjectLibrarySheet> sheet = addSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QSignalSpy saved(sheet.data(), &NativeLibrarySheet::projectLibrarySaved);
        sheet->model()->setLibraryName("alpha_library");
        sheet->model()->setBackupDestination(m_world->environment().backupDir() + "/alpha");
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        // Up to 30 seconds for the engine to start, the store to save, and the sheet to close and
        // delete itself.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 30000);
        // projectLibrarySaved fires once with the same message the store shows as its action
        // message.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().first().toString(), QStringLiteral("Project Library added."));
        QCOMPARE(m_world->store().actionMessage()->text, QStringLiteral("Project Library added."));
    }
};

// QTEST_MAIN makes the application object and runs every private slot in order.
QTEST_MAIN(SheetWidgetsTest)
#include "tst_sheet_widgets.moc"
