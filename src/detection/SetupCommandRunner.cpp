#include "SetupCommandRunner.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

// Null-terminated char* arrays that stay valid for the life of the object.
class CStringList {
public:
    explicit CStringList(const QList<QByteArray>& items) : m_items(items) {
        for (QByteArray& item : m_items)
            m_pointers.push_back(item.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() const { return m_pointers.data(); }

private:
    QList<QByteArray> m_items;
    std::vector<char*> m_pointers;
};

// The two read ends of the child's output pipes.
class OutputPipes {
public:
    OutputPipes() { m_ok = ::pipe2(m_out, O_CLOEXEC) == 0 && ::pipe2(m_err, O_CLOEXEC) == 0; }
    ~OutputPipes() {
        for (int fd : {m_out[0], m_out[1], m_err[0], m_err[1]})
            closeFd(fd);
    }
    bool ok() const { return m_ok; }
    int outWrite() const { return m_out[1]; }
    int errWrite() const { return m_err[1]; }
    void closeWriteEnds() {
        closeFd(m_out[1]);
        closeFd(m_err[1]);
        m_out[1] = m_err[1] = -1;
    }
    bool allClosed() const { return m_out[0] < 0 && m_err[0] < 0; }

    // Waits up to `wait` for output or for `exitFd` (the child's pidfd, -1 for none) to become
    // readable, and reads what is there. Returns false when no output came within the wait.
    bool drain(Clock::duration wait, int exitFd = -1) {
        // poll skips negative descriptors, so closed pipes and a missing pidfd simply drop out.
        pollfd fds[3] = {{m_out[0], POLLIN, 0}, {m_err[0], POLLIN, 0}, {exitFd, POLLIN, 0}};
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        const int ready = ::poll(fds, 3, static_cast<int>(std::max<qint64>(0, milliseconds)));
        if (ready <= 0)
            return false;
        const bool output = fds[0].revents != 0 || fds[1].revents != 0;
        readReady(fds[0], m_out[0], standardOutput);
        readReady(fds[1], m_err[0], standardError);
        return output;
    }

    QByteArray standardOutput;
    QByteArray standardError;

private:
    static void closeFd(int fd) {
        if (fd >= 0)
            ::close(fd);
    }
    static void readReady(const pollfd& polled, int& fd, QByteArray& into) {
        if (fd < 0 || !(polled.revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }

    int m_out[2] = {-1, -1};
    int m_err[2] = {-1, -1};
    bool m_ok = false;
};

// A descriptor that becomes readable when the child ends, so that one poll waits for its exit
// and its output together; -1 where the kernel has none (the run then polls every interval).
class ChildExit {
public:
    explicit ChildExit(pid_t pid) {
#ifdef SYS_pidfd_open
        m_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
        Q_UNUSED(pid);
#endif
    }
    ~ChildExit() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ChildExit(const ChildExit&) = delete;
    ChildExit& operator=(const ChildExit&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

bool reap(pid_t pid, int* status, int options) {
    while (true) {
        const pid_t result = ::waitpid(pid, status, options);
        if (result == pid)
            return true;
        if (result < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int launch(pid_t* pid, const QString& executablePath, const QStringList& arguments,
           const SetupCommandRunner::Environment& environment, const OutputPipes& pipes) {
    const QByteArray path = QFile::encodeName(executablePath);
    QList<QByteArray> argv{path};
    for (const QString& argument : arguments)
        argv.append(argument.toUtf8());
    QList<QByteArray> envp;
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        envp.append(it.key().toUtf8() + '=' + it.value().toUtf8());
    const CStringList argvList(argv);
    const CStringList envpList(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipes.outWrite(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes.errWrite(), STDERR_FILENO);
    // Nothing else of ours leaks into the child, also descriptors opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const int error =
        ::posix_spawn(pid, path.constData(), &actions, &attributes, argvList.data(), envpList.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The child's whole process group, and the child itself in case it left that group: a child
// that moved to another group must still be stopped, or the final wait would never return.
void signalChild(pid_t pid, int signal) {
    ::kill(-pid, signal);
    ::kill(pid, signal);
}

int exitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

QString SetupCommandResult::combinedOutput() const {
    QStringList parts;
    for (const QString& text : {standardOutput.trimmed(), standardError.trimmed()}) {
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QLatin1Char('\n'));
}

SetupCommandRunner::Environment SetupCommandRunner::processEnvironment() {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    Environment environment;
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    return environment;
}

SetupCommandResult SetupCommandRunner::run(const QString& executablePath, const QStringList& arguments,
                                           const Environment& environment, double timeoutSeconds,
                                           double graceSeconds) {
    SetupCommandResult result;
    OutputPipes pipes;
    if (!pipes.ok()) {
        result.standardError = qt_error_string(errno);
        return result;
    }
    pid_t pid = 0;
    const int launchError = launch(&pid, executablePath, arguments, environment, pipes);
    if (launchError != 0) {
        result.standardError = qt_error_string(launchError);
        return result;
    }
    pipes.closeWriteEnds();

    const ChildExit exit(pid);
    // Without a pidfd the exit is noticed at the next interval at the latest.
    const auto waitUntil = [&](Clock::time_point end) {
        const Clock::duration left = end - Clock::now();
        pipes.drain(exit.fd() >= 0 ? left : std::min(left, seconds(pollIntervalSeconds)), exit.fd());
    };
    const Clock::time_point deadline = Clock::now() + seconds(timeoutSeconds);
    int status = 0;
    bool ended = false;
    while (!(ended = reap(pid, &status, WNOHANG))) {
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
        waitUntil(deadline);
    }
    if (!ended) {
        signalChild(pid, SIGTERM);
        const Clock::time_point graceEnd = Clock::now() + seconds(graceSeconds);
        while (!(ended = reap(pid, &status, WNOHANG)) && Clock::now() < graceEnd)
            waitUntil(graceEnd);
        if (!ended) {
            signalChild(pid, SIGKILL);
            reap(pid, &status, 0);
        }
    }

    // A grandchild may still hold the pipes open: read what follows at once, but do not wait
    // for it to end.
    const Clock::time_point drainEnd = Clock::now() + seconds(graceSeconds);
    while (!pipes.allClosed() && Clock::now() < drainEnd && pipes.drain(std::chrono::milliseconds(100))) {
    }

    result.exitCode = result.timedOut ? -1 : exitCodeOf(status);
    result.standardOutput = decodeUtf8(pipes.standardOutput);
    result.standardError = decodeUtf8(pipes.standardError);
    return result;
}
