// Every screen and sheet as assistive technology and a reader with low vision meet it, in both
// schemes: the accessible tree publishes no filler that carries text and no two controls that
// cannot be told apart; every drawn text reaches its contrast against the surface it is drawn on.
// The contrast of every coloured text is printed as a table.
#include "AboutWindowController.h"
#include "AccessibleTree.h"
#include "Appearance.h"
#include "BrandTransitionView.h"
#include "DeveloperModeSwitch.h"
#include "DiagnosticsFakes.h"
#include "DrawnTexts.h"
#include "LegacyDashboardSheet.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryEditSheet.h"
#include "PreferencesView.h"
#include "ScriptedEngine.h"
#include "SetupState.h"
#include "SetupWizardView.h"
#include "ScreenFixtures.h"
#include "SharedPaths.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCoroTask>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

using namespace DiagnosticsFakes;
using namespace ScreenFixtures;

namespace {

// One measured text with the screen and scheme it was seen in, kept for the table printed after
// all tests.
struct Row {
    QString screen;
    QString scheme;
    DrawnTexts::Text text;
};

// Falls back to the class name when the object name is empty, and to "?" when a text has no
// widget.
QString widgetName(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("?");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// What a screen reader would stumble over in the tree of `window`.
QStringList treeProblems(QWidget* window) {
    // Starts from the audit's own three lists of findings, then adds the checks below.
    QStringList problems;
    const AccessibleTree::Findings findings = AccessibleTree::audit(window);
    problems << findings.unnamedFocusable << findings.symbolNamesAsText << findings.textsWithoutLabelRole;
    // Counts focusable named nodes by a key made of role number, name and description, so two
    // controls count as alike only if all three match.
    QHash<QString, int> controls;
    AccessibleTree::forEachShown(window, [&](QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name).trimmed();
        // A Client-role node is filler, so any name on it is text a screen reader would read with
        // no control behind it.
        if (node->role() == QAccessible::Client && !name.isEmpty())
            problems << QStringLiteral("filler with text: ") + AccessibleTree::describe(node);
        if (node->state().focusable && !name.isEmpty())
            ++controls[QStringLiteral("role %1 \"%2\" (%3)")
                           .arg(int(node->role()))
                           .arg(name, node->text(QAccessible::Description))];
    });
    // Only keys seen more than once are reported; for example two focusable buttons with the same
    // name and no description give "2 controls alike: …".
    for (auto it = controls.cbegin(); it != controls.cend(); ++it)
        if (it.value() > 1)
            problems << QStringLiteral("%1 controls alike: %2").arg(it.value()).arg(it.key());
    return problems;
}

// A passing step: ok status, the step's success detail, no technical detail and no optional value.
SetupOperationalDetectionResult passed(SetupScanStep step) {
    return {SetupCheck::Status::ok, SetupScanSteps::successDetail(step), QString(), std::nullopt};
}

// When failing is set, only the projectServer step fails, with a message and technical details;
// every other step passes, and saving runtime settings always succeeds.
SetupDetectionCalls wizardCalls(bool failing) {
    SetupDetectionCalls calls;
    calls.runCheck = [failing](SetupScanStep step) {
        if (failing && step == SetupScanStep::projectServer)
            return SetupOperationalDetectionResult{SetupCheck::Status::failed, "No Project Server was found.",
                                                   "No Project Server was found.\n\nTechnical Details:\npsql: "
                                                   "connection refused",
                                                   std::nullopt};
        return passed(step);
    };
    calls.saveRuntimeSettings = [] {
        return SetupRuntimeSettingsSaveResult{true, QString(), std::nullopt};
    };
    return calls;
}

} // namespace

class ScreenAccessTest : public QObject {
    Q_OBJECT

private slots:
    // Resources are installed before any screen is built, and developer mode stays on for the
    // whole run.
    void initTestCase() {
        m_environment.installResources();
        // The add sheet shows its scan's technical details only in developer mode.
        setDeveloperMode(true);
    }

    // Waits for every task queued on the global thread pool before printing the table at the end
    // of the run.
    void cleanupTestCase() {
        QThreadPool::globalInstance()->waitForDone();
        printTable();
    }

    // Every screen of a test is swept before its problems fail it, so one run lists them all.
    void cleanup() {
        // std::exchange empties the list before QVERIFY2 can return early, so the next test starts
        // with no problems carried over.
        const QStringList problems = std::exchange(m_problems, {});
        for (const QString& problem : problems)
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // Sweeps three wizard states: the welcome page, a failed scan with its details open, and the
    // ready page.
    void wizard() {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.ini"));
        // One-millisecond timings keep the scans short enough for the polled waits below.
        const SetupScanTiming quick{std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
        // wizardCalls(true) makes the projectServer step fail, so the scan ends in its failed
        // state.
        SetupState state(&defaults, quick, wizardCalls(true));
        SetupWizardView view(&state, false);
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        sweep(&view, QStringLiteral("wizard welcome"));

        state.startQuickSetup();
        QTRY_VERIFY_WITH_TIMEOUT(state.didScanFail(), 5000);
        state.showDetails();
        sweep(&view, QStringLiteral("wizard scan"));

        // A second state with passing calls reaches the ready page; it shares the same settings
        // file as the first.
        SetupState readyState(&defaults, quick, wizardCalls(false));
        SetupWizardView ready(&readyState, false);
        ready.resize(1100, 760);
        ready.show();
        readyState.startQuickSetup();
        QTRY_VERIFY_WITH_TIMEOUT(readyState.isShowingReady(), 10000);
        sweep(&ready, QStringLiteral("wizard ready"));
    }

    // Sweeps a dashboard with one failed and one successful library under each message tone, then
    // its information sheet, then a dashboard with no libraries.
    void dashboard() {
        const QString folder = m_environment.backupDir();
        QJsonObject failed = library("Feature_Film_2026", folder + "/Feature_Film_2026", 604800, "02:00", true,
                                     "failed", stamp(0, 2));
        failed.insert("last_backup_error", "pg_dump: error: connection failed");
        QJsonObject succeeded = library("Commercial_Spots", folder + "/Commercial_Spots", 86400, "23:45", false,
                                        "success", stamp(1, 23));
        succeeded.insert("last_duration_seconds", 3725);
        QVERIFY(writeConfiguration(m_environment.sharedDir(), {failed, succeeded}));

        ScriptedEngine engine(ScriptedEngine::servingScript());
        NativeDashboardStore store;
        NativeDashboardView view(&engine.service(), &store, false, [] {});
        view.resize(1100, 1400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Waits up to 20 s for the controller to read its first backup events, so the sweep
        // measures loaded content and not an empty first layout.
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->hasInitializedBackupEventSignature(), 20000);
        // Each tone colours the message differently, so the same message is swept once per tone.
        for (const NativeDashboardTone tone : {NativeDashboardTone::success, NativeDashboardTone::info,
                                               NativeDashboardTone::attention, NativeDashboardTone::critical}) {
            store.assignActionMessage(NativeDashboardActionMessage(QStringLiteral("Backup needs attention."), tone,
                                                                   QStringLiteral("Technical line")));
            sweep(&view, QStringLiteral("dashboard, %1 message").arg(NativeDashboardTones::logName(tone)));
        }

        view.presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts());
        QDialog* info = view.presentedInfoSheet();
        QVERIFY(info);
        sweep(info, QStringLiteral("information sheet"));
        // The sheet is closed before the empty dashboard is built.
        info->reject();

        // An empty configuration makes the second view show its empty state.
        QVERIFY(writeConfiguration(m_environment.sharedDir(), {}));
        NativeDashboardStore emptyStore;
        NativeDashboardView empty(&engine.service(), &emptyStore, false, [] {});
        empty.resize(1100, 900);
        empty.show();
        QVERIFY(QTest::qWaitForWindowExposed(&empty));
        QTRY_VERIFY_WITH_TIMEOUT(empty.controller()->hasInitializedBackupEventSignature(), 20000);
        sweep(&empty, QStringLiteral("dashboard, empty"));
    }

    void librarySheets() {
        PythonService engine(m_environment.resourcesDir(), 1);
        NativeDashboardStore store;
        NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery;
        discovery.runDetection = [] {
            SetupDetectionReport report;
            report.projectServer.status = SetupDetectionStatus::failed;
            report.projectServer.message = QStringLiteral("Project Server is not reachable.");
            report.projectServer.technicalDetail = QStringLiteral("psql: connection refused");
            return report;
        };
        // Detection reports the project server as unreachable, so the sheet lands in its
        // failed-scan state.
        NativeAddProjectLibrarySheet add(NativeLibraryFormModel::Services::of(&engine, &store), discovery, {});
        // QCoro::waitFor runs the scan to completion before the sheet is shown.
        QCoro::waitFor(add.model()->scanForProjectLibraries());
        // Technical details appear only in developer mode, which initTestCase turned on; the
        // findChild check below confirms they were laid out.
        add.model()->setDiscoveryTechnicalDetailsExpanded(true);
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        // The sheet is made taller after showing so more of its content is laid out and drawn.
        add.resize(add.width(), 1300);
        QVERIFY(add.findChild<QWidget*>(QStringLiteral("discoveryTechnicalDetails")));
        sweep(&add, QStringLiteral("add sheet, scan failed"));

        // An interval of 604800 seconds is seven days, so the frequency picker shows Weekly as the
        // chosen segment, which sweep requires to be measured.
        NativeProjectLibrary library;
        library.index = 0;
        library.name = QStringLiteral("Feature_Film_2026");
        library.backupDestination = SharedPaths::sampleBackupPath() + QStringLiteral("/Feature_Film_2026");
        library.intervalSeconds = 604800;
        library.backupTime = QStringLiteral("02:30");
        NativeProjectLibraryEditSheet edit(library, NativeLibraryFormModel::Services::of(&engine, &store));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.resize(edit.width(), 1000);
        // The chosen frequency segment, white on the accent, must be among the texts measured.
        auto* picker = edit.findChild<QWidget*>(QStringLiteral("frequencyPicker"));
        QVERIFY(picker);
        // Scrolls the picker into view so its texts are drawn and measured.
        if (auto* scroll = edit.findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(picker);
        sweep(&edit, QStringLiteral("edit sheet"));
    }

    // Sweeps the diagnostics sheet after its failing run has finished, then the settings view.
    void diagnostics() {
        const DiagnosticsDetection failing =
            failingDiagnostics(m_environment.sharedDir() + "/kolvane_backup_gui_config.json");
        auto* sheet = new SystemDiagnosticsSheet(FakeEngineHost::running());
        sheet->store()->setTiming({0, 8.0});
        sheet->store()->setDetectionRunner(answering(failing));
        // Made non-modal so showing it does not block the test's event processing.
        sheet->setWindowModality(Qt::NonModal);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Waits until the detection run ends so the swept sheet shows the failing results.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->store()->isRunning(), 10000);
        sheet->resize(sheet->width(), 1400);
        sweep(sheet, QStringLiteral("diagnostics sheet"));
        sheet->close();
        // The sheet has no parent, so it is closed and deleted here before the next screen.
        delete sheet;

        PreferencesView preferences(&PythonService::shared());
        preferences.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preferences));
        sweep(&preferences, QStringLiteral("settings"));
    }

    // Sweeps the about window, the brand transition and the legacy dashboard sheet in its failed
    // state.
    void shell() {
        AboutWindowView about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        sweep(&about, QStringLiteral("about window"));
        // The maker's mark is one group named after the maker, whether it shows the image or text.
        QAccessibleInterface* mark = QAccessible::queryAccessibleInterface(about.findChild<QWidget*>("brandMark"));
        QVERIFY(mark);
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("ORVELLE LABS"));
        QCOMPARE(mark->role(), QAccessible::Grouping);

        BrandTransitionView transition;
        transition.resize(1100, 760);
        transition.show();
        QVERIFY(QTest::qWaitForWindowExposed(&transition));
        sweep(&transition, QStringLiteral("brand transition"));

        ScriptedEngine engine; // no engine script: the launch fails
        // With no script, this engine launch fails, so the sheet below ends in its failed content.
        engine.ensure(0);
        QWidget window;
        // Failed, the sheet never makes its web view.
        auto* sheet = new LegacyDashboardSheet(
            engine.service(), [](const QUrl&, QWidget* parent) { return new QWidget(parent); }, &window);
        sheet->setWindowModality(Qt::NonModal);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Polled, because the failed content appears only after the engine's failure reaches the
        // sheet.
        QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("failedContent")));
        sweep(sheet, QStringLiteral("legacy dashboard, failed"));
        sheet->close();
    }

private:
    // Checks `window` in both schemes and keeps its texts for the table.
    void sweep(QWidget* window, const QString& screen) {
        // Problems are gathered per sweep and prefixed with the screen name only at the end.
        QStringList problems;
        // The application palette is saved so it can be restored once both schemes have been
        // swept.
        const QPalette previous = QApplication::palette();
        // Clears focus first, so no control is measured while focused.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // Light first, then dark; both the palette and the appearance override are set, so colours
        // read from either source switch together.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Appearance::palette(dark));
            Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
            settle();
            const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const QString& problem : treeProblems(window))
                problems << scheme + QStringLiteral(": ") + problem;
            const QList<DrawnTexts::Text> texts = DrawnTexts::of(window);
            // Only the edit sheet must have drawn the text "Weekly", the chosen frequency segment,
            // among its measured texts.
            if (window->objectName() == QLatin1String("projectLibraryEditSheet") &&
                std::none_of(texts.cbegin(), texts.cend(),
                             [](const DrawnTexts::Text& text) { return text.text == QLatin1String("Weekly"); }))
                problems << scheme + QStringLiteral(": the chosen frequency segment was not measured");
            // A scheme with no drawn texts counts as a problem, so a blank screen cannot pass.
            if (texts.isEmpty())
                problems << scheme + QStringLiteral(": no texts drawn");
            for (const DrawnTexts::Text& text : texts) {
                m_rows.append({screen, scheme, text});
                // A text fails when its ratio is below what it needs, giving a line such as light:
                // "Save" (saveButton) #ff888888 on #ffffff: 3.90 of 4.5.
                if (text.ratio() < text.required())
                    problems << QStringLiteral("%1: \"%2\" (%3) %4 on %5: %6 of %7")
                                    .arg(scheme, text.text, widgetName(text.widget),
                                         text.color.name(QColor::HexArgb), text.surface.name())
                                    .arg(text.ratio(), 0, 'f', 2)
                                    .arg(text.required(), 0, 'f', 1);
            }
        }
        // Restores the palette and clears the override so later screens and tests start from the
        // application's defaults.
        QApplication::setPalette(previous);
        Appearance::setOverride(Appearance::Override::None);
        // Removes repeated identical problems, such as one text drawn twice in the same colours.
        problems.removeDuplicates();
        for (const QString& problem : problems)
            m_problems << screen + QStringLiteral(" ") + problem;
    }

    // The coloured texts of every screen, one line each, ready to paste.
    void printTable() const {
        // A table with a header and separator row, one row per coloured text; uncoloured texts are
        // skipped.
        QStringList lines{QStringLiteral("| screen | text | colour | surface | ratio | needed | scheme |"),
                          QStringLiteral("|---|---|---|---|---|---|---|")};
        for (const Row& row : m_rows) {
            if (!row.text.isColoured())
                continue;
            // The text is cut to its first 48 characters, and the ratio is printed with two
            // decimals and the required value with one.
            lines << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
                         .arg(row.screen, row.text.text.left(48), row.text.color.name(QColor::HexArgb),
                              row.text.surface.name())
                         .arg(row.text.ratio(), 0, 'f', 2)
                         .arg(row.text.required(), 0, 'f', 1)
                         .arg(row.scheme);
        }
        // The same text can be measured in several sweeps, such as the four dashboard tones, so
        // identical rows are printed once.
        lines.removeDuplicates();
        qInfo().noquote() << "Contrast of every coloured text, measured on the surface it is drawn on:\n" +
                                 lines.join('\n');
    }

    TestEnvironment m_environment;
    // Filled by every sweep across all tests and read only by printTable at the end of the run.
    QList<Row> m_rows;
    // Filled by sweep and emptied by cleanup after each test.
    QStringList m_problems;
};

// Supplies main, which creates the application object and runs each private slot, with cleanup
// after every test function.
QTEST_MAIN(ScreenAccessTest)
#include "tst_screen_access.moc"
