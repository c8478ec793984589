#include "MainWebView.h"

#include <QAccessibleWidget>
#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <utility>

namespace {

// One named, persistent profile for the process, so that the page's cookies and storage
// survive a rebuilt view and a restart. Never destroyed: pages may outlive any owner chosen.
QWebEngineProfile* sharedProfile() {
    static QWebEngineProfile* profile = [] {
        auto* made = new QWebEngineProfile(QStringLiteral("kolvane-project-backup"));
        made->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        // Schemes the web engine cannot load (mailto and the like) go to the navigation check
        // too, which alone decides what leaves the view; the engine never opens them itself.
        made->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
        return made;
    }();
    return profile;
}

// Tab passes the page's focus proxy (the widget the page draws in) on its way into the page,
// and assistive technology announces it there. Qt publishes it as a nameless filler; here it is
// the page area of the Legacy Dashboard.
class PageAreaAccessible : public QAccessibleWidget {
public:
    explicit PageAreaAccessible(QWidget* proxy) : QAccessibleWidget(proxy, QAccessible::Document) {}
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QStringLiteral("Legacy Dashboard") : QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* pageAreaInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("QQuickWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* proxy = static_cast<QWidget*>(object);
    return qobject_cast<MainWebView*>(proxy->parentWidget()) ? new PageAreaAccessible(proxy) : nullptr;
}

// The last factory installed is asked first, and Qt installs its own for QQuickWidget when the
// first one is made; by then that widget already has Qt's interface, which is dropped so that
// the next query makes the page area's.
void publishPageArea(QObject* proxy) {
    static const bool installed = [] {
        QAccessible::installFactory(pageAreaInterface);
        return true;
    }();
    Q_UNUSED(installed);
    if (QAccessibleInterface* published = QAccessible::queryAccessibleInterface(proxy);
        published && !dynamic_cast<PageAreaAccessible*>(published))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(published));
}

// A link address for the log: without user name or password, and short.
QString loggedAddress(const QUrl& url) {
    const QString text = url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
}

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
    connect(this, &QWebEnginePage::newWindowRequested, this, &MainWebViewCoordinator::windowRequested);
}

void MainWebViewCoordinator::noteUserInput() {
    m_userInputAt = m_clock.elapsed();
}

bool MainWebViewCoordinator::takeUserInput() {
    // A click that started no navigation must not stay usable: a script could spend it much later.
    const qint64 at = std::exchange(m_userInputAt, -1);
    return at >= 0 && m_clock.elapsed() - at <= userInputLifetimeMilliseconds;
}

void MainWebViewCoordinator::openOutside(const QUrl& url, bool byUser) {
    if (byUser && isOpenableOutside(url) && m_host.openExternally) {
        m_host.openExternally(url);
        return;
    }
    if (m_host.log)
        m_host.log(QStringLiteral("[MainWebView] Link not opened outside the view: ") + loggedAddress(url));
}

bool MainWebViewCoordinator::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // A click or key press of the user answers for the first page navigation after it only,
    // wherever that goes.
    const bool afterUserInput = isMainFrame && takeUserInput();
    if (isEngineAddress(url, m_engineURL))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // The web engine reports a script's move of the page as a clicked link too, so the user's
    // input is what tells them apart.
    if (isMainFrame)
        openOutside(url, type == NavigationTypeLinkClicked && afterUserInput);
    return false;
}

// Windows are never made: the engine's own page loads in this view, and another address goes
// to the desktop as a link would.
void MainWebViewCoordinator::windowRequested(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    const bool afterUserInput = takeUserInput();
    if (isEngineAddress(url, m_engineURL))
        load(url);
    else
        openOutside(url, request.isUserInitiated() && afterUserInput);
}

QWebEnginePage* MainWebViewCoordinator::createWindow(WebWindowType) {
    return nullptr;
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
    // The page's input arrives in a child widget the web engine makes (and may make anew).
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    loadPage();
}

void MainWebView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    if (event->polished() && event->child()->inherits("QQuickWidget"))
        publishPageArea(event->child());
}

bool MainWebView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        m_coordinator->noteUserInput();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            m_coordinator->noteUserInput();
    } else if (event->type() == QEvent::WindowChangeInternal && watched->inherits("QQuickWidget") &&
               QOpenGLContext::globalShareContext()) {
        // The page draws in a QQuickWidget, which makes itself a new scene on a new top-level
        // window (the sheet's window is remade for GL once the page shows) unless the application
        // shares its GL contexts. A page in a remade scene is never told that it has the focus:
        // no focus ring, a grey selection. The loader shares one context with every window, but
        // the flag that says so (AA_ShareOpenGLContexts) can only be set before start-up; the
        // widget keeps its scene here, as the flag would have it do.
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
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
