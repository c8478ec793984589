#pragma once

#include "EngineState.h"
#include "MainWebViewLoader.h"

#include <QPointer>
#include <QWidget>

class PythonService;
class QLabel;
class QPushButton;
class ReloadableMainWebView;

// The legacy dashboard's content for the engine's state: the web page while it runs, progress
// while it starts, a start button while it is stopped, the error with Retry when it failed.
class EngineContainerView : public QWidget {
    Q_OBJECT
public:
    EngineContainerView(PythonService& pythonService, WebViewFactory makeWebView, QWidget* parent = nullptr);

    EngineState::Kind shownKind() const { return m_shownKind; }
    // Engine waits started by Start Engine and Retry (tests shorten it).
    void setEngineTimeoutSeconds(double seconds) { m_engineTimeoutSeconds = seconds; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stateChanged();
    void rebuild();
    // Reads what can change without a new state: the fallback switch and the error text.
    void refresh();
    QWidget* makeRunning();
    QWidget* makeStarting();
    QWidget* makeStopped();
    QWidget* makeFailed();
    QPushButton* makeOpenInBrowser(QWidget* parent);
    void startEngine();
    void retry();

    PythonService& m_pythonService;
    WebViewFactory m_makeWebView;
    double m_engineTimeoutSeconds = 15.0;
    EngineState::Kind m_shownKind = EngineState::Kind::stopped;
    QPointer<QWidget> m_content;
    QPointer<ReloadableMainWebView> m_webView;
    QList<QPointer<QPushButton>> m_browserButtons;
    QPointer<QLabel> m_errorText;
};
