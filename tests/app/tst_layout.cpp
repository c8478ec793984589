// Builds every screen and sheet with long, realistic values at several widths and fails on any
// fixed text that is drawn cut, any control clipped by its container and any two widgets that
// overlap. With KVB_LAYOUT_FONT_FALLBACK set the screens are built without the preferred font,
// as on a desktop that lacks it: nothing may crash and texts that may wrap still show whole.
#include "DiagnosticsCheckRow.h"
#include "DiagnosticsFakes.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryEditSheet.h"
#include "PreferencesView.h"
#include "ScriptedEngine.h"
#include "SetupState.h"
#include "ScreenFixtures.h"
#include "SetupText.h"
#include "SetupWizardView.h"
#include "SharedPaths.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace DiagnosticsFakes;
using namespace ScreenFixtures;

namespace {

// Only whether the variable is set counts; its value is never read, so even an empty value
// switches the run to fallback fonts.
bool fallbackFonts() {
    return qEnvironmentVariableIsSet("KVB_LAYOUT_FONT_FALLBACK");
}

// Labels whose texts the screens allow to be cut: data shown on one line or a line limit.
// Everything else is a fixed text, or data that may wrap, and must be drawn whole.
bool mayBeCut(const KitLabel* label) {
    // Matched by object name alone, so any label anywhere in a screen that carries one of these
    // names is exempt from the cut check; the list is built once and kept for the whole run.
    static const QStringList cut = {
        QStringLiteral("summaryValue"),          // shrinks to its minimum scale first (checked below)
        QStringLiteral("summaryDetail"),         // at most two lines
        QStringLiteral("messageText"),           // banner text, at most two lines
        QStringLiteral("checkDetail"),           // diagnostics check detail, at most two lines
        QStringLiteral("metricValue"),           // one line, cut in the middle
        QStringLiteral("libraryName"),           // card title, at most one line
        QStringLiteral("backupFileName"),        // one line, cut in the middle
        QStringLiteral("sheetLibraryName"),      // edit sheet's library name, cut in the middle
        QStringLiteral("discoveredLibraryName"), // found library, cut in the middle
    };
    return cut.contains(label->objectName());
}

// Builds a slash-joined path from the widget up to and including its window, using each object
// name or, where that is empty, the class name; e.g. a nameless QLabel inside a frame named card
// in a window named main gives main/card/QLabel.
QString describe(const QWidget* widget) {
    QStringList path;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        path.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                               : w->objectName());
        if (w->isWindow())
            break;
    }
    return path.join(QLatin1Char('/'));
}

// A widget counts only if it would be visible once the root is shown and has a nonzero width and
// height, so hidden or collapsed parts of a screen are never reported.
bool shown(const QWidget* widget, const QWidget* root) {
    return widget->isVisibleTo(root) && widget->width() > 0 && widget->height() > 0;
}

// Texts drawn cut or squeezed out of their own box.
QStringList textProblems(QWidget* root, bool strict) {
    // Runs four passes over the root's descendants: kit labels, other widgets with
    // height-for-width, one-line wizard texts and kit buttons. strict is false in fallback-font
    // runs; it then relaxes the cut check for labels with a line limit and skips the wizard text
    // pass.
    QStringList problems;
    for (KitLabel* label : root->findChildren<KitLabel*>()) {
        if (!shown(label, root))
            continue;
        const QString where = describe(label) + QStringLiteral(" \"") + label->text() + QStringLiteral("\"");
        // Any line limit other than one, zero included, counts as wrapping, and such a label is
        // held to the height its text needs at its current width.
        const bool wraps = label->maximumLines() != 1;
        if (wraps && label->height() < label->heightForWidth(label->width()))
            problems << where + QStringLiteral(": lines clipped (height %1 of %2)")
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()));
        // From here on only labels that report their text as cut are looked at.
        if (!label->isTruncated())
            continue;
        // A summary value has to reach its minimum scale of 0.72 before a cut is accepted; the
        // small epsilon keeps a scale that lands on 0.72 with rounding error from being reported.
        if (label->objectName() == QLatin1String("summaryValue") && label->displayScale() > 0.72 + 1e-6)
            problems << where + QStringLiteral(": cut before shrinking to its minimum scale");
        // Texts that may wrap show whole with any font; the one-line ones only with the
        // screens' own.
        if (!mayBeCut(label) && (strict || label->maximumLines() == 0))
            problems << where + QStringLiteral(": drawn as \"") +
                            label->displayedLines().join(QLatin1Char('|')) + QLatin1Char('"');
    }
    // Whatever wraps (kit labels, the wizard's texts, selectable details) gets the height of its
    // lines at its width.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // This pass is left to widgets without a layout; kit labels are skipped because the first
        // loop already measured them and would otherwise report them twice.
        if (!shown(widget, root) || widget->layout() || !widget->hasHeightForWidth() ||
            qobject_cast<KitLabel*>(widget))
            continue;
        // E.g. a widget 300 wide whose lines need 48 at that width but which is 32 high is
        // reported as height 32 of 48.
        const int needed = widget->heightForWidth(widget->width());
        if (widget->height() < needed)
            problems
                << describe(widget) +
                       QStringLiteral(": lines clipped (height %1 of %2)").arg(widget->height()).arg(needed);
    }
    // One-line wizard texts are cut where they get less than their width, unless they shrink.
    for (SetupText* text : root->findChildren<SetupText*>()) {
        // Only in strict runs. A text with height-for-width was measured by the previous loop, and
        // one whose horizontal policy is Ignored is exempt, so only the rest are compared with
        // their size hint's width.
        if (strict && shown(text, root) && !text->hasHeightForWidth() &&
            text->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
            text->width() < text->sizeHint().width())
            problems << describe(text) + QStringLiteral(" \"") + text->text() +
                            QStringLiteral("\": cut (width %1 of %2)")
                                .arg(text->width())
                                .arg(text->sizeHint().width());
    }
    // Buttons are checked in every run, fallback fonts included; e.g. a button 90 wide whose title
    // needs 104 is reported as 90 of 104.
    for (KitButton* button : root->findChildren<KitButton*>()) {
        if (shown(button, root) && button->width() < button->sizeHint().width())
            problems << describe(button) + QStringLiteral(" \"") + button->text() +
                            QStringLiteral("\": narrower than its title (%1 of %2)")
                                .arg(button->width())
                                .arg(button->sizeHint().width());
    }
    return problems;
}

// True when the parent's own parent is a scroll area, as for a scroll area's viewport; content
// placed there may be larger than the parent that shows it, so the containment check skips it.
bool scrolledContent(const QWidget* parent) {
    return qobject_cast<const QAbstractScrollArea*>(parent ? parent->parentWidget() : nullptr);
}

// Siblings that cover each other, and children that stick out of their container.
QStringList geometryProblems(QWidget* root) {
    // The root is put in front so that its direct children are also checked, since findChildren
    // returns only descendants and never the root itself.
    QStringList problems;
    QList<QWidget*> containers = root->findChildren<QWidget*>();
    containers.prepend(root);
    for (QWidget* parent : containers) {
        // Hidden containers are skipped, except the root, which is always examined.
        if (!shown(parent, root) && parent != root)
            continue;
        // The direct children of scroll areas and stacked widgets are neither compared with each
        // other nor with their container; stacked pages share one rectangle.
        if (qobject_cast<QAbstractScrollArea*>(parent) || qobject_cast<QStackedWidget*>(parent))
            continue;
        QList<QWidget*> children;
        // Only shown widget children that take mouse input are compared; child windows such as
        // dialogs are left out, and a mouse-transparent overlay may cover its siblings without
        // being reported.
        for (QObject* object : parent->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && shown(child, root) &&
                !child->testAttribute(Qt::WA_TransparentForMouseEvents))
                children << child;
        }
        // Each pair is compared once because j starts after i, so n children give n(n-1)/2
        // comparisons, e.g. 4 children give 6.
        for (int i = 0; i < children.size(); ++i) {
            const QRect a = children.at(i)->geometry();
            // Geometry is in the parent's coordinates, so containment is tested against rect()
            // starting at 0,0; e.g. a child at 10,5 sized 300x40 in a 300x40 parent sticks out by
            // 10 and 5.
            if (!scrolledContent(parent) && !parent->rect().contains(a))
                problems << describe(children.at(i)) +
                                QStringLiteral(": outside its container (%1,%2 %3x%4 in %5x%6)")
                                    .arg(a.x())
                                    .arg(a.y())
                                    .arg(a.width())
                                    .arg(a.height())
                                    .arg(parent->width())
                                    .arg(parent->height());
            for (int j = i + 1; j < children.size(); ++j) {
                const QRect overlap = a.intersected(children.at(j)->geometry());
                // Rectangles that only touch at an edge do not count; 0,0 100x20 and 0,20 100x20
                // intersect with zero height.
                if (overlap.width() > 0 && overlap.height() > 0)
                    problems << describe(children.at(i)) + QStringLiteral(" overlaps ") +
                                    describe(children.at(j));
            }
        }
    }
    return problems;
}

// settle() runs before both passes so that they read geometry after it; strict text checks are
// used only when fallback fonts are off.
QStringList problemsOf(QWidget* root) {
    settle();
    return textProblems(root, !fallbackFonts()) + geometryProblems(root);
}

// Every problem of the widget at each of the widths, as one message.
QString check(QWidget* window, const QList<int>& widths) {
    QStringList report;
    // Each width is applied in turn to the same window, keeping its height; the prefix uses
    // window->width() because the window may end wider than asked when its minimum is larger.
    for (const int width : widths) {
        window->resize(width, window->height());
        for (const QString& problem : problemsOf(window))
            report << QStringLiteral("[%1] ").arg(window->width()) + problem;
    }
    // The width prefix keeps a problem found at two widths as two lines; only lines identical with
    // their prefix are dropped.
    report.removeDuplicates();
    // The whole list goes to the log; a failure message is cut short.
    for (const QString& line : report)
        qWarning().noquote() << line;
    // An empty string means no problem at any width, which is what the tests assert.
    return report.join(QLatin1Char('\n'));
}

// An ok result with an empty third text; the optional summary is moved into it.
SetupOperationalDetectionResult passed(const QString& detail, std::optional<QString> summary = std::nullopt) {
    return {SetupCheck::Status::ok, detail, QString(), std::move(summary)};
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    // In fallback runs the preferred family is switched off before any screen is built; otherwise
    // the run stops at once when the font is missing, because every strict cut check depends on
    // it.
    void initTestCase() {
        if (fallbackFonts())
            Fonts::setPreferredFamilyEnabled(false);
        else
            QVERIFY2(QFontDatabase::hasFamily(Fonts::preferredFamily()),
                     "the screens' font is missing: run scripts/bootstrap");
        // The platform's own widgets in the application's font, as the application starts them.
        Fonts::applyToApplication();
        m_environment.installResources();
    }

    // Waits for any work still queued on the global thread pool, so none of it is running when the
    // test object and its environment are destroyed.
    void cleanupTestCase() { QThreadPool::globalInstance()->waitForDone(); }

    void dashboard() {
        // The long folder path and library name give the dashboard's one-line, middle-cut and
        // wrapping labels texts longer than their space.
        const QString longFolder = m_environment.backupDir() +
                                   QStringLiteral("/Projects/Feature Film Productions 2026/Nightly Backups");
        // One library failed with a long error text and the other succeeded with durations, so
        // both kinds of card are laid out.
        QJsonObject failed = library("Feature_Film_Production_Library_2026", longFolder, 604800, "02:00", true,
                                     "failed", stamp(0, 2));
        failed.insert("last_backup_error", "pg_dump: error: connection to server on socket "
                                           "\"/var/run/postgresql/.s.PGSQL.5432\" failed");
        QJsonObject succeeded = library("Commercial_Spots", m_environment.backupDir() + "/Commercial_Spots", 86400,
                                        "23:45", true, "success", stamp(1, 23));
        succeeded.insert("last_duration_seconds", 3725);
        succeeded.insert("avg_duration_seconds", 3600);
        // Written to the shared directory before the view is built, so the dashboard starts with
        // these two libraries.
        QVERIFY(writeConfiguration(m_environment.sharedDir(), {failed, succeeded}));

        ScriptedEngine engine(ScriptedEngine::servingScript());
        NativeDashboardStore store;
        NativeDashboardView view(&engine.service(), &store, false, [] {});
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Up to 20 seconds for the controller to report its backup-event signature initialized
        // before anything is measured.
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->hasInitializedBackupEventSignature(), 20000);
        // A two-sentence attention banner with technical lines exercises the message text, which
        // may be cut after two lines.
        store.assignActionMessage(NativeDashboardActionMessage(
            QStringLiteral(
                "Backup needs attention. Feature_Film_Production_Library_2026 could not be backed up "
                "because the Project Server did not answer in time."),
            NativeDashboardTone::attention, QStringLiteral("Technical line one\nTechnical line two")));
        // The dashboard is checked at all three widths; its info sheet below only at the width it
        // opened with.
        const QString problems = check(&view, widths());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        view.presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts());
        QDialog* info = view.presentedInfoSheet();
        QVERIFY(info);
        const QString sheetProblems = check(info, {info->width()});
        QVERIFY2(sheetProblems.isEmpty(), qPrintable(sheetProblems));
        // Rejected so the sheet is closed before the view is destroyed at the end of the test.
        info->reject();
    }

    void librarySheets() {
        PythonService engine(m_environment.resourcesDir(), 1);
        NativeDashboardStore store;
        SetupDetectionReport report;
        // A fixed detection report with an ok project server, a default backup path and two found
        // libraries, one with a long name, answers the sheet's scan.
        report.projectServer.status = SetupDetectionStatus::ok;
        report.defaultBackupLocation.path = SharedPaths::sampleBackupPath() + QStringLiteral("/Kolvane");
        for (const QString& name :
             {QStringLiteral("alpha_library"),
              QStringLiteral("delta_library_with_a_rather_long_name_from_the_server")}) {
            SetupProjectLibraryDetectionResult found;
            found.databaseName = name;
            found.status = SetupDetectionStatus::ok;
            report.projectLibraries << found;
        }
        NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery;
        // The report is captured by value, so each call returns its own copy.
        discovery.runDetection = [report] {
            return report;
        };
        NativeAddProjectLibrarySheet add(NativeLibraryFormModel::Services::of(&engine, &store), discovery,
                                         {});
        // waitFor runs the coroutine to its end, so the found libraries are listed before the name
        // is set and the add is tried.
        QCoro::waitFor(add.model()->scanForProjectLibraries());
        add.model()->setLibraryName(QStringLiteral("alpha_library"));
        // Refused: the engine cannot be reached, so the sheet shows its message.
        QCoro::waitFor(add.model()->addProjectLibrary());
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        // The add sheet is checked with its refusal message shown, at the width it opened with.
        QString problems = check(&add, {add.width()});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        NativeProjectLibrary library;
        library.index = 0;
        library.name = QStringLiteral("Feature_Film_Production_Library_2026");
        library.backupDestination =
            SharedPaths::sampleBackupPath() + QStringLiteral("/Feature_Film_Production");
        library.intervalSeconds = 604800;
        library.backupTime = QStringLiteral("02:30");
        // The edit sheet gets a long library name and destination, so the middle-cut name label
        // and the path texts are measured.
        NativeProjectLibraryEditSheet edit(library, NativeLibraryFormModel::Services::of(&engine, &store));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        problems = check(&edit, {edit.width()});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void wizard() {
        QTemporaryDir dir;
        // Settings go to a file in a temporary directory that is removed when the test ends.
        UserDefaults defaults(dir.filePath("settings.ini"));
        SetupDetectionCalls calls;
        // The project server check fails with a long, multi-paragraph message, the backup location
        // returns a long path and the library count a number; every other step passes with its
        // standard detail.
        calls.runCheck = [](SetupScanStep step) {
            if (step == SetupScanStep::projectServer)
                return SetupOperationalDetectionResult{
                    SetupCheck::Status::failed, "No Project Server was found.",
                    "No Project Server was found. Run the scan again or use Advanced Setup to choose manual "
                    "connection settings.\n\nTechnical Details:\nHalvik Project Server could not be reached "
                    "through the expected local PostgreSQL connection.\npsql: connection to server at "
                    "\"127.0.0.1\", port 5432 failed: Connection refused. Is the server running on that host "
                    "and accepting TCP/IP connections?",
                    std::nullopt};
            if (step == SetupScanStep::backupLocation)
                return passed("Backup location is ready.",
                              "/home/kolvane/Kolvane Project Backups/Feature Film Productions 2026");
            if (step == SetupScanStep::projectLibraries)
                return passed("12 Project Libraries found.", "12");
            return passed(SetupScanSteps::successDetail(step));
        };
        calls.saveRuntimeSettings = [] {
            return SetupRuntimeSettingsSaveResult{true, QString(), std::nullopt};
        };
        // Both scan timings are 1 ms, so the scan's steps follow each other quickly.
        SetupState state(&defaults,
                         SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)}, calls);
        SetupWizardView view(&state, false);
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // First checked on the welcome screen, before any scan.
        QString problems = check(&view, widths());
        QVERIFY2(problems.isEmpty(), qPrintable("welcome:\n" + problems));

        state.startQuickSetup();
        // Waits up to 5 seconds for the failing server check to end the scan, then opens its
        // details so the long message is laid out.
        QTRY_VERIFY_WITH_TIMEOUT(state.didScanFail(), 5000);
        state.showDetails();
        problems = check(&view, widths());
        QVERIFY2(problems.isEmpty(), qPrintable("scan:\n" + problems));

        // A copy of the calls in which only the project server step now passes; the lambda
        // captures the original calls by value and hands every other step to them.
        SetupDetectionCalls healthy = calls;
        healthy.runCheck = [calls](SetupScanStep step) {
            if (step == SetupScanStep::projectServer)
                return passed(SetupScanSteps::successDetail(step));
            return calls.runCheck(step);
        };
        // A second state and view over the same defaults, used only for the ready screen.
        SetupState readyState(
            &defaults, SetupScanTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(1)}, healthy);
        SetupWizardView ready(&readyState, false);
        ready.resize(1100, 760);
        ready.show();
        readyState.startQuickSetup();
        // Up to 10 seconds for the whole healthy scan to reach the ready screen.
        QTRY_VERIFY_WITH_TIMEOUT(readyState.isShowingReady(), 10000);
        problems = check(&ready, widths());
        QVERIFY2(problems.isEmpty(), qPrintable("ready:\n" + problems));
    }

    void diagnosticsSheet() {
        // A failing diagnostics result with no libraries and no backup location, so the check rows
        // show failure details.
        DiagnosticsDetection failing =
            failingDiagnostics(m_environment.sharedDir() + "/kolvane_backup_gui_config.json");
        failing.report.configuration.libraryCount = 0;
        failing.report.projectLibraries.clear();
        failing.report.defaultBackupLocation.exists = false;

        auto* sheet = new SystemDiagnosticsSheet(FakeEngineHost::running());
        sheet->store()->setTiming({0, 8.0});
        // The store gets its timing and a runner that answers with the failing result.
        sheet->store()->setDetectionRunner(answering(failing));
        // Non-modal, so the sheet does not block input to other windows while it is checked.
        sheet->setWindowModality(Qt::NonModal);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Measured only once the store reports the run finished, after at most 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->store()->isRunning(), 10000);
        settle();
        // Closed, the nine rows fit without scrolling; opened, the sheet grows.
        auto* list = sheet->findChild<QAbstractScrollArea*>(QStringLiteral("diagnosticsCheckList"));
        QVERIFY(list);
        // The no-scrolling rule is asserted only when the sheet is shorter than the screen's
        // available height; otherwise it is not checked.
        if (sheet->height() < sheet->screen()->availableGeometry().height())
            QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        const int collapsedHeight = sheet->height();
        QVERIFY(collapsedHeight >= 620);
        int expanded = 0;
        // Every row with a disclosure is opened; at least three must have one, so the growth check
        // below measures real expansion.
        for (const DiagnosticsCheckItem& item : sheet->store()->checks()) {
            DiagnosticsCheckRow* row = sheet->row(item.id);
            if (row->hasDisclosure()) {
                row->setExpanded(true);
                ++expanded;
            }
        }
        QVERIFY(expanded >= 3);
        // Technical details are shown as well, and the sheet must then be taller than when closed.
        sheet->setShowingTechnicalDetails(true);
        settle();
        QVERIFY(sheet->height() > collapsedHeight);
        QString problems = check(sheet, {sheet->width()});
        // The rows keep their spacing, open or not.
        const QList<DiagnosticsCheckItem> checks = sheet->store()->checks();
        // Gap between one row's bottom and the next row's top: QRect::bottom() is y + height - 1,
        // so a row at y 100 with height 60 has bottom 159, and a next row at 168 gives 168 - 159 -
        // 1 = 8.
        for (int i = 1; i < checks.size(); ++i) {
            const int gap =
                sheet->row(checks.at(i).id)->y() - sheet->row(checks.at(i - 1).id)->geometry().bottom() - 1;
            if (gap != 8)
                problems += QStringLiteral("\n%1 follows the row above after %2 points")
                                .arg(describe(sheet->row(checks.at(i).id)))
                                .arg(gap);
        }
        // Closed before the verdict, so the sheet does not stay open when the assertion fails and
        // returns.
        sheet->close();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void settings() {
        // Checked only at the width it opens with.
        PreferencesView preferences(&PythonService::shared());
        preferences.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preferences));
        const QString problems = check(&preferences, {preferences.width()});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

private:
    // The smallest width the main window allows (also the size it opens at) and two wider ones.
    static QList<int> widths() { return {1100, 1340, 1600}; }

    // Made with the test object and shared by every test; it gives the shared, backup and
    // resources directories used above.
    TestEnvironment m_environment;
};

// QTest runs each private slot as a test in declaration order, with initTestCase first and
// cleanupTestCase last.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
