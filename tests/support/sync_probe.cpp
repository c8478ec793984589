// Loaded with LD_PRELOAD into a program under test: records every fsync, fdatasync and rename
// the program makes, with the paths concerned, and fails chosen syncs, so a test sees from the
// calls themselves what a power cut could undo.
//
//   KVB_SYNC_PROBE_LOG    file that receives one line per call: "<pid> <call> <path> [<path>]",
//                         call being fsync, fdatasync, rename or sync-failed
//   KVB_SYNC_PROBE_FAIL   shell pattern (fnmatch) of the paths whose sync fails
//   KVB_SYNC_PROBE_ERRNO  the errno of that failure (default EIO)
//
// Read afresh on every call, so an in-process test can change them between steps.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <unistd.h>

namespace {

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void pathOf(int fd, char* out, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    out[length > 0 ? length : 0] = '\0';
}

void absolute(int folderFd, const char* path, char* out, size_t size) {
    if (path[0] == '/' || folderFd == AT_FDCWD) {
        char folder[PATH_MAX] = "";
        if (path[0] != '/' && !getcwd(folder, sizeof folder))
            folder[0] = '\0';
        if (std::snprintf(out, size, "%s%s%s", folder, path[0] == '/' ? "" : "/", path) >= int(size))
            out[size - 1] = '\0';
        return;
    }
    char folder[PATH_MAX];
    pathOf(folderFd, folder, sizeof folder);
    if (std::snprintf(out, size, "%s/%s", folder, path) >= int(size))
        out[size - 1] = '\0';
}

void record(const char* call, const char* first, const char* second = nullptr) {
    const char* log = std::getenv("KVB_SYNC_PROBE_LOG");
    if (!log || !*log)
        return;
    const int saved = errno;
    char line[3 * PATH_MAX];
    const int length = std::snprintf(line, sizeof line, "%d %s %s%s%s\n", int(getpid()), call, first,
                                     second ? " " : "", second ? second : "");
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // One write per line: O_APPEND keeps lines of several processes and threads whole.
        const ssize_t written =
            write(fd, line, size_t(length < int(sizeof line) ? length : int(sizeof line) - 1));
        static_cast<void>(written);
        close(fd);
    }
    errno = saved;
}

// -1 with errno set when the sync of `path` is to fail; 0 otherwise.
int chosenFailure(const char* path) {
    const char* pattern = std::getenv("KVB_SYNC_PROBE_FAIL");
    if (!pattern || !*pattern || fnmatch(pattern, path, 0) != 0)
        return 0;
    const char* code = std::getenv("KVB_SYNC_PROBE_ERRNO");
    errno = code && *code ? std::atoi(code) : EIO;
    return -1;
}

template <typename Sync> int probedSync(const char* call, Sync sync, int fd) {
    char path[PATH_MAX];
    pathOf(fd, path, sizeof path);
    if (chosenFailure(path) != 0) {
        record("sync-failed", path);
        return -1;
    }
    const int result = sync(fd);
    if (result == 0)
        record(call, path);
    return result;
}

int recordedRename(int result, int fromFolder, const char* from, int toFolder, const char* to) {
    if (result == 0) {
        char source[PATH_MAX], target[PATH_MAX];
        absolute(fromFolder, from, source, sizeof source);
        absolute(toFolder, to, target, sizeof target);
        record("rename", source, target);
    }
    return result;
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return probedSync("fsync", real, fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    return probedSync("fdatasync", real, fd);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return recordedRename(real(from, to), AT_FDCWD, from, AT_FDCWD, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return recordedRename(real(fromFolder, from, toFolder, to), fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return recordedRename(real(fromFolder, from, toFolder, to, flags), fromFolder, from, toFolder, to);
}

} // extern "C"
