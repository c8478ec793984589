// Renders the dashboard (three libraries: one running, one failed, one healthy with its history
// open), the empty state and the information sheet, in the light and the dark scheme.
#include "Appearance.h"
#include "DashboardFixture.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryCard.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>

namespace {

QString outputFolder;
bool failed = false;

void useScheme(bool dark) {
    Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
    QPalette palette = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(30, 32, 34));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(22, 24, 26));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(45, 47, 50));
        palette.setColor(QPalette::ButtonText, Qt::white);
    }
    QApplication::setPalette(palette);
    QTest::qWait(50);
}

void save(QWidget* widget, const QString& name) {
    QTest::qWait(100);
    const QString path = outputFolder + QStringLiteral("/dashboard-") + name + QStringLiteral(".png");
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        failed = true;
    }
}

// The whole scroll content, as tall as it needs.
void saveDashboard(NativeDashboardView& view, const QString& name) {
    auto* area = view.findChild<QScrollArea*>(QStringLiteral("dashboardScrollArea"));
    view.resize(1200, 900);
    QTest::qWait(50);
    view.resize(1200, qMax(760, area->widget()->sizeHint().height()));
    save(&view, name);
}

QString stamp(int daysAgo, int hour) {
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(hour, 0)).toString("yyyy-MM-dd HH:mm:ss");
}

void writeBackup(const QString& folder, const QString& name, int daysAgo, qint64 size) {
    const QString path = folder + QLatin1Char('/') + name;
    TestFiles::writeFile(path, QByteArray(size, 'x'));
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(2, 0)),
                         QFileDevice::FileModificationTime);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outputFolder);

    DashboardFixture fixture;
    if (!fixture.startEngine()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    const QString running = fixture.folder("orders");
    const QString failing = fixture.folder("archive");
    const QString healthy = fixture.folder("projects");
    for (const QString& folder : {running, failing, healthy})
        QDir().mkpath(folder);
    writeBackup(healthy, "Projects_2024_" + QDate::currentDate().toString("yyyyMMdd") + "_020000.backup", 0,
                48'200'000);
    writeBackup(healthy,
                "Projects_2024_" + QDate::currentDate().addDays(-1).toString("yyyyMMdd") + "_020000.backup",
                1, 47'900'000);
    writeBackup(healthy,
                "Projects_2024_" + QDate::currentDate().addDays(-2).toString("yyyyMMdd") + "_020000.backup",
                2, 47'100'000);
    writeBackup(failing, "Archive_Library_failed_" + QDate::currentDate().toString("yyyyMMdd") + ".backup", 0,
                1200);
    // Written after the engine started, so that its schedule leaves these libraries alone.
    DashboardFixture::writeLibraries(
        {DashboardFixture::library(
             "Orders_Live", running,
             {{"last_backup_status", "running"}, {"last_backup_status_at", stamp(0, 8)}}),
         DashboardFixture::library("Archive_Library", failing,
                                   {{"last_backup_status", "failed"},
                                    {"last_backup_status_at", stamp(0, 2)},
                                    {"last_backup_error", "pg_dump: error: connection to server failed"}}),
         DashboardFixture::library("Projects_2024", healthy,
                                   {{"enabled", true},
                                    {"last_backup_status", "success"},
                                    {"last_backup_status_at", stamp(0, 2)},
                                    {"last_duration_seconds", 84},
                                    {"avg_duration_seconds", 79}})});

    for (const bool dark : {false, true}) {
        useScheme(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        NativeDashboardView view(fixture.engine.get(), fixture.store.get(), false, [] {});
        view.show();
        QTest::qWaitFor([&] { return view.controller()->hasInitializedBackupEventSignature(); }, 20000);
        fixture.store->assignActionMessage(NativeDashboardActionMessage(
            QStringLiteral("Backup started for Orders_Live."), NativeDashboardTone::info));
        if (NativeProjectLibraryCard* card = view.card(2))
            card->history()->setExpanded(true);
        saveDashboard(view, QStringLiteral("libraries-") + scheme);

        view.presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts());
        QTest::qWait(100);
        if (view.presentedInfoSheet())
            save(view.presentedInfoSheet(), QStringLiteral("info-sheet-") + scheme);
        view.presentedInfoSheet()->reject();
    }

    const QJsonArray libraries =
        TestFiles::readJson(NativeDashboardStore::configurationURL())["libraries"].toArray();
    DashboardFixture::writeLibraries({});
    for (const bool dark : {false, true}) {
        useScheme(dark);
        fixture.store->assignActionMessage(std::nullopt);
        NativeDashboardView view(fixture.engine.get(), fixture.store.get(), false, [] {});
        view.show();
        QTest::qWaitFor([&] { return view.controller()->hasInitializedBackupEventSignature(); }, 20000);
        saveDashboard(view, QStringLiteral("empty-") + QString(dark ? "dark" : "light"));
    }
    DashboardFixture::writeLibraries(libraries);
    return failed ? 1 : 0;
}
