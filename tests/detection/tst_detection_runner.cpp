// The child-process runner against real processes, the detection log and the text helpers.
#include "SetupCommandRunner.h"
#include "SetupDetectionService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString shell = QStringLiteral("/bin/sh");

// The default environment is empty, so the shell starts with no variables at all, not even PATH.
// Rows that call external tools therefore pass PATH themselves.
SetupCommandResult runShell(const QString& script, double timeout = 5.0,
                            const SetupCommandRunner::Environment& environment = {}) {
    return SetupCommandRunner::run(shell, {QStringLiteral("-c"), script}, environment, timeout);
}

// Reads the whole log and drops blank lines. A missing or unreadable file gives an empty list.
QStringList logLines(const SetupDetectionService& service) {
    QFile file(service.setupDetectionLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class DetectionRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void capturesOutputAndExitStatus_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("standardError");
        QTest::newRow("letter x") << "printf x" << 0 << "x"
                                  << "";
        QTest::newRow("both streams, status 3") << "echo out; echo err >&2; exit 3" << 3 << "out\n"
                                                << "err\n";
        // The escapes are raw bytes that the runner must decode as UTF-8 into the expected text.
        QTest::newRow("utf-8 text") << "printf 'Gr\\303\\274\\303\\237e'" << 0 << QString::fromUtf8("Grüße")
                                    << "";
        // Bytes that are not valid UTF-8 make stdout empty as a whole, while stderr is decoded on
        // its own and still reads "ok".
        QTest::newRow("invalid utf-8 is empty") << "printf '\\377\\376'; printf ok >&2" << 0 << ""
                                                << "ok";
        // The shell sends SIGKILL (9) to itself. The runner reports this as 128 + 9 = 137, never
        // as 0.
        QTest::newRow("killed by a signal is not 0") << "kill -9 $$" << 128 + 9 << ""
                                                     << "";
        // 200,000 bytes is more than a pipe buffers, so the child can only finish if the runner
        // keeps draining output while it waits.
        QTest::newRow("more than a pipe holds") << "head -c 200000 /dev/zero | tr '\\0' a; exit 0" << 0
                                                << QString(200000, QLatin1Char('a')) << "";
        // The exit is then noticed without any output to wake the wait.
        QTest::newRow("outputs closed before the exit") << "echo early; exec >&- 2>&-; sleep 0.2; exit 4" << 4
                                                        << "early\n"
                                                        << "";
        // exec replaces the shell with printf, so the final "c" arrives together with the exit and
        // must still be collected.
        QTest::newRow("last words right at the exit") << "echo a; printf b >&2; exec printf c" << 0 << "a\nc"
                                                      << "b";
    }
    void capturesOutputAndExitStatus() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, standardOutput);
        QFETCH(QString, standardError);
        // The rows use head, tr, sleep and kill, so PATH is the one variable they need. The
        // 10-second limit leaves room before any row would time out.
        const SetupCommandResult result = runShell(script, 10.0, {{"PATH", "/usr/bin:/bin"}});
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.standardOutput, standardOutput);
        QCOMPARE(result.standardError, standardError);
        QVERIFY(!result.timedOut);
    }

    // env prints exactly what the child received. Here that is the two given pairs and nothing
    // else, with the space inside a value kept.
    void childGetsExactlyTheGivenEnvironment() {
        const SetupCommandResult only =
            SetupCommandRunner::run("/usr/bin/env", {}, {{"ALPHA", "1"}, {"BETA", "two words"}}, 5.0);
        QCOMPARE(only.standardOutput, QString("ALPHA=1\nBETA=two words\n"));

        // A variable set only in the test process must not reach the child. With an empty
        // environment, env prints nothing and still exits with 0.
        qputenv("KVB_RUNNER_PARENT_ONLY", "leak");
        const SetupCommandResult empty = SetupCommandRunner::run("/usr/bin/env", {}, {}, 5.0);
        qunsetenv("KVB_RUNNER_PARENT_ONLY");
        QCOMPARE(empty.exitCode, 0);
        QCOMPARE(empty.standardOutput, QString());
    }

    // printf reuses "%s|" for each argument, so "a b" comes out as "a b|". Every shell
    // metacharacter therefore reaches the program literally.
    void argumentsAreNeverInterpretedByAShell() {
        const QStringList arguments{"$(echo injected)", "a b", "'quoted'", ";", "*"};
        const SetupCommandResult result =
            SetupCommandRunner::run("/usr/bin/printf", QStringList{"%s|"} + arguments, {}, 5.0);
        QCOMPARE(result.standardOutput, arguments.join('|') + '|');
    }

    // A path that cannot be started gives exit code -1, an error text in standardError and no
    // time-out, without waiting.
    void missingExecutableFailsAtOnce() {
        QElapsedTimer timer;
        timer.start();
        const SetupCommandResult result =
            SetupCommandRunner::run("/nonexistent/kvb-tool", {"--version"}, {}, 5.0);
        QVERIFY(timer.elapsed() < 4000); // well before the 5-second time-out
        QCOMPARE(result.exitCode, -1);
        QVERIFY(!result.timedOut);
        QVERIFY(!result.standardError.isEmpty());
        QCOMPARE(result.standardOutput, QString());

        QTemporaryDir folder;
        // A directory cannot be executed either, and is reported the same way with -1.
        const SetupCommandResult directory = SetupCommandRunner::run(folder.path(), {}, {}, 5.0);
        QCOMPARE(directory.exitCode, -1);
        QVERIFY(!directory.standardError.isEmpty());
    }

    // The upper bounds below only show that nothing waited for the 30-second sleeps; they leave
    // room for a loaded machine.
    void timeOutStopsTheChildAndKeepsItsOutput() {
        QElapsedTimer timer;
        timer.start();
        // exec makes sleep the child itself. The line printed before the time-out is still
        // returned.
        const SetupCommandResult result = runShell("echo started; exec sleep 30", 1.0);
        const qint64 elapsed = timer.elapsed();
        // The 950 ms lower bound allows for timer granularity just under the 1-second limit.
        QVERIFY2(elapsed >= 950 && elapsed < 8000, qPrintable(QString::number(elapsed)));
        QCOMPARE(result.exitCode, -1);
        QVERIFY(result.timedOut);
        QCOMPARE(result.standardOutput, QString("started\n"));
    }

    // With TERM ignored, the child survives the first signal, so the runner must escalate to a
    // kill once its grace period ends.
    void childIgnoringTerminateIsKilledAfterTheGrace() {
        QElapsedTimer timer;
        timer.start();
        // The grandchild "sleep" keeps the pipes open too; neither may hold the call up.
        const SetupCommandResult result =
            runShell("trap '' TERM; echo waiting; sleep 30; sleep 30", 1.0, {{"PATH", "/usr/bin:/bin"}});
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.standardOutput, QString("waiting\n"));
    }

    // The script also ignores SIGTERM, so only a signal aimed at the child's own process reaches
    // it.
    void childThatLeftItsProcessGroupIsStillStopped() {
        // Joins the test's own process group, so a signal to the child's original group misses it.
        const QString script = "import os, signal, sys, time\n"
                               "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                               "os.setpgid(0, os.getpgid(os.getppid()))\n"
                               "print('moved', flush=True)\n"
                               "time.sleep(30)\n";
        QElapsedTimer timer;
        timer.start();
        const SetupCommandResult result =
            SetupCommandRunner::run("/usr/bin/python3", {"-c", script}, {{"PATH", "/usr/bin:/bin"}}, 1.0);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.standardOutput, QString("moved\n"));
    }

    // The background sleep inherits the shell's output pipes. The runner must return when the
    // shell exits instead of waiting for those pipes to close.
    void backgroundGrandchildDoesNotHoldUpAFinishedCommand() {
        QElapsedTimer timer;
        timer.start();
        const SetupCommandResult result = runShell("sleep 20 & echo done", 10.0, {{"PATH", "/usr/bin:/bin"}});
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QString("done\n"));
    }

    void runsOnAWorkerThread() {
        SetupCommandResult result;
        // The result is captured by reference and is read only after wait() confirms the thread
        // has finished.
        QThread* thread = QThread::create([&result] { result = runShell("printf worker", 5.0); });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(result.standardOutput, QString("worker"));
        QCOMPARE(result.exitCode, 0);
    }

    // Each stream is trimmed and blank ones are dropped. For example, "out\n" and "\nerr\n" join
    // as "out\nerr", while "" and "\n" give an empty string.
    void combinedOutputJoinsTrimmedStreams_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("combined");
        QTest::newRow("padded version line") << "  psql (PostgreSQL) 15.4 \n"
                                             << ""
                                             << "psql (PostgreSQL) 15.4";
        QTest::newRow("stdout first") << "out\n"
                                      << "\nerr\n"
                                      << "out\nerr";
        QTest::newRow("only stderr") << " \n"
                                     << "err"
                                     << "err";
        QTest::newRow("nothing") << ""
                                 << "\n"
                                 << "";
    }
    void combinedOutputJoinsTrimmedStreams() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, combined);
        // The initializer order is exit code, stdout, stderr, then timedOut.
        QCOMPARE((SetupCommandResult{0, out, err, false}.combinedOutput()), combined);
    }

    void textHelpers() {
        // nonEmptyLines trims each line, including a trailing \r, and skips blank ones.
        QCOMPARE(SetupDetectionService::nonEmptyLines("  a  \n\n  b \r\n"), (QStringList{"a", "b"}));
        QCOMPARE(SetupDetectionService::firstNonEmptyLine("\n  \n v1 \n v2"), std::optional<QString>("v1"));
        QCOMPARE(SetupDetectionService::firstNonEmptyLine(" \n "), std::nullopt);
        // summary joins lines with single spaces. Text of exactly 500 characters is kept whole,
        // while 501 characters become the first 500 plus "...". Blank text becomes "<empty>".
        QCOMPARE(SetupDetectionService::summary("a\nb\n", 500), QString("a b"));
        QCOMPARE(SetupDetectionService::summary(" \n ", 500), QString("<empty>"));
        const QString exact(500, QLatin1Char('y'));
        QCOMPARE(SetupDetectionService::summary(exact, 500), exact);
        QCOMPARE(SetupDetectionService::summary(exact + 'z', 500), exact + "...");
        // Arguments are joined with spaces and never quoted, so "b c" reads as two words in the
        // preview.
        QCOMPARE(SetupDetectionService::commandPreview("/bin/tool", {"--a", "b c"}),
                 QString("/bin/tool --a b c"));
    }

    void commandsAreLoggedWithTheirOutcome() {
        QTemporaryDir root;
        SetupDetectionService::Options options;
        // The support folder does not exist yet, so the service must create the logs folder itself
        // before its first entry.
        options.supportBasePath = root.path() + "/not/yet/there";
        const SetupDetectionService service(options);

        const auto result = service.runCommand(shell, {"-c", "printf x"}, {}, 5.0);
        QCOMPARE(result.standardOutput, QString("x"));
        QCOMPARE(service.setupDetectionLogPath(), options.supportBasePath + "/logs/setup-detection.log");

        // 501 characters is one more than the summary limit, so the logged stdout gets cut.
        const QString longOutput(501, QLatin1Char('o'));
        service.runCommand(shell, {"-c", "printf '" + longOutput + "'; printf 'a\\nb\\n' >&2"}, {}, 5.0);

        const QStringList lines = logLines(service);
        // Two commands log a start line and a result line each, which makes 4 lines.
        QCOMPARE(lines.size(), 4);
        // Each entry starts with a bracketed UTC time with whole seconds and a trailing Z.
        const QRegularExpression stamp("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] ");
        for (const QString& line : lines)
            QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[0].endsWith("] Command start: /bin/sh -c printf x"));
        QVERIFY2(lines[1].endsWith("] Command result: /bin/sh -c printf x; exit=0; timedOut=false; stdout=x; "
                                   "stderr=<empty>"),
                 qPrintable(lines[1]));
        // The stdout keeps 500 characters plus "...", and stderr "a\nb\n" is summarized as "a b".
        QVERIFY2(lines[3].contains("; stdout=" + longOutput.left(500) + "...; stderr=a b"),
                 qPrintable(lines[3]));
    }

    void unwritableLogDropsEntriesSilently() {
        QTemporaryDir root;
        // A plain file where the support folder should be makes the logs folder impossible to
        // create.
        QFile blocker(root.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SetupDetectionService::Options options;
        options.supportBasePath = root.path() + "/file";
        const SetupDetectionService service(options);
        service.logDebug("dropped");
        // Logging fails without an error, and the command still runs and returns its exit code.
        QCOMPARE(service.runCommand(shell, {"-c", "exit 4"}, {}, 5.0).exitCode, 4);
    }
};

QTEST_GUILESS_MAIN(DetectionRunnerTest)
#include "tst_detection_runner.moc"
