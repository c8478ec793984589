#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QLocalServer;
class QWidget;

// One running copy per user. The first start holds a lock in the user's runtime folder and
// listens on a local socket beside it; a later start asks that copy to bring its window to the
// front and ends, so that two copies never share (or fight over) one engine.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process is the running copy.
        running,
        // Another copy runs and was asked to show its window.
        handedOver,
        // Another copy holds the lock but did not answer in time.
        unreachable,
    };

    explicit SingleInstance(const QString& folder = defaultFolder(),
                            std::chrono::milliseconds handOverWait = std::chrono::seconds(5),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // The window a later start brings to the front.
    void setWindow(QWidget* window) { m_window = window; }

    static QString defaultFolder();
    static void bringToFront(QWidget* window);

signals:
    void activationRequested();

private:
    bool askRunningCopy() const;
    void listen();

    const QString m_folder;
    const std::chrono::milliseconds m_handOverWait;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
};
