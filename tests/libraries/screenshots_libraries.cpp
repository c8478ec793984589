// Renders the add and edit sheets in both schemes for review, and the add sheet with the
// desktop's text enlarged.
#include "DeveloperModeSwitch.h"
#include "Fonts.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeProjectLibraryEditSheet.h"
#include "Screenshots.h"
#include "SharedPaths.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QProcess>
#include <QTest>

namespace {

// Passed to the child process and compared with argv[2], so the child run renders only the
// enlarged add sheet.
const QString largeTextArgument = QStringLiteral("--large-text");

// Sets only the name, the already-configured flag and the status; every other field keeps its
// default.
SetupProjectLibraryDetectionResult found(const QString& name, bool configured,
                                         SetupDetectionStatus status = SetupDetectionStatus::ok) {
    SetupProjectLibraryDetectionResult result;
    result.databaseName = name;
    result.isAlreadyConfigured = configured;
    result.status = status;
    return result;
}

// The report is captured by value, so each scan returns the same canned report without any real
// detection.
NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery(const SetupDetectionReport& report) {
    NativeAddProjectLibrarySheetModel::DiscoveryOptions options;
    options.runDetection = [report] {
        return report;
    };
    return options;
}

// The add sheet after a scan, with the first found library chosen.
bool renderAddSheet(PythonService& engine, NativeDashboardStore& store, const QString& directory,
                    const QString& name) {
    SetupDetectionReport report;
    report.projectServer.status = SetupDetectionStatus::ok;
    report.defaultBackupLocation.path = SharedPaths::sampleBackupPath() + QStringLiteral("/Kolvane");
    // The rows cover an available library, one that is already configured, one that failed, and a
    // very long name that tests wrapping.
    report.projectLibraries = {found("alpha_library", false), found("beta_library", true),
                               found("gamma_library", false, SetupDetectionStatus::failed),
                               found("delta_library_with_a_rather_long_name_from_the_project_server", false)};
    // The sheet has no parent and is deleted by hand once it has been rendered.
    auto* add = new NativeAddProjectLibrarySheet(NativeLibraryFormModel::Services::of(&engine, &store),
                                                 discovery(report), {});
    // The scan has to finish before selecting; first() needs a non-empty list, and the four named
    // rows ensure one.
    QCoro::waitFor(add->model()->scanForProjectLibraries());
    add->model()->selectDiscoveredLibrary(add->model()->discoveredLibraries().first());
    const bool written = Screenshots::render(add, directory, name);
    delete add;
    return written;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Fonts::applyToApplication();
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The first argument is the output directory; without it, images go to "screenshots".
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // Large text is used only when the second argument exactly matches largeTextArgument.
    const bool largeText = argc > 2 && QString::fromLocal8Bit(argv[2]) == largeTextArgument;
    TestEnvironment environment;
    PythonService engine(environment.resourcesDir(), 1);
    NativeDashboardStore store;
    bool written = renderAddSheet(engine, store, directory,
                                  largeText ? QStringLiteral("libraries-add-sheet-large-text")
                                            : QStringLiteral("libraries-add-sheet"));
    // The child run stops here with its own result, so it never starts another child.
    if (largeText)
        return written ? 0 : 1;
    // Again with the desktop's text a quarter larger and the interface unscaled, in a process of
    // its own: the text resolution is read when the application starts.
    QProcess enlarged;
    QProcessEnvironment environmentOfChild = QProcessEnvironment::systemEnvironment();
    environmentOfChild.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("120"));
    environmentOfChild.insert(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("Round"));
    enlarged.setProcessEnvironment(environmentOfChild);
    // Forwarded channels make the child's output appear in this process's output.
    enlarged.setProcessChannelMode(QProcess::ForwardedChannels);
    enlarged.start(QCoreApplication::applicationFilePath(), {directory, largeTextArgument});
    // The child has up to 240000 ms, which is four minutes; a timeout, a crash or a non-zero exit
    // code marks the run as failed, and an earlier failure stays recorded through the trailing &&
    // written.
    written = enlarged.waitForFinished(240000) && enlarged.exitStatus() == QProcess::NormalExit &&
              enlarged.exitCode() == 0 && written;

    // A scan that could not reach the Project Server, in developer mode, after a refused add.
    SetupDeveloperMode::Sources developer;
    // Replacing the developer-mode sources so the environment lookup returns a value puts the
    // following sheet into developer mode.
    developer.environment = [] {
        return std::optional<QString>(QStringLiteral("1"));
    };
    SetupDeveloperMode::setSources(developer);
    SetupDetectionReport failed;
    failed.projectServer.status = SetupDetectionStatus::failed;
    failed.configuration.path = SharedPaths::configFilePath();
    auto* failedAdd = new NativeAddProjectLibrarySheet(NativeLibraryFormModel::Services::of(&engine, &store),
                                                       discovery(failed), {});
    QCoro::waitFor(failedAdd->model()->scanForProjectLibraries());
    // Adding by name after the failed scan leaves the sheet in its refused-add state for the
    // image.
    failedAdd->model()->setLibraryName(QStringLiteral("alpha_library"));
    QCoro::waitFor(failedAdd->model()->addProjectLibrary());
    // The render call comes first in the expression, so it always runs even if an earlier step has
    // already failed.
    written = Screenshots::render(failedAdd, directory, QStringLiteral("libraries-add-sheet-scan-failed")) &&
              written;
    delete failedAdd;
    // Restoring the default sources keeps the edit sheet below out of developer mode.
    SetupDeveloperMode::setSources(std::nullopt);

    NativeProjectLibrary library;
    library.index = 0;
    library.name = QStringLiteral("alpha_library");
    library.backupDestination = SharedPaths::sampleBackupPath() + QStringLiteral("/alpha_library");
    // 604800 seconds is 7 × 24 × 3600, one week.
    library.intervalSeconds = 604800;
    library.backupTime = QStringLiteral("02:30");
    auto* edit =
        new NativeProjectLibraryEditSheet(library, NativeLibraryFormModel::Services::of(&engine, &store));
    written = Screenshots::render(edit, directory, QStringLiteral("libraries-edit-sheet")) && written;
    delete edit;
    // The exit code is 0 only when every render and the child process succeeded.
    return written ? 0 : 1;
}
