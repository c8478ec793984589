#pragma once

#include "MainWebViewHost.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <deque>

class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;

// Keeps the page on the engine's address, logs failed loads and repairs an ended renderer.
class MainWebViewCoordinator : public QWebEnginePage {
    Q_OBJECT
public:
    MainWebViewCoordinator(QWebEngineProfile* profile, const QUrl& engineURL, const MainWebViewHost& host,
                           QObject* parent);

    // Whether the current or a past navigation put a document in place.
    bool hasCommittedPage() const { return m_hasCommittedPage; }

    // A click or key press of the user in the view: the next link the web engine reports as
    // clicked, or window it reports as opened by the user, may leave the view.
    void noteUserInput();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Hands a link to the desktop only when the user just asked for it and it is a web or
    // mail link; anything else is refused and logged.
    void openOutside(const QUrl& url, bool byUser);
    bool takeUserInput();
    void windowRequested(QWebEngineNewWindowRequest& request);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadTimedOut();
    void renderProcessEnded();

    QUrl m_engineURL;
    MainWebViewHost m_host;
    QTimer m_loadLimit;
    std::deque<qint64> m_recentReloads;
    QElapsedTimer m_clock;
    // When the last click or key press not yet answered by a navigation came, or -1.
    qint64 m_userInputAt = -1;
    static constexpr qint64 userInputLifetimeMilliseconds = 1500;
    bool m_hasCommittedPage = false;
    bool m_navigationCommitted = false;
    bool m_stoppedByLimit = false;
};

// The embedded web view of the engine's page.
class MainWebView : public QWebEngineView {
    Q_OBJECT
public:
    MainWebView(const QUrl& url, const MainWebViewHost& host, QWidget* parent = nullptr);

    // Loads the page again when no page was ever committed, as a view update does.
    Q_INVOKABLE void retryFirstLoadIfNeeded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void loadPage();

    QUrl m_url;
    MainWebViewCoordinator* m_coordinator;
};
