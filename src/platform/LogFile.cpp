#include "LogFile.h"

#include "BoundedText.h"
#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<qint64> testSizeLimit{0};

std::mutex& appendMutex() {
    static std::mutex mutex;
    return mutex;
}

// The log file in `folder`, opened for appending; -1 for a link, a non-regular file or an error.
int openLog(int folder, const QByteArray& name) {
    const int fd = ::openat(folder, name.constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A log made readable by others before logs were owner-only is tightened.
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    return fd;
}

qint64 fileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;
}

} // namespace

qint64 LogFile::sizeLimit() {
    const qint64 testLimit = testSizeLimit.load();
    return testLimit > 0 ? testLimit : defaultSizeLimit;
}

qint64 LogFile::entrySizeLimit() {
    return std::min(entryLimit, sizeLimit());
}

void LogFile::setSizeLimitForTesting(qint64 bytes) {
    testSizeLimit.store(bytes);
}

bool LogFile::append(const QString& path, const QByteArray& entry) {
    const qint64 limit = entrySizeLimit();
    // The entry's final line feed is kept out of the cut and put back after it.
    const QByteArray bytes =
        entry.size() <= limit
            ? entry
            : BoundedText::cutBytes(QByteArrayView(entry).chopped(entry.endsWith('\n') ? 1 : 0), limit - 1) +
                  '\n';
    const QFileInfo info(path);
    const QByteArray folderPath = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray rotatedName = QFile::encodeName(QFileInfo(rotatedPath(path)).fileName());

    // Size check, rotation and write form one step, so that two threads never both rotate.
    const std::lock_guard lock(appendMutex());
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    int fd = openLog(folder, name);
    if (fd >= 0) {
        const qint64 size = fileSize(fd);
        if (size > 0 && size + bytes.size() > sizeLimit()) {
            ::close(fd);
            // A rotation that fails drops the entry rather than let the file grow on.
            fd = ::renameat(folder, name.constData(), folder, rotatedName.constData()) == 0
                     ? openLog(folder, name)
                     : -1;
        }
    }
    const bool written = fd >= 0 && PrivateFile::writeAll(fd, bytes);
    if (fd >= 0)
        ::close(fd);
    ::close(folder);
    return written;
}
