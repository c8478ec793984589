/*
 * Holds one widget from the factory in a margin-free layout and replaces it on each reload
 * notification. Every rebuild also takes a new reload ID, so two builds can be told apart.
 */
#include "ReloadableMainWebView.h"

#include "NotificationCenter.h"
#include "SharedNames.h"

#include <QVBoxLayout>

ReloadableMainWebView::ReloadableMainWebView(const QUrl& url, WebViewFactory makeWebView, QWidget* parent)
    : QWidget(parent), m_url(url), m_makeWebView(std::move(makeWebView)) {
    setObjectName(QStringLiteral("reloadableMainWebView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            [this](const QString& name) {
                if (name == NotificationName::reloadMainWebView)
                    rebuild();
            });
}

void ReloadableMainWebView::updateView() {
    if (m_webView && m_webView->metaObject()->indexOfMethod("retryFirstLoadIfNeeded()") >= 0)
        QMetaObject::invokeMethod(m_webView, "retryFirstLoadIfNeeded");
}

void ReloadableMainWebView::rebuild() {
    m_reloadID = QUuid::createUuid();
    delete m_webView;
    m_webView = m_makeWebView(m_url, this);
    layout()->addWidget(m_webView);
}
