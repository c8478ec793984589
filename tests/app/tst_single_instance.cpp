#include "SingleInstance.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void laterStartsHandOverToTheRunningCopy() {
        QTemporaryDir folder;
        QWidget window;
        window.showMinimized();
        auto first = std::make_unique<SingleInstance>(folder.path());
        QCOMPARE(first->claim(), SingleInstance::Claim::running);
        first->setWindow(&window);
        QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

        for (int start = 0; start < 2; ++start) {
            SingleInstance later(folder.path());
            QCOMPARE(later.claim(), SingleInstance::Claim::handedOver);
        }
        QTRY_COMPARE(asked.count(), 2);
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));

        // Once the running copy ends, the next start runs, whatever socket file it left.
        first.reset();
        SingleInstance next(folder.path());
        QCOMPARE(next.claim(), SingleInstance::Claim::running);
    }

    void socketLeftByACrashedCopyIsReplaced() {
        QTemporaryDir folder;
        // A crash leaves the socket file behind with no one listening on it.
        const QByteArray socketPath = QFile::encodeName(folder.path() + "/kolvane-project-backup.socket");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        ::close(fd);
        QVERIFY(QFile::exists(folder.path() + "/kolvane-project-backup.socket"));

        SingleInstance running(folder.path());
        QCOMPARE(running.claim(), SingleInstance::Claim::running);
        SingleInstance later(folder.path());
        QCOMPARE(later.claim(), SingleInstance::Claim::handedOver);
    }

    // A copy that holds the lock but never listens (hung at start) does not make a later start
    // wait for ever, nor run beside it.
    void silentRunningCopyIsReportedUnreachable() {
        QTemporaryDir folder;
        const int fd = ::open(QFile::encodeName(folder.path() + "/kolvane-project-backup.lock").constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
        SingleInstance later(folder.path(), 300ms);
        QCOMPARE(later.claim(), SingleInstance::Claim::unreachable);
        ::close(fd);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
