#pragma once

#include "RootViewModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class PythonService;
class RootViewServices;

// The content of every main window: exactly one of the transition screen, the setup wizard and
// the dashboard, and the Legacy Dashboard and diagnostics sheets over them. Switching screens
// destroys the old one, so a hidden dashboard keeps no timer and answers no notification.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(PythonService& pythonService, RootViewServices& services, QWidget* parent = nullptr);
    // Keeps the services for the life of the view.
    RootView(PythonService& pythonService, std::unique_ptr<RootViewServices> services,
             QWidget* parent = nullptr);
    ~RootView() override;

    RootViewModel& model() { return m_model; }
    RootViewModel::Screen shownScreen() const { return m_shownScreen; }
    QWidget* screenWidget() const { return m_screen; }
    QDialog* legacyDashboardSheet() const { return m_legacySheet; }
    QDialog* diagnosticsSheet() const { return m_diagnosticsSheet; }

    // The transition screen's fade-out (1 s; tests shorten it).
    void setFadeMilliseconds(int ms) { m_fadeMs = ms; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void syncScreen();
    void syncSheets();
    QWidget* makeScreen(RootViewModel::Screen screen);
    void fadeOut(QWidget* transitionScreen);
    QDialog* present(QDialog* sheet, std::function<void()> dismissed);
    void notificationPosted(const QString& name);

    std::unique_ptr<RootViewServices> m_ownedServices;
    RootViewServices& m_services;
    RootViewModel m_model;
    RootViewModel::Screen m_shownScreen;
    bool m_shownDeveloperMode = false;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_fadingScreen;
    QPointer<QDialog> m_legacySheet;
    QPointer<QDialog> m_diagnosticsSheet;
    int m_fadeMs = 1000;
    bool m_hasAppeared = false;
};
