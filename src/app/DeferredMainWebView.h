#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QProgressBar;

// Stands in for the first web view of the process: shows a busy indicator at once and makes the
// real view only after it has been painted, so that loading the web module and starting its
// engine never hold up the frame that answers the click. Passes the view's title and first-load
// retry on.
class DeferredMainWebView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    using MakeView = std::function<QWidget*(QWidget* parent)>;

    // `load` runs on a worker, `make` on the main thread afterwards.
    DeferredMainWebView(std::function<void()> load, MakeView make, QWidget* parent = nullptr);

    // The real view once it is made.
    QWidget* webView() const { return m_webView; }
    QString title() const;

public slots:
    void retryFirstLoadIfNeeded();

signals:
    void titleChanged(const QString& title);
    void webViewMade();

protected:
    bool event(QEvent* event) override;

private:
    QCoro::Task<> makeView();

    std::function<void()> m_load;
    MakeView m_make;
    QPointer<QProgressBar> m_progress;
    QPointer<QWidget> m_webView;
    bool m_started = false;
};
