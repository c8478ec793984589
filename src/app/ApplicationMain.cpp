#include "ApplicationMain.h"

#include "AppDelegate.h"
#include "ApplicationScreens.h"
#include "KolvaneProjectBackupApp.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "Resources.h"
#include "RootView.h"
#include "SetupDetectionObjCBridge.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QStyleFactory>

int runApplication(int& argc, char** argv, const std::function<void(QMainWindow*)>& windowOpened) {
    // The legacy dashboard's GL context sharing is set up when its web module first loads.
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenstead"));
    QApplication::setApplicationName(QStringLiteral("KOLVANE Project Backup"));
    QApplication::setDesktopFileName(QStringLiteral("kolvane-project-backup"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(Resources::folder() + QStringLiteral("/kolvane-project-backup.png")));

    // Classes the setup wizard reaches by name.
    SetupDetectionObjCBridge::registerClass();

    KolvaneProjectBackupApp app;
    app.setRootViewFactory([](QWidget* parent) -> QWidget* {
        PythonService& engine = PythonService::shared();
        return new RootView(engine, std::make_unique<ApplicationScreens>(engine), parent);
    });
    app.setPreferencesViewFactory([](QWidget* parent) -> QWidget* { return new PreferencesView(parent); });
    QMainWindow* window = app.openMainWindow();
    app.delegate()->applicationDidFinishLaunching();
    if (windowOpened)
        windowOpened(window);
    return QApplication::exec();
}
