/*
 * Runs a check in a forked child that drops to the nobody user when running as root, and reports
 * the child's exit code back as a bool. openPathForOthers adds read and search bits for others on
 * every folder up to the root.
 */
#include "Unprivileged.h"

#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool Unprivileged::isRoot() {
    return ::geteuid() == 0;
}

bool Unprivileged::run(const std::function<bool()>& check, bool* ok) {
    if (ok)
        *ok = false;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Exit code 3 marks a failed privilege drop and 1 a false check; the parent treats
        // anything above 1 as not run.
        if (isRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return false;
    if (ok)
        *ok = true;
    return WEXITSTATUS(status) == 0;
}

void Unprivileged::openPathForOthers(const QString& path) {
    QFileInfo info(path);
    QString current = info.absoluteFilePath();
    while (!current.isEmpty() && current != QStringLiteral("/")) {
        struct stat st {};
        const QByteArray encoded = QFile::encodeName(current);
        if (::stat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            ::chmod(encoded.constData(), st.st_mode | S_IXOTH | S_IROTH);
        current = QFileInfo(current).absolutePath();
    }
}
