#include "MainWebView.h"

#include <QCoreApplication>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// One named, persistent profile for the process, so that the page's cookies and storage
// survive a rebuilt view and a restart. Never destroyed: pages may outlive any owner chosen.
QWebEngineProfile* sharedProfile() {
    static QWebEngineProfile* profile = [] {
        auto* made = new QWebEngineProfile(QStringLiteral("kolvane-project-backup"));
        made->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        return made;
    }();
    return profile;
}

// A page for a window a script opens: its first address goes to the default browser, or into
// the main view when it is the engine's own.
class WindowRequestPage : public QWebEnginePage {
public:
    WindowRequestPage(QWebEnginePage* opener, const QUrl& engineURL, const MainWebViewHost& host)
        : QWebEnginePage(sharedProfile(), opener), m_opener(opener), m_engineURL(engineURL), m_host(host) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame)
            return false;
        if (isEngineAddress(url, m_engineURL))
            m_opener->load(url);
        else if (m_host.openExternally)
            m_host.openExternally(url);
        deleteLater();
        return false;
    }

private:
    QWebEnginePage* m_opener;
    QUrl m_engineURL;
    MainWebViewHost m_host;
};

} // namespace

MainWebViewCoordinator::MainWebViewCoordinator(QWebEngineProfile* profile, const QUrl& engineURL,
                                               const MainWebViewHost& host, QObject* parent)
    : QWebEnginePage(profile, parent), m_engineURL(engineURL), m_host(host) {
    m_clock.start();
    m_loadLimit.setSingleShot(true);
    m_loadLimit.setInterval(m_host.loadLimitMilliseconds);
    connect(&m_loadLimit, &QTimer::timeout, this, &MainWebViewCoordinator::loadTimedOut);
    connect(this, &QWebEnginePage::loadingChanged, this, &MainWebViewCoordinator::loadingChanged);
    // A document in place shows itself by its title (the address when it has none).
    connect(this, &QWebEnginePage::titleChanged, this, [this] {
        if (m_loadLimit.isActive())
            m_navigationCommitted = true;
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            &MainWebViewCoordinator::renderProcessEnded);
}

bool MainWebViewCoordinator::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isEngineAddress(url, m_engineURL))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (isMainFrame && m_host.openExternally)
        m_host.openExternally(url);
    return false;
}

QWebEnginePage* MainWebViewCoordinator::createWindow(WebWindowType) {
    return new WindowRequestPage(this, m_engineURL, m_host);
}

void MainWebViewCoordinator::loadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_navigationCommitted = false;
        m_stoppedByLimit = false;
        m_loadLimit.start();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_loadLimit.stop();
        m_hasCommittedPage = true;
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    m_loadLimit.stop();
    // A status answer from the server committed; an error page put in place of a page that
    // never arrived did not.
    const bool committed = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
                           (!info.isErrorPage() && m_navigationCommitted);
    if (committed)
        m_hasCommittedPage = true;
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && !m_stoppedByLimit)
        return;
    const QString description =
        m_stoppedByLimit ? QStringLiteral("The request timed out.") : info.errorString();
    if (m_host.log)
        m_host.log((committed ? QStringLiteral("[MainWebView] Navigation failed: ")
                              : QStringLiteral("[MainWebView] Provisional navigation failed: ")) +
                   description);
}

void MainWebViewCoordinator::loadTimedOut() {
    m_stoppedByLimit = true;
    triggerAction(QWebEnginePage::Stop);
}

void MainWebViewCoordinator::renderProcessEnded() {
    const qint64 now = m_clock.elapsed();
    while (!m_recentReloads.empty() && now - m_recentReloads.front() >= 60000)
        m_recentReloads.pop_front();
    // A page that brings its renderer down every time must not reload in a tight loop.
    if (int(m_recentReloads.size()) >= m_host.reloadsPerMinute) {
        if (m_host.log)
            m_host.log(QStringLiteral("[MainWebView] Web content process terminated again; not reloading."));
        return;
    }
    m_recentReloads.push_back(now);
    if (m_host.log)
        m_host.log(QStringLiteral("[MainWebView] Web content process terminated. Reloading."));
    triggerAction(QWebEnginePage::Reload);
}

MainWebView::MainWebView(const QUrl& url, const MainWebViewHost& host, QWidget* parent)
    : QWebEngineView(parent), m_url(url),
      m_coordinator(new MainWebViewCoordinator(sharedProfile(), url, host, this)) {
    setObjectName(QStringLiteral("mainWebView"));
    setAccessibleName(QStringLiteral("Local GUI"));
    setPage(m_coordinator);
    loadPage();
}

void MainWebView::retryFirstLoadIfNeeded() {
    if (!m_coordinator->hasCommittedPage())
        loadPage();
}

void MainWebView::loadPage() {
    m_coordinator->load(m_url);
}

extern "C" Q_DECL_EXPORT QWidget* kvbMakeMainWebView(const QUrl& url, const MainWebViewHost& host,
                                                     QWidget* parent) {
    return new MainWebView(url, host, parent);
}
