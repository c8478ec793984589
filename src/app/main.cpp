#include "AppDelegate.h"
#include "KolvaneProjectBackupApp.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include "PreferencesView.h"
#include "Resources.h"
#include "SetupDetectionObjCBridge.h"

int main(int argc, char** argv) {
    // The legacy dashboard's web engine is loaded after the application starts and must share
    // its GL contexts, which can only be asked for before.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenstead"));
    QApplication::setApplicationName(QStringLiteral("KOLVANE Project Backup"));
    QApplication::setDesktopFileName(QStringLiteral("kolvane-project-backup"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(Resources::folder() + QStringLiteral("/kolvane-project-backup.png")));

    // Classes the setup wizard reaches by name.
    SetupDetectionObjCBridge::registerClass();

    KolvaneProjectBackupApp app;
    app.setPreferencesViewFactory([](QWidget* parent) -> QWidget* { return new PreferencesView(parent); });
    app.openMainWindow();
    app.delegate()->applicationDidFinishLaunching();
    return QApplication::exec();
}
