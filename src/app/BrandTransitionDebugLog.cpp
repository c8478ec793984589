/*
 * Writes timestamped lines to standard output and to a file, but only while developer mode is on.
 * The first log call, or resetAndLog, fixes the start time from which every later line's elapsed
 * milliseconds are measured.
 */
#include "BrandTransitionDebugLog.h"

#include "LogFile.h"
#include "SetupDeveloperMode.h"

#include <QFile>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

std::optional<quint64> BrandTransitionDebugLog::startNanoseconds;

namespace {

// A function-local static, so tests can overwrite the path.
QString& currentPath() {
    static QString path = QStringLiteral("/tmp/kolvane_brand_transition_debug.log");
    return path;
}

// The monotonic clock keeps elapsed times steady if the wall clock is changed.
quint64 uptimeNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1000000000ull + quint64(now.tv_nsec);
}

} // namespace

QString BrandTransitionDebugLog::logPath() {
    return currentPath();
}

void BrandTransitionDebugLog::setLogPathForTesting(const QString& path) {
    currentPath() = path;
}

void BrandTransitionDebugLog::log(const QString& message) {
    if (!SetupDeveloperMode::isEnabled())
        return;
    const quint64 now = uptimeNanoseconds();
    if (!startNanoseconds)
        startNanoseconds = now;
    // For example, 1,234,567 ns since the start prints as "+1.2 ms".
    const double elapsed = double(now - *startNanoseconds) / 1000000.0;
    const QString line = QStringLiteral("[BrandTransitionDebug] +") + QString::number(elapsed, 'f', 1) +
                         QStringLiteral(" ms ") + message;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    append(bytes, false);
}

void BrandTransitionDebugLog::resetAndLog(const QString& message) {
    if (!SetupDeveloperMode::isEnabled())
        return;
    startNanoseconds = uptimeNanoseconds();
    append({}, true);
    log(message);
}

void BrandTransitionDebugLog::append(const QByteArray& bytes, bool truncate) {
    // The path lies in a folder everyone may write to: links and anything but a plain file are
    // refused, and a new file is readable by its owner only.
    if (!truncate) {
        LogFile::append(currentPath(), bytes);
        return;
    }
    const QByteArray path = QFile::encodeName(currentPath());
    // Opening with truncation empties the file without writing to it. O_NONBLOCK keeps the open
    // from waiting if the path is a FIFO, and a failed open is ignored.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_TRUNC, 0600);
    if (fd >= 0)
        ::close(fd);
}
