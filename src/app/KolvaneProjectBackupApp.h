#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppDelegate;
class QAction;
class QMainWindow;
class QWidget;

// The application object: main windows with their menus, the Settings window and the
// application delegate.
class KolvaneProjectBackupApp : public QObject {
    Q_OBJECT
public:
    explicit KolvaneProjectBackupApp(QObject* parent = nullptr);
    ~KolvaneProjectBackupApp() override;

    // Opens one main window; its content comes from the root-view factory.
    QMainWindow* openMainWindow();
    void showSettings();
    QWidget* settingsWindow() const { return m_settingsWindow; }

    using ViewFactory = std::function<QWidget*(QWidget* parent)>;
    // What a main window and the Settings window show.
    void setRootViewFactory(ViewFactory factory) { m_rootViewFactory = std::move(factory); }
    void setPreferencesViewFactory(ViewFactory factory) { m_preferencesViewFactory = std::move(factory); }

    AppDelegate* delegate() const { return m_delegate; }

signals:
    // The application quits then (connected to QCoreApplication::quit).
    void lastMainWindowClosed();

private:
    void addMenus(QMainWindow* window);
    void mainWindowClosed();

    AppDelegate* m_delegate;
    QPointer<QWidget> m_settingsWindow;
    ViewFactory m_rootViewFactory;
    ViewFactory m_preferencesViewFactory;
    int m_openMainWindows = 0;
};
