#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The outcome of one child process of setup detection.
struct SetupCommandResult {
    // The exit status; -1 when the child could not be launched or was stopped at its time-out;
    // 128 + the signal number when something else killed it.
    int exitCode = -1;
    // Decoded as UTF-8; empty when not valid UTF-8. On a failed launch, standardError holds the
    // launch error's description.
    QString standardOutput;
    QString standardError;
    bool timedOut = false;

    // Both outputs trimmed, empty ones left out, joined by one line feed, standard output first.
    QString combinedOutput() const;

    bool operator==(const SetupCommandResult&) const = default;
};

// Runs one program synchronously on the calling thread (any thread: no event loop, no Qt
// process object). The child gets exactly the given environment and argument list, no shell and
// no path search, standard input from /dev/null and a process group of its own. The child's
// exit and its output are waited for in one poll (every 0.05 s where the kernel cannot signal
// the exit); at the time-out the group is asked to terminate and killed after
// `graceSeconds` when it ignores that, so a call always returns.
class SetupCommandRunner {
public:
    using Environment = QMap<QString, QString>;

    static constexpr double pollIntervalSeconds = 0.05;
    static constexpr double defaultGraceSeconds = 1.0;

    static SetupCommandResult run(const QString& executablePath, const QStringList& arguments,
                                  const Environment& environment, double timeoutSeconds,
                                  double graceSeconds = defaultGraceSeconds);

    // The application process's own environment.
    static Environment processEnvironment();
};
