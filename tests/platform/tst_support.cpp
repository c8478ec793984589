// The fixtures other tests stand on: the PostgreSQL cluster and the unprivileged runner.
#include "PgCluster.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

class SupportTest : public QObject {
    Q_OBJECT

private slots:
    // One database name contains a space, so the cluster and `psql` must pass names through
    // intact.
    void clusterAcceptsItsPasswordOnly() {
        PgCluster cluster({"alpha_library", "beta library"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorText()));
        QString output;
        QVERIFY2(cluster.psql("alpha_library", "SELECT current_database()", &output), qPrintable(output));
        QCOMPARE(output.trimmed(), QString("alpha_library"));
        QVERIFY(cluster.psql("beta library", "SELECT 1", &output));

        // The wrong password must be refused, with the server's authentication error in the
        // output.
        QVERIFY(!cluster.psql("postgres", "SELECT 1", &output, "wrong-password"));
        QVERIFY2(output.contains("password authentication failed"), qPrintable(output));
    }

    // Switching users requires root, so the test is skipped otherwise.
    void uncheckedFolderIsReadOnlyForUnprivilegedUser() {
        if (!Unprivileged::isRoot())
            QSKIP("needs root to switch users");
        TestEnvironment env;
        const QString folder = env.root() + "/read-only";
        QVERIFY(QDir().mkpath(folder));
        Unprivileged::openPathForOthers(folder);
        // Owner gets full access and others only read and enter, so a non-owner cannot create the
        // probe file.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
        auto canWrite = [folder] {
            QFile probe(folder + "/probe");
            const bool opened = probe.open(QIODevice::WriteOnly);
            probe.remove();
            return opened;
        };
        QVERIFY(canWrite()); // root writes anywhere, which is why the check must switch users
        bool ran = false;
        // `run` returns the callable's result and sets `ran` once it has actually executed as the
        // other user.
        QVERIFY(!Unprivileged::run(canWrite, &ran));
        QVERIFY(ran);

        // Adding write for others must be enough for the same probe to succeed.
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther);
        QVERIFY(Unprivileged::run(canWrite, &ran));
        QVERIFY(ran);
    }
};

QTEST_GUILESS_MAIN(SupportTest)
#include "tst_support.moc"
