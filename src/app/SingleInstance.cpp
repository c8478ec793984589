#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString baseName = QStringLiteral("kolvane-project-backup");

} // namespace

SingleInstance::SingleInstance(const QString& folder, std::chrono::milliseconds handOverWait, QObject* parent)
    : QObject(parent), m_folder(folder), m_handOverWait(handOverWait) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
    // The lock goes with the descriptor; the kernel drops it as well when this process dies.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lockFd >= 0)
        return Claim::running;
    QDir().mkpath(m_folder);
    const QByteArray lockPath =
        QFile::encodeName(m_folder + QLatin1Char('/') + baseName + QStringLiteral(".lock"));
    // Close-on-exec, so that the engine child never inherits the lock and outlives us holding it.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Claim::running; // no usable runtime folder: run unguarded rather than not at all
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return Claim::running;
        return askRunningCopy() ? Claim::handedOver : Claim::unreachable;
    }
    m_lockFd = fd;
    listen();
    return Claim::running;
}

void SingleInstance::listen() {
    const QString socketPath = m_folder + QLatin1Char('/') + baseName + QStringLiteral(".socket");
    // A socket file left by a copy that crashed: we hold the lock, so no one listens on it.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            bringToFront(m_window);
            emit activationRequested();
        }
    });
    m_server->listen(socketPath);
}

bool SingleInstance::askRunningCopy() const {
    const QString socketPath = m_folder + QLatin1Char('/') + baseName + QStringLiteral(".socket");
    // The running copy may hold the lock a moment before it listens. This start has no window
    // and no event loop yet, so waiting here freezes nothing.
    const QDeadlineTimer deadline(m_handOverWait);
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::bringToFront(QWidget* window) {
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
