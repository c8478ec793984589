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
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

namespace {

// Runs `work` once `watched` has been painted for the first time, behind that paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> work) : QObject(watched), m_work(std::move(work)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(m_work));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

void afterFirstPaint(QWidget* watched, std::function<void()> work) {
    new AfterFirstPaint(watched, std::move(work));
}

} // namespace

int runApplication(int& argc, char** argv, const std::function<void(QMainWindow*)>& windowOpened) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenstead"));
    QApplication::setApplicationName(QStringLiteral("KOLVANE Project Backup"));
    QApplication::setDesktopFileName(QStringLiteral("kolvane-project-backup"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Fonts::applyToApplication();
    Appearance::followDesktopScheme();
    FocusRing::applyToStandardWidgets();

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
    // The icon is only the window manager's: reading it (and looking through the image plugins
    // for it) waits until the first frame is out.
    afterFirstPaint(window->centralWidget(), [] {
        QApplication::setWindowIcon(QIcon(Resources::folder() + QStringLiteral("/kolvane-project-backup.png")));
    });
    app.delegate()->applicationDidFinishLaunching();
    if (windowOpened)
        windowOpened(window);
    return QApplication::exec();
}
