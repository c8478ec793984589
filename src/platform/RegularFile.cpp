/*
 * Opens a file read-only through a raw descriptor so that a FIFO, device or socket is refused
 * instead of waited on. fstat() checks the type, O_NONBLOCK is then cleared so later reads block
 * normally, and QFile takes the descriptor over with AutoCloseHandle only on success.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString RegularFile::notRegularText() {
    return QStringLiteral("file to open is not a regular file");
}

bool RegularFile::openForReading(QFile& file, QString* error) {
    // Without O_NONBLOCK, open() of a FIFO waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    struct stat info {};
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = qt_error_string(errno);
    else if (S_ISDIR(info.st_mode))
        refusal = QStringLiteral("file to open is a directory");
    else if (!S_ISREG(info.st_mode))
        refusal = notRegularText();
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = qt_error_string(errno);
    // The first failed check decides the error text, and a refused descriptor is closed here
    // because QFile never took it.
    if (!refusal.isEmpty() || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = refusal.isEmpty() ? file.errorString() : refusal;
        ::close(fd);
        return false;
    }
    return true;
}
