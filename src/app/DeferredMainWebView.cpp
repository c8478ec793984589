/*
 * Shows a busy progress bar and waits for its first paint. Only then does it run the load function
 * on a worker through BackgroundWork. Back on the main thread, it swaps the bar for the view made
 * by the factory. The title and the first-load retry reach that view only through Qt's meta-object
 * lookup, so the factory may return any QWidget.
 */
#include "DeferredMainWebView.h"

#include "BackgroundWork.h"

#include <QEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

DeferredMainWebView::DeferredMainWebView(std::function<void()> load, MakeView make, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_make(std::move(make)) {
    setObjectName(QStringLiteral("deferredMainWebView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("mainWebViewLoading"));
    // A 0..0 range turns the bar into a busy indicator with no value.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_progress->setAccessibleName(QStringLiteral("Local GUI"));
    layout->addWidget(m_progress, 0, Qt::AlignCenter);
}

QString DeferredMainWebView::title() const {
    // Empty until the view is made; read through the property system because the view's type is
    // not known here.
    return m_webView ? m_webView->property("title").toString() : QString();
}

void DeferredMainWebView::retryFirstLoadIfNeeded() {
    if (m_webView && m_webView->metaObject()->indexOfMethod("retryFirstLoadIfNeeded()") >= 0)
        QMetaObject::invokeMethod(m_webView, "retryFirstLoadIfNeeded");
}

bool DeferredMainWebView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Queued behind the paint, so the busy indicator is on screen before the slow part starts.
    if (event->type() == QEvent::Paint && !m_started) {
        m_started = true;
        // m_started makes this fire on the first paint only; later repaints pass straight through.
        QTimer::singleShot(0, this, [this] { makeView(); });
    }
    return handled;
}

QCoro::Task<> DeferredMainWebView::makeView() {
    // The widget can be deleted while the worker runs; this guard stops the rest of the coroutine
    // from touching it.
    QPointer<DeferredMainWebView> self(this);
    co_await BackgroundWork::run(m_load);
    if (!self)
        co_return;
    m_webView = m_make(this);
    delete m_progress;
    layout()->addWidget(m_webView);
    // A view without this signal, such as a plain label, is simply left unconnected.
    if (m_webView->metaObject()->indexOfSignal("titleChanged(QString)") >= 0)
        connect(m_webView, SIGNAL(titleChanged(QString)), this, SIGNAL(titleChanged(QString)));
    emit webViewMade();
}
