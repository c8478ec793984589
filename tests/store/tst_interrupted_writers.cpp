// Each of the application's writers of the shared configuration killed just before its rename,
// then a start: the temporary copy it left, which may hold the password, must be gone.
#include "DiagnosticsStore.h"
#include "NativeDashboardStore.h"
#include "SetupDetectionModels.h"
#include "SetupDetectionService.h"
#include "SharedPaths.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// A configuration that holds a password, so any temporary copy a writer makes from it can carry
// the password. The test later checks that the file's bytes are unchanged.
const QByteArray needsMigration = R"({"libraries": [{"dbname": "Main", "backup_dir": "/missing/folder"}],
 "postgres_password": "secret"})";

// From here on, the first rename of any kind kills the process before it happens.
bool killOnRename() {
    // Loads the system call number. rename (where the architecture has it), renameat and renameat2
    // jump to the kill return, and every other call falls through to allow. When __NR_rename is
    // absent, the remaining jump offsets still land on the kill return.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 2, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // PR_SET_NO_NEW_PRIVS is required before an unprivileged process may install a seccomp filter.
    // The function returns false if either call fails.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The child's side: runs one writer, which must die at its rename.
int runWriter(int argc, char** argv) {
    // argv[2] names the writer and argv[3] is the backup folder. Exit code 2 (no filter) and 3 (no
    // rename reached) are both normal exits, which the parent rejects because it expects a crash.
    QCoreApplication application(argc, argv);
    const QString writer = QString::fromLatin1(argv[2]);
    if (!killOnRename())
        return 2;
    if (writer == "startup validation") {
        std::optional<QString> notice;
        NativeDashboardStore::validateConfigurationForStartup(notice);
    } else if (writer == "diagnostics repair") {
        DiagnosticsStore store;
        store.applyBackupDestination(QString::fromLocal8Bit(argv[3]));
    } else if (writer == "setup save") {
        SetupDetectionService::Options options;
        options.supportBasePath = SharedPaths::sharedToolsFolder();
        SetupEngineRuntimeConfiguration configuration;
        configuration.postgresPassword = QStringLiteral("secret");
        SetupDetectionService(options).saveEngineRuntimeConfiguration(configuration);
    }
    return 3; // the writer never renamed
}

} // namespace

class InterruptedWritersTest : public QObject {
    Q_OBJECT

    // The writers keep their temporary copies hidden; nothing else in the folder is.
    QStringList temporaryCopies(const QString& folder) const {
        // Listing only files excludes "." and "..", so the result holds just the dot-files.
        return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void writerKilledBeforeItsRename_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("startup validation") << "startup validation";
        QTest::newRow("diagnostics repair") << "diagnostics repair";
        QTest::newRow("setup save") << "setup save";
    }

    void writerKilledBeforeItsRename() {
        QFETCH(QString, writer);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.sharedDir()));
        QVERIFY(QDir().mkpath(env.backupDir()));
        const QString config = SharedPaths::configFilePath();
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(needsMigration);
        file.close();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Re-runs this executable with the flag, so main() takes the writer branch. Forwarded
        // channels put the child's output in the test log.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--killed-before-rename", writer, env.backupDir()});
        QVERIFY(child.waitForFinished(60000));
        // A crash exit shows the seccomp filter killed the writer at its rename.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList left = temporaryCopies(env.sharedDir());
        QVERIFY2(!left.isEmpty(), "the writer left no temporary copy, so this test shows nothing");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The rename never happened, so the original configuration is untouched.
        QCOMPARE(file.readAll(), needsMigration);
        file.close();

        std::optional<QString> notice;
        // The next start must succeed and remove every hidden temporary copy the killed writer
        // left behind.
        QVERIFY(NativeDashboardStore::validateConfigurationForStartup(notice));
        QCOMPARE(temporaryCopies(env.sharedDir()), QStringList());
    }
};

int main(int argc, char** argv) {
    // Requiring argc >= 3 guarantees argv[2] exists for runWriter. The parent always passes the
    // backup folder as well.
    if (argc >= 3 && qstrcmp(argv[1], "--killed-before-rename") == 0)
        return runWriter(argc, argv);
    QCoreApplication application(argc, argv);
    InterruptedWritersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interrupted_writers.moc"
