#include "MainWebViewLoader.h"

#include "SystemLog.h"
#include "Workspace.h"
#include "web/MainWebViewHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>

#ifndef KVB_WEBVIEW_MODULE_DIR
#define KVB_WEBVIEW_MODULE_DIR "../lib/kolvane-project-backup"
#endif

namespace {

bool& loadedFlag() {
    static bool loaded = false;
    return loaded;
}

struct Module {
    MakeMainWebViewFunction make = nullptr;
    QString error;
};

Module& module() {
    static Module loaded = [] {
        Module result;
        // Qt WebEngine publishes pages to assistive technology on Linux only with this set; it
        // must be in place before the engine starts, and even then the page's tree is built
        // only while a screen reader or other client is active.
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        // Kept loaded for the life of the process: its web views may live until the end.
        auto* library = new QLibrary(MainWebViewLoader::modulePath());
        result.make = reinterpret_cast<MakeMainWebViewFunction>(library->resolve(makeMainWebViewSymbol));
        if (!result.make)
            result.error = library->errorString();
        loadedFlag() = result.make != nullptr;
        return result;
    }();
    return loaded;
}

QWidget* unavailable(const QString& reason, QWidget* parent) {
    SystemLog::write(QStringLiteral("[MainWebView] Web view could not be loaded: ") + reason);
    auto* label = new QLabel(QStringLiteral("The web view could not be loaded."), parent);
    label->setObjectName(QStringLiteral("mainWebViewUnavailable"));
    label->setAlignment(Qt::AlignCenter);
    return label;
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

WebViewFactory MainWebViewLoader::factory(int loadLimitMilliseconds) {
    return [loadLimitMilliseconds](const QUrl& url, QWidget* parent) -> QWidget* {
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
    };
}
