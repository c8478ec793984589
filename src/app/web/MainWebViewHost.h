#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What the web view module needs from the application. The module is loaded at run time and
// links none of the application's static libraries, so it reaches their services through
// these callbacks instead of its own copies.
struct MainWebViewHost {
    std::function<void(const QString&)> log;
    // Opens an address in the default browser.
    std::function<void(const QUrl&)> openExternally;
    // Longest a load may take before it is stopped and reported.
    int loadLimitMilliseconds = 60000;
    // Renderer ends that are repaired by a reload within one minute; later ones are only logged.
    int reloadsPerMinute = 3;
};

// The engine's own address: same scheme, host and port as the page the view was made for.
// Everything else stays out of the view.
inline bool isEngineAddress(const QUrl& url, const QUrl& engineURL) {
    return url.scheme() == engineURL.scheme() && url.host() == engineURL.host() &&
           url.port(engineURL.scheme() == QLatin1String("https") ? 443 : 80) ==
               engineURL.port(engineURL.scheme() == QLatin1String("https") ? 443 : 80);
}

// The only links that may leave the view for the desktop: web pages and mail. Any other
// scheme (smb, steam, file, a custom one) would start some other program.
inline bool isOpenableOutside(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

// The one entry point of the module.
using MakeMainWebViewFunction = QWidget* (*)(const QUrl& url, const MainWebViewHost& host, QWidget* parent);
inline constexpr const char* makeMainWebViewSymbol = "kvbMakeMainWebView";
