#include "ApplicationMain.h"

#include "AppDelegate.h"
#include "Appearance.h"
#include "ApplicationScreens.h"
#include "FocusRing.h"
#include "Fonts.h"
#include "KolvaneProjectBackupApp.h"
#include "PreferencesView.h"
#include "PythonService.h"
#include "Resources.h"
#include "RootView.h"
#include "SetupDetectionObjCBridge.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QStyleFactory>
#include <cstdio>

int runApplication(int& argc, char** argv, const std::function<void(QMainWindow*)>& windowOpened) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenstead"));
    QApplication::setApplicationName(QStringLiteral("KOLVANE Project Backup"));
    QApplication::setDesktopFileName(QStringLiteral("kolvane-project-backup"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Fonts::applyToApplication();
    Appearance::followDesktopScheme();
    FocusRing::applyToStandardWidgets();
    QApplication::setWindowIcon(QIcon(Resources::folder() + QStringLiteral("/kolvane-project-backup.png")));

    // Classes the setup wizard reaches by name.
    SetupDetectionObjCBridge::registerClass();

    // A second start shows the running copy's window instead of starting an engine of its own.
    SingleInstance instance;
    if (const SingleInstance::Claim claim = instance.claim(); claim != SingleInstance::Claim::running) {
        if (claim == SingleInstance::Claim::unreachable)
            std::fputs("KOLVANE Project Backup is already running but did not answer.\n", stderr);
        return claim == SingleInstance::Claim::handedOver ? 0 : 1;
    }

    KolvaneProjectBackupApp app;
    app.setRootViewFactory([](QWidget* parent) -> QWidget* {
        PythonService& engine = PythonService::shared();
        return new RootView(engine, std::make_unique<ApplicationScreens>(engine), parent);
    });
    app.setPreferencesViewFactory([](QWidget* parent) -> QWidget* { return new PreferencesView(parent); });
    QMainWindow* window = app.openMainWindow();
    instance.setWindow(window);
    app.delegate()->applicationDidFinishLaunching();
    if (windowOpened)
        windowOpened(window);
    return QApplication::exec();
}
