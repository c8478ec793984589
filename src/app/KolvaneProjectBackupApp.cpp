/*
 * Owns the application's windows: main windows made on demand from the root-view factory and
 * counted until the last one closes, one lazily made Settings window, and the menus each main
 * window gets. Menu commands either act directly or post notifications through the default
 * NotificationCenter for other code to handle. The showPreferencesWindow action stays installed
 * for the object's lifetime.
 */
#include "KolvaneProjectBackupApp.h"

#include "AboutWindowController.h"
#include "AppDelegate.h"
#include "ApplicationActions.h"
#include "NotificationCenter.h"
#include "SharedNames.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QAction* addCommand(QMenu* menu, const QString& title, const QString& help, const QList<QKeySequence>& keys,
                    const QString& objectName) {
    QAction* action = menu->addAction(title);
    action->setObjectName(objectName);
    action->setShortcuts(keys);
    // Application context lets the shortcut fire while any window of the application is active,
    // not only the window whose menu holds it.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (!help.isEmpty()) {
        action->setToolTip(help);
        action->setStatusTip(help);
    }
    return action;
}

} // namespace

KolvaneProjectBackupApp::KolvaneProjectBackupApp(QObject* parent)
    : QObject(parent), m_delegate(new AppDelegate(this)) {
    // Only main windows keep the application alive; About and Settings do not.
    QApplication::setQuitOnLastWindowClosed(false);
    // The delegate hears of termination through aboutToQuit, whichever path started the quit.
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate, &AppDelegate::applicationWillTerminate);
    // Queued, so quit runs only after the closing window's destroyed handling has returned.
    connect(this, &KolvaneProjectBackupApp::lastMainWindowClosed, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    ApplicationActions::install(ApplicationActionName::showPreferencesWindow, [this] { showSettings(); });
}

KolvaneProjectBackupApp::~KolvaneProjectBackupApp() {
    // Installing an empty function removes the action, so nothing calls showSettings, whose lambda
    // captured this, on a destroyed object.
    ApplicationActions::install(ApplicationActionName::showPreferencesWindow, {});
    // The Settings window has no parent, so it is deleted here; the QPointer is null if the window
    // is already gone, and deleting null does nothing.
    delete m_settingsWindow;
}

QMainWindow* KolvaneProjectBackupApp::openMainWindow() {
    auto* window = new QMainWindow();
    window->setObjectName(QStringLiteral("mainWindow"));
    // Closing destroys the window, which emits destroyed and so drives the count kept in
    // mainWindowClosed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("KOLVANE Project Backup"));
    window->setMinimumSize(1100, 760);
    // Without a root-view factory, the window shows an empty widget.
    QWidget* content = m_rootViewFactory ? m_rootViewFactory(window) : new QWidget(window);
    window->setCentralWidget(content);
    addMenus(window);
    ++m_openMainWindows;
    connect(window, &QObject::destroyed, this, &KolvaneProjectBackupApp::mainWindowClosed);
    window->show();
    return window;
}

void KolvaneProjectBackupApp::mainWindowClosed() {
    // For example, two open windows count 2; closing one leaves 1, and closing the other reaches 0
    // and emits lastMainWindowClosed.
    if (--m_openMainWindows == 0)
        emit lastMainWindowClosed();
}

void KolvaneProjectBackupApp::addMenus(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* quit =
        addCommand(file, QStringLiteral("Quit"), {}, {QKeySequence::Quit}, QStringLiteral("quitAction"));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction* settings =
        addCommand(edit, QStringLiteral("Settings…"), {}, {QKeySequence(QStringLiteral("Ctrl+,"))},
                   QStringLiteral("settingsAction"));
    connect(settings, &QAction::triggered, this, &KolvaneProjectBackupApp::showSettings);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Needed so the help texts given to addCommand show as tool tips in the menu.
    view->setToolTipsVisible(true);
    // Ctrl+Alt+L locks the screen on most Linux desktops, so Ctrl+Shift+L works as well.
    QAction* legacy = addCommand(
        view, QStringLiteral("Open Legacy Dashboard"), QStringLiteral("Open the Legacy Dashboard fallback."),
        {QKeySequence(QStringLiteral("Ctrl+Alt+L")), QKeySequence(QStringLiteral("Ctrl+Shift+L"))},
        QStringLiteral("openLegacyDashboardAction"));
    connect(legacy, &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(NotificationName::openLegacyDashboard); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setToolTipsVisible(true);
    QAction* diagnostics = addCommand(
        help, QStringLiteral("Run Diagnostics\u2026"), QStringLiteral("Run native system diagnostics."),
        {QKeySequence(QStringLiteral("Ctrl+Shift+D"))}, QStringLiteral("runDiagnosticsAction"));
    connect(diagnostics, &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(NotificationName::runSystemDiagnostics); });
    help->addSeparator();
    QAction* about = addCommand(help, QStringLiteral("About KOLVANE Project Backup"), {}, {},
                                QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, [] { AboutWindowController::shared().show(); });
}

void KolvaneProjectBackupApp::showSettings() {
    if (!m_settingsWindow) {
        // Made once with no parent; later calls reuse it unless it has been deleted, which the
        // QPointer reports as null.
        QWidget* window = m_preferencesViewFactory ? m_preferencesViewFactory(nullptr) : new QWidget();
        window->setObjectName(QStringLiteral("settingsWindow"));
        window->setWindowTitle(QStringLiteral("Settings"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->setFixedSize(520, 320);
        // Closes from the keyboard like any other window of the application.
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W"))}) {
            auto* shortcut = new QShortcut(key, window);
            // Window context limits these keys to the Settings window, so Escape in a main window
            // does not close it.
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, window, &QWidget::close);
        }
        m_settingsWindow = window;
    }
    // Show, raise and activate bring an already open window to the front, as well as a new one.
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}
