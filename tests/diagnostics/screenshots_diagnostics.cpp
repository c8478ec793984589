// Renders the diagnostics sheet and the Settings window's Diagnostics tab in both schemes.
#include "DiagnosticsCheckRow.h"
#include "DiagnosticsFakes.h"
#include "DiagnosticsStore.h"
#include "Fonts.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "Screenshots.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace DiagnosticsFakes;

namespace {

// Shows a sheet with a running fake engine and a fixed detection, and waits up to 10 s for the run
// to end. It then opens the given rows and writes the screenshot, returning whether the image was
// written.
bool renderSheet(const QString& folder, const QString& name, const DiagnosticsDetection& detection,
                 const QList<DiagnosticsCheckID>& expanded) {
    auto* sheet = new SystemDiagnosticsSheet(FakeEngineHost::running());
    sheet->store()->setTiming({0, 8.0});
    sheet->store()->setDetectionRunner(answering(detection));
    sheet->setWindowModality(Qt::NonModal);
    sheet->show();
    QElapsedTimer waited;
    waited.start();
    while (sheet->store()->isRunning() && waited.elapsed() < 10000)
        QTest::qWait(20);
    for (const DiagnosticsCheckID id : expanded)
        sheet->row(id)->setExpanded(true);
    // Gives the opened rows time to lay out before their positions are read.
    QTest::qWait(100);
    // Start the list at the first open row so that both open rows show.
    if (!expanded.isEmpty()) {
        auto* list = sheet->findChild<QScrollArea*>("diagnosticsCheckList");
        list->verticalScrollBar()->setValue(sheet->row(expanded.first())->y());
    }
    const bool written = Screenshots::render(sheet, folder, name);
    sheet->close();
    return written;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Fonts::applyToApplication();
    // The output folder is the first argument, or else the current folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    TestEnvironment env;
    const QString configPath = env.sharedDir() + "/kolvane_backup_gui_config.json";

    bool written = renderSheet(folder, "diagnostics-sheet-ready", healthy(configPath), {});

    // With the libraries cleared and the folder not writable, the library and folder-access checks
    // need attention, and those two rows are opened.
    DiagnosticsDetection failing = healthy(configPath);
    failing.report.configuration.libraryCount = 0;
    failing.report.projectLibraries.clear();
    failing.report.writePermission.canWrite = false;
    failing.report.writePermission.message = "Backup folder is not writable.";
    // The render call comes before && written so that it still runs when an earlier image failed.
    written = renderSheet(folder, "diagnostics-sheet-attention", failing,
                          {DiagnosticsCheckID::projectLibraries, DiagnosticsCheckID::folderAccess}) &&
              written;

    PreferencesView preferences(&PythonService::shared());
    written = Screenshots::render(&preferences, folder, "diagnostics-preferences") && written;
    // Exits with 1 when any image was not written.
    return written ? 0 : 1;
}
