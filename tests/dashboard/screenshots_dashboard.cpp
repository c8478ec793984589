// Renders the dashboard (three libraries: one running, one failed, one healthy with its history
// open), the empty state, the information sheet and the Remove alert with keyboard focus on each
// of its buttons, in the light and the dark scheme.
#include "ButtonFocusStyle.h"
#include "DashboardFixture.h"
#include "Fonts.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardView.h"
#include "NativeProjectLibraryCard.h"
#include "Screenshots.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <cstdio>

namespace {

// Folder every render writes into; main sets it once, from the first argument or else the working
// directory, before anything is rendered.
QString outputFolder;
// Set by any failed write or wait; main keeps rendering the remaining shots and only turns this
// into exit status 1 at the end, so one failure doesn't hide the others.
bool failed = false;

// The file name gets a "dashboard-" prefix, so "libraries" is written as "dashboard-libraries" in
// outputFolder; a failed write is reported on stderr and recorded instead of stopping the run.
void render(QWidget* widget, const QString& name) {
    if (!Screenshots::render(widget, outputFolder, QStringLiteral("dashboard-") + name)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(name));
        failed = true;
    }
}

// Shows the view and sizes it to its whole scroll content once the first load has ended.
void prepare(NativeDashboardView& view) {
    view.resize(1200, 900);
    view.show();
    // Waits up to 20 s for the controller's first backup-event baseline, which marks the end of
    // the first load; on timeout the shot is still taken but the run is marked failed.
    if (!QTest::qWaitFor([&] { return view.controller()->hasInitializedBackupEventSignature(); }, 20000))
        failed = true;
    auto* area = view.findChild<QScrollArea*>(QStringLiteral("dashboardScrollArea"));
    // Gives the scroll content a moment to lay out before its size hint is read.
    QTest::qWait(50);
    // Height becomes the content height or 760, whichever is larger, so the shot shows every card
    // instead of a scrolled part.
    view.resize(1200, qMax(760, area->widget()->sizeHint().height()));
}

// Builds a timestamp `daysAgo` days before today at `hour`:00; for example stamp(0, 8) is today at
// 08:00:00, in the yyyy-MM-dd HH:mm:ss form the configuration entries use.
QString stamp(int daysAgo, int hour) {
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(hour, 0)).toString("yyyy-MM-dd HH:mm:ss");
}

// Writes `size` bytes of 'x' and backdates the file's modification time to 02:00 that day; if the
// file cannot be reopened, the time stays as written.
void writeBackup(const QString& folder, const QString& name, int daysAgo, qint64 size) {
    const QString path = folder + QLatin1Char('/') + name;
    TestFiles::writeFile(path, QByteArray(size, 'x'));
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(2, 0)),
                         QFileDevice::FileModificationTime);
}

// The Remove alert as a keyboard user meets it: focus on Cancel (also its default), then on Remove.
void renderRemoveAlert(NativeProjectLibraryCard* card) {
    card->presentRemoveConfirmation();
    QMessageBox* alert = card->removeConfirmation();
    if (!alert || !QTest::qWaitForWindowExposed(alert)) {
        failed = true;
        return;
    }
    // Making the alert the active window and flagging a keyboard focus change lets the focused
    // button draw its focus indication as it would after Tab.
    QApplication::setActiveWindow(alert);
    alert->setAttribute(Qt::WA_KeyboardFocusChange);
    // Renders the alert twice, once per focused button, as "remove-alert-cancel-focused" and
    // "remove-alert-remove-focused".
    for (const QString& button : {QStringLiteral("cancelButton"), QStringLiteral("confirmRemoveButton")}) {
        alert->findChild<QPushButton*>(button)->setFocus(Qt::TabFocusReason);
        render(alert, QStringLiteral("remove-alert-") + (button == "cancelButton" ? "cancel" : "remove") +
                          QStringLiteral("-focused"));
    }
    // Dismisses the alert with a rejection, so the removal it asks about is never confirmed.
    alert->reject();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Fixed fonts, the Fusion style and the focus style make the renders independent of the
    // machine's desktop theme.
    Fonts::applyToApplication();
    QApplication::setStyle(QStringLiteral("Fusion"));
    ButtonFocusStyle::applyToApplication();
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(outputFolder);

    DashboardFixture fixture;
    // Without a running engine no screenshot would show loaded libraries, so the program gives up
    // at once.
    if (!fixture.startEngine()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    const QString running = fixture.folder("orders");
    const QString failing = fixture.folder("archive");
    const QString healthy = fixture.folder("projects");
    for (const QString& folder : {running, failing, healthy})
        QDir().mkpath(folder);
    // Three backups of the healthy library, today, yesterday and two days ago, each named by its
    // date, give its history three rows of slightly different sizes.
    writeBackup(healthy, "Projects_2024_" + QDate::currentDate().toString("yyyyMMdd") + "_020000.backup", 0,
                48'200'000);
    writeBackup(healthy,
                "Projects_2024_" + QDate::currentDate().addDays(-1).toString("yyyyMMdd") + "_020000.backup",
                1, 47'900'000);
    writeBackup(healthy,
                "Projects_2024_" + QDate::currentDate().addDays(-2).toString("yyyyMMdd") + "_020000.backup",
                2, 47'100'000);
    // The failing library gets one small file so its card also lists something.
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

    {
        // The block scopes this view so it is destroyed before the empty-state view is built over
        // the same store.
        NativeDashboardView view(fixture.engine(), fixture.store(), false, [] {});
        prepare(view);
        // Assigned after the first load so the banner appears in the libraries shot.
        fixture.store()->assignActionMessage(NativeDashboardActionMessage(
            QStringLiteral("Backup started for Orders_Live."), NativeDashboardTone::info));
        // Card 2 is the third library, Projects_2024, the only one with history files; expanding
        // it grows the content, so the height is measured again below.
        if (NativeProjectLibraryCard* card = view.card(2))
            card->history()->setExpanded(true);
        QTest::qWait(50);
        view.resize(1200, qMax(760, view.findChild<QScrollArea*>()->widget()->sizeHint().height()));
        render(&view, QStringLiteral("libraries"));

        view.presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts());
        // The sheet is rendered, then rejected so it is closed before the Remove alert is shown.
        render(view.presentedInfoSheet(), QStringLiteral("info-sheet"));
        view.presentedInfoSheet()->reject();
        renderRemoveAlert(view.card(2));
    }

    // An empty library list and a cleared banner give the empty state.
    DashboardFixture::writeLibraries({});
    fixture.store()->assignActionMessage(std::nullopt);
    NativeDashboardView empty(fixture.engine(), fixture.store(), false, [] {});
    prepare(empty);
    render(&empty, QStringLiteral("empty"));
    return failed ? 1 : 0;
}
