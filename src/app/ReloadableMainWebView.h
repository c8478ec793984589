#pragma once

#include "MainWebViewLoader.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

// Shows the web view of an address and builds it anew (new view, new first load) on every
// "reloadMainWebView" notification.
class ReloadableMainWebView : public QWidget {
    Q_OBJECT
public:
    ReloadableMainWebView(const QUrl& url, WebViewFactory makeWebView, QWidget* parent = nullptr);

    QUuid reloadID() const { return m_reloadID; }
    QWidget* webView() const { return m_webView; }
    // Passes a view update on: a first load that never committed is tried again.
    void updateView();

private:
    void rebuild();

    QUrl m_url;
    WebViewFactory m_makeWebView;
    QUuid m_reloadID;
    QPointer<QWidget> m_webView;
};
