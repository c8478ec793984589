#include "MainWebViewLoader.h"

#include "DeferredMainWebView.h"
#include "SystemLog.h"
#include "Workspace.h"
#include "web/MainWebViewHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>

#include <atomic>
#include <mutex>

// Exported by Qt GUI but declared only in its private headers; Qt WebEngine's own start-up sets
// its shared context the same way.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

#ifndef KVB_WEBVIEW_MODULE_DIR
#define KVB_WEBVIEW_MODULE_DIR "../lib/kolvane-project-backup"
#endif

namespace {

std::atomic<bool>& loadedFlag() {
    static std::atomic<bool> loaded = false;
    return loaded;
}

// Set once the module has been looked for, whether or not it loaded.
std::atomic<bool>& triedFlag() {
    static std::atomic<bool> tried = false;
    return tried;
}

struct Module {
    MakeMainWebViewFunction make = nullptr;
    QString error;
};

Module& module() {
    static Module loaded = [] {
        Module result;
        // Kept loaded for the life of the process: its web views may live until the end.
        auto* library = new QLibrary(MainWebViewLoader::modulePath());
        result.make = reinterpret_cast<MakeMainWebViewFunction>(library->resolve(makeMainWebViewSymbol));
        if (!result.make)
            result.error = library->errorString();
        loadedFlag() = result.make != nullptr;
        triedFlag() = true;
        return result;
    }();
    return loaded;
}

// Qt WebEngine draws through a GL context shared with the whole application. It is made just
// before the module loads rather than at start: it brings in the GL stack, which most starts
// never need. Where the platform allows GL on other threads it is made on the loading worker
// and handed to the main thread (it is never made current, only shared from).
void shareGraphicsContexts() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QOpenGLContext::globalShareContext())
            return;
        // Never deleted: web views use it until the process ends.
        auto* context = new QOpenGLContext;
        context->create();
        context->moveToThread(QCoreApplication::instance()->thread());
        qt_gl_set_global_share_context(context);
    });
}

// Runs on a worker: nothing here touches widgets. Asking whether GL may be used off the main
// thread already loads the platform's GL integration, so that is asked here too. Where it may
// not, the main thread makes the context and loads the module when it makes the view.
void loadModule() {
    if (!QOpenGLContext::supportsThreadedOpenGL())
        return;
    shareGraphicsContexts();
    module();
}

QWidget* unavailable(const QString& reason, QWidget* parent) {
    SystemLog::write(QStringLiteral("[MainWebView] Web view could not be loaded: ") + reason);
    auto* label = new QLabel(QStringLiteral("The web view could not be loaded."), parent);
    label->setObjectName(QStringLiteral("mainWebViewUnavailable"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* makeWebView(const QUrl& url, int loadLimitMilliseconds, QWidget* parent) {
    shareGraphicsContexts();
    const Module& loaded = module();
    if (!loaded.make)
        return unavailable(loaded.error, parent);
    MainWebViewHost host;
    host.loadLimitMilliseconds = loadLimitMilliseconds;
    host.log = [](const QString& line) {
        SystemLog::write(line);
    };
    host.openExternally = [](const QUrl& address) {
        Workspace::openUrl(address);
    };
    return loaded.make(url, host, parent);
}

} // namespace

QString MainWebViewLoader::modulePath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" KVB_WEBVIEW_MODULE_DIR) +
                           QStringLiteral("/kvb_mainwebview.so"));
}

bool MainWebViewLoader::isLoaded() {
    return loadedFlag();
}

void MainWebViewLoader::prepareEnvironment() {
    // Qt WebEngine publishes pages to assistive technology on Linux only with this set, and even
    // then builds the page's tree only while a screen reader or other client is active.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

WebViewFactory MainWebViewLoader::factory(int loadLimitMilliseconds) {
    return [loadLimitMilliseconds](const QUrl& url, QWidget* parent) -> QWidget* {
        if (triedFlag())
            return makeWebView(url, loadLimitMilliseconds, parent);
        // The first view loads the module on a worker, after its busy indicator is on screen.
        return new DeferredMainWebView(
            loadModule,
            [url, loadLimitMilliseconds](QWidget* host) { return makeWebView(url, loadLimitMilliseconds, host); },
            parent);
    };
}
