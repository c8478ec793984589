// Renders the add and edit sheets in both schemes for review.
#include "DeveloperModeSwitch.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeProjectLibraryEditSheet.h"
#include "Screenshots.h"
#include "SharedPaths.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoroTask>
#include <QTest>

namespace {

SetupProjectLibraryDetectionResult found(const QString& name, bool configured,
                                         SetupDetectionStatus status = SetupDetectionStatus::ok) {
    SetupProjectLibraryDetectionResult result;
    result.databaseName = name;
    result.isAlreadyConfigured = configured;
    result.status = status;
    return result;
}

NativeAddProjectLibrarySheetModel::DiscoveryOptions discovery(const SetupDetectionReport& report) {
    NativeAddProjectLibrarySheetModel::DiscoveryOptions options;
    options.runDetection = [report] {
        return report;
    };
    return options;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    TestEnvironment environment;
    PythonService engine(environment.resourcesDir(), 1);
    NativeDashboardStore store;
    bool written = true;

    SetupDetectionReport report;
    report.projectServer.status = SetupDetectionStatus::ok;
    report.defaultBackupLocation.path = SharedPaths::sampleBackupPath() + QStringLiteral("/Kolvane");
    report.projectLibraries = {found("alpha_library", false), found("beta_library", true),
                               found("gamma_library", false, SetupDetectionStatus::failed),
                               found("delta_library_with_a_rather_long_name_from_the_project_server", false)};
    auto* add = new NativeAddProjectLibrarySheet(NativeLibraryFormModel::Services::of(&engine, &store),
                                                 discovery(report), {});
    QCoro::waitFor(add->model()->scanForProjectLibraries());
    add->model()->selectDiscoveredLibrary(add->model()->discoveredLibraries().first());
    written = Screenshots::render(add, directory, QStringLiteral("libraries-add-sheet")) && written;
    delete add;

    // A scan that could not reach the Project Server, in developer mode, after a refused add.
    SetupDeveloperMode::Sources developer;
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
    failedAdd->model()->setLibraryName(QStringLiteral("alpha_library"));
    QCoro::waitFor(failedAdd->model()->addProjectLibrary());
    written = Screenshots::render(failedAdd, directory, QStringLiteral("libraries-add-sheet-scan-failed")) &&
              written;
    delete failedAdd;
    SetupDeveloperMode::setSources(std::nullopt);

    NativeProjectLibrary library;
    library.index = 0;
    library.name = QStringLiteral("alpha_library");
    library.backupDestination = SharedPaths::sampleBackupPath() + QStringLiteral("/alpha_library");
    library.intervalSeconds = 604800;
    library.backupTime = QStringLiteral("02:30");
    auto* edit =
        new NativeProjectLibraryEditSheet(library, NativeLibraryFormModel::Services::of(&engine, &store));
    written = Screenshots::render(edit, directory, QStringLiteral("libraries-edit-sheet")) && written;
    delete edit;
    return written ? 0 : 1;
}
