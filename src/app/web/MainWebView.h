#pragma once

#include "MainWebViewHost.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <deque>

class QWebEngineLoadingInfo;

// Keeps the page on the engine's address, logs failed loads and repairs an ended renderer.
class MainWebViewCoordinator : public QWebEnginePage {
    Q_OBJECT
public:
    MainWebViewCoordinator(QWebEngineProfile* profile, const QUrl& engineURL, const MainWebViewHost& host,
                           QObject* parent);

    // Whether the current or a past navigation put a document in place.
    bool hasCommittedPage() const { return m_hasCommittedPage; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadTimedOut();
    void renderProcessEnded();

    QUrl m_engineURL;
    MainWebViewHost m_host;
    QTimer m_loadLimit;
    std::deque<qint64> m_recentReloads;
    QElapsedTimer m_clock;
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

private:
    void loadPage();

    QUrl m_url;
    MainWebViewCoordinator* m_coordinator;
};
