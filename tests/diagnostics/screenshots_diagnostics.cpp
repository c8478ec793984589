// Renders the diagnostics sheet and the Settings window's Diagnostics tab in both schemes.
#include "Appearance.h"
#include "DiagnosticsCheckRow.h"
#include "DiagnosticsFakes.h"
#include "DiagnosticsStore.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "SystemDiagnosticsSheet.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace DiagnosticsFakes;

namespace {

void save(QWidget* widget, const QString& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    if (!widget->grab().save(path))
        qWarning("could not write %s", qPrintable(path));
}

void renderSheet(const QString& folder, const QString& name, const DiagnosticsDetection& detection,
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
    sheet->resize(sheet->width(), sheet->sizeHint().height());
    QTest::qWait(100);
    // Start the list at the first expanded row so both open rows show.
    if (!expanded.isEmpty()) {
        auto* list = sheet->findChild<QScrollArea*>("diagnosticsCheckList");
        list->verticalScrollBar()->setValue(sheet->row(expanded.first())->y());
        QTest::qWait(50);
    }
    save(sheet, folder, name);
    sheet->close();
}

void renderAll(const QString& folder, const QString& scheme, const TestEnvironment& env) {
    const QString configPath = env.sharedDir() + "/kolvane_backup_gui_config.json";
    renderSheet(folder, "diagnostics-sheet-ready-" + scheme, healthy(configPath), {});

    DiagnosticsDetection failing = healthy(configPath);
    failing.report.configuration.libraryCount = 0;
    failing.report.projectLibraries.clear();
    failing.report.writePermission.canWrite = false;
    failing.report.writePermission.message = "Backup folder is not writable.";
    renderSheet(folder, "diagnostics-sheet-attention-" + scheme, failing,
                {DiagnosticsCheckID::projectLibraries, DiagnosticsCheckID::folderAccess});

    PreferencesView preferences(&PythonService::shared());
    preferences.show();
    QTest::qWait(100);
    save(&preferences, folder, "diagnostics-preferences-" + scheme);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    TestEnvironment env;
    Appearance::setOverride(Appearance::Override::Light);
    renderAll(folder, "light", env);
    // The standard widgets follow the palette, the views the scheme: give both the dark look.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(40, 40, 42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(50, 50, 52));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
    Appearance::setOverride(Appearance::Override::Dark);
    renderAll(folder, "dark", env);
    return 0;
}
