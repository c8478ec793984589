#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// Makes the embedded web view for an address. The real one comes from the web view module;
// tests give stand-ins.
using WebViewFactory = std::function<QWidget*(const QUrl& url, QWidget* parent)>;

class MainWebViewLoader {
public:
    // The module's web view; when the module cannot be loaded, a label that says so (and the
    // reason is logged). The first call gives a DeferredMainWebView that loads the module.
    static WebViewFactory factory(int loadLimitMilliseconds = 60000);
    // Where the module is looked for.
    static QString modulePath();
    // Whether the module (and so Qt WebEngine) has been loaded into this process.
    static bool isLoaded();
    // Sets what the web engine reads from the environment when it starts. Call from main()
    // before any thread exists: setting a variable is not safe while another thread reads one.
    static void prepareEnvironment();
};
