// A dashboard reload of 200 libraries with 1,000 backup files each: the store's load alone
// against the load with the dashboard's 200 cards updated in place (and laid out), in
// alternated rounds until the median ratio is resolved to 1% (or the round cap). The ratio is the
// views' own cost over the load; goal: at most 1.05. Also prints how much the native dashboard
// log grows per passive refresh of 10 libraries.

#include "NativeDashboardController.h"
#include "NativeDashboardStore.h"
#include "NativeDashboardView.h"
#include "PythonService.h"

#include <QCoroTask>

#include "BenchEngine.h"
#include "BenchFiles.h"
#include "BenchRounds.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int libraryCount = 200;
constexpr int filesPerLibrary = 1000;
constexpr int passiveLibraryCount = 10;

QString libraryName(int library) {
    return QStringLiteral("Library_%1").arg(library, 3, 10, QLatin1Char('0'));
}

// The shared configuration with `count` libraries, each with `files` backup files.
bool writeFixture(const QString& root, int count, int files, bool automation = true) {
    QJsonArray libraries;
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int library = 0; library < count; ++library) {
        const QString folder = root + QStringLiteral("/backups/lib_%1").arg(library);
        QDir().mkpath(folder);
        const QString prefix = folder + QLatin1Char('/') + libraryName(library) + QLatin1Char('_');
        for (int file = 0; file < files; ++file) {
            if (!BenchFiles::makeBackupFile(prefix + QString::number(file) + QStringLiteral(".backup"),
                                            1000 + file, start + file * 3600))
                return false;
        }
        libraries.append(BenchFiles::libraryEntry(libraryName(library), folder, automation));
    }
    QJsonObject configuration = NativeDashboardStore::defaultConfiguration();
    configuration.insert(QStringLiteral("libraries"), libraries);
    QFile file(NativeDashboardStore::configurationURL());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(configuration).toJson()) > 0;
}

NativeDashboardStore* store = nullptr;
NativeDashboardView* view = nullptr;

// The same store with its signals held back, so that the view never hears of the reload.
void storeLoadAlone() {
    store->blockSignals(true);
    store->load(QStringLiteral("dashboard"));
    store->blockSignals(false);
}

void storeLoadWithCards() {
    store->load(QStringLiteral("dashboard"));
    // Let the updated cards lay themselves out as a shown window would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The native dashboard log's growth per passive refresh of `passiveLibraryCount` libraries, with
// the real engine stand-in running (the passive refresh does nothing otherwise).
double logGrowthPerPassiveRefresh() {
    const BenchFiles::BenchEngine engine(QStringLiteral(KVB_BUILD_RESOURCES_DIR));
    if (!engine.running())
        return -1;
    NativeDashboardStore passiveStore;
    NativeDashboardController controller(engine.service(), &passiveStore);
    passiveStore.load(NativeDashboardController::dashboardContext);
    controller.recordCurrentBackupEventSignature();
    const QString log = NativeDashboardStore::nativeDashboardLogURL();
    constexpr int refreshes = 20;
    const qint64 before = QFileInfo(log).size();
    for (int round = 0; round < refreshes; ++round)
        controller.refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
    const qint64 after = QFileInfo(log).size();
    return double(after - before) / refreshes;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("KOLVANE_BACKUP_SHARED_DIR", QFile::encodeName(root.path() + QStringLiteral("/shared")));
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir().mkpath(root.path() + QStringLiteral("/shared"));
    if (!root.isValid() || !writeFixture(root.path(), libraryCount, filesPerLibrary)) {
        std::fprintf(stderr, "Could not create the backup folders.\n");
        return 1;
    }

    // An engine host with no engine: the view's first load gives up at once.
    PythonService engine(root.path() + QStringLiteral("/no-resources"), 1);
    store = new NativeDashboardStore;
    view = new NativeDashboardView(&engine, store, false, [] {});
    view->controller()->setEngineTimeoutSeconds(0.05);
    view->resize(1280, 900);
    view->show();
    const QDeadlineTimer settle(500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Warm the file system caches for both runs alike.
    store->load(QStringLiteral("dashboard"));
    store->load(QStringLiteral("dashboard"));
    if (view->cards().size() != libraryCount) {
        std::fprintf(stderr, "The view shows %d cards.\n", int(view->cards().size()));
        return 1;
    }

    constexpr double resolution = 0.01;
    const BenchRounds::Comparison result =
        BenchRounds::compare(storeLoadWithCards, storeLoadAlone, 11, 101, resolution);
    const bool met = BenchRounds::printComparison("Dashboard reload of 200 libraries with 1,000 backup files",
                                                  "load with the cards updated", "store load alone", result, 1.05,
                                                  resolution);
    std::printf("  the views' own cost: median %.2f ms per reload over the load's %.2f ms\n",
                BenchRounds::median(result.measured) - BenchRounds::median(result.baseline),
                BenchRounds::median(result.baseline));
    delete view;
    delete store;

    if (!writeFixture(root.path() + QStringLiteral("/passive"), passiveLibraryCount, 3, false)) {
        std::fprintf(stderr, "Could not create the passive refresh folders.\n");
        return 1;
    }
    const double growth = logGrowthPerPassiveRefresh();
    if (growth < 0)
        std::printf("native-dashboard.log growth per passive refresh: engine did not start\n");
    else
        std::printf("native-dashboard.log growth per passive refresh (%d libraries): %.0f bytes\n",
                    passiveLibraryCount, growth);
    return met ? 0 : 2;
}
