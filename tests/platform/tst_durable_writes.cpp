// Each private-file write, watched at the system calls through the sync probe: a write reports
// success only once its file and the folder entry that names it are on disk, and a sync that
// fails is a failed write that leaves the earlier file as it was.
#include "PrivateFile.h"
#include "SyncProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using Write = std::function<bool(const QString& folder, QString* error)>;

// The writes, each making or replacing "<folder>/target" (the copies read "<folder>/source").
struct Writes {
    static Write replace() {
        return [](const QString& folder, QString* error) {
            return PrivateFile::writeAtomically(folder + "/target", "new\n", error);
        };
    }
    static Write create() {
        return [](const QString& folder, QString* error) {
            return PrivateFile::createNew(folder + "/target", "new\n", error);
        };
    }
    static Write copyNew() {
        return [](const QString& folder, QString* error) {
            return PrivateFile::copyNew(folder + "/source", folder + "/target", error);
        };
    }
    static Write copyReplacing() {
        return [](const QString& folder, QString* error) {
            return PrivateFile::copyReplacing(folder + "/source", folder + "/target", error);
        };
    }
};

} // namespace

Q_DECLARE_METATYPE(Write)

class DurableWritesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    SyncProbe m_probe{m_root.filePath("probe.log")};
    QString m_folder;
    int m_folders = 0;

    // A fresh folder holding "source" and, when `existing`, the "target" it replaces.
    void prepare(bool existing) {
        m_folder = QDir(m_root.path()).filePath(QString::number(++m_folders));
        QVERIFY(QDir().mkpath(m_folder));
        m_folder = QDir(m_folder).canonicalPath();
        QVERIFY(put(m_folder + "/source", "new\n"));
        if (existing)
            QVERIFY(put(m_folder + "/target", "old\n"));
        m_probe.clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QVERIFY2(qgetenv("LD_PRELOAD").contains("sync_probe"),
                 "run through CTest, which loads the sync probe");
    }
    void cleanup() { m_probe.record(); }

    void writeIsOnDiskBeforeItSucceeds_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("atomic replace") << Writes::replace() << true << true;
        QTest::newRow("atomic write of a new file") << Writes::replace() << false << true;
        QTest::newRow("copy replacing") << Writes::copyReplacing() << true << true;
        QTest::newRow("new file") << Writes::create() << false << false;
        QTest::newRow("copy to a new file") << Writes::copyNew() << false << false;
    }
    void writeIsOnDiskBeforeItSucceeds() {
        QFETCH(Write, write);
        QFETCH(bool, existing);
        QFETCH(bool, renamed);
        prepare(existing);
        m_probe.record();
        QString error;
        QVERIFY2(write(m_folder, &error), qPrintable(error));
        m_probe.record();
        const QList<SyncProbe::Call> calls = m_probe.calls(::getpid());
        const QString target = m_folder + "/target";
        QCOMPARE(contents(target), QByteArray("new\n"));

        // The file's bytes are synced under the name they are written to, then made visible
        // under the target's name (a rename, or the create itself), then the folder is synced.
        qsizetype named = -1;
        if (renamed) {
            named = SyncProbe::find(calls, "rename", target);
            QVERIFY2(named >= 0, "no rename onto the target");
            QVERIFY2(SyncProbe::find(calls, "fsync", calls[named].path) >= 0 &&
                         SyncProbe::find(calls, "fsync", calls[named].path) < named,
                     "the temporary copy was renamed before it was synced");
        } else {
            named = SyncProbe::find(calls, "fsync", target);
            QVERIFY2(named >= 0, "the new file was not synced");
        }
        QVERIFY2(SyncProbe::find(calls, "fsync", m_folder, named + 1) > named,
                 "the folder was not synced after the file was named");
    }

    void failedSyncIsAFailedWrite_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("failing"); // pattern of the sync that fails, below the folder
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QByteArray>("left"); // the target afterwards
        QTest::newRow("replace, file sync fails")
            << Writes::replace() << true << "/.target.*.tmp" << EIO << false << QByteArray("old\n");
        QTest::newRow("replace, disk full at sync")
            << Writes::copyReplacing() << true << "/.target.*.tmp" << ENOSPC << false << QByteArray("old\n");
        QTest::newRow("new file, file sync fails")
            << Writes::create() << false << "/target" << EIO << false << QByteArray("<missing>");
        QTest::newRow("copy to a new file, folder sync fails")
            << Writes::copyNew() << false << "" << EIO << false << QByteArray("<missing>");
        // The rename has happened; it is reported, not taken as done.
        QTest::newRow("replace, folder sync fails")
            << Writes::replace() << true << "" << EIO << false << QByteArray("new\n");
        // A file system that cannot sync a folder at all has nothing further to keep.
        QTest::newRow("folder sync unsupported")
            << Writes::replace() << true << "" << EINVAL << true << QByteArray("new\n");
    }
    void failedSyncIsAFailedWrite() {
        QFETCH(Write, write);
        QFETCH(bool, existing);
        QFETCH(QString, failing);
        QFETCH(int, code);
        QFETCH(bool, succeeds);
        QFETCH(QByteArray, left);
        prepare(existing);
        m_probe.record(m_folder + failing, code);
        QString error;
        const bool written = write(m_folder, &error);
        m_probe.record();
        QCOMPARE(written, succeeds);
        const QList<SyncProbe::Call> calls = m_probe.calls(::getpid());
        QVERIFY2(std::any_of(calls.cbegin(), calls.cend(),
                             [](const SyncProbe::Call& call) { return call.name == "sync-failed"; }),
                 "the chosen sync was never made");
        if (!succeeds)
            QVERIFY2(error.contains("could not be synced to disk: " + QString::fromLocal8Bit(strerror(code))),
                     qPrintable(error));
        QCOMPARE(contents(m_folder + "/target"), left);
        // Nothing of the failed write stays behind but what was there before.
        QStringList expected{"source"};
        if (left != "<missing>")
            expected.append("target");
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
};

QTEST_GUILESS_MAIN(DurableWritesTest)
#include "tst_durable_writes.moc"
