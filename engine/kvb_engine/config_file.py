"""The shared configuration file: tolerant reading, the sidecar lock and owner-only atomic writes."""
import errno
import fcntl
import glob
import json
import os
import re
import secrets
import stat

from .support import CONFIG_FILE_NAME, ConfigUnreadable, DEFAULT_EMAIL_ALERTS


def _refuse_constant(text):
    raise ValueError("invalid JSON value %s" % text)


def _finite_float(text):
    value = float(text)
    if value in (float("inf"), float("-inf")):
        raise ValueError("number out of range %s" % text)
    return value


class ConfigStore:
    def __init__(self, folder):
        self.folder = folder
        self.path = os.path.join(folder, CONFIG_FILE_NAME)
        self.lock_path = self.path + ".lock"

    def locked(self):
        return _ConfigLock(self.lock_path)

    def read(self, missing_ok=True):
        """The root object. A missing file reads as the default configuration."""
        try:
            data = read_regular_file(self.path)
        except FileNotFoundError:
            if missing_ok:
                return default_configuration()
            raise ConfigUnreadable("Shared Configuration was not found.")
        except OSError as error:
            raise ConfigUnreadable("Shared Configuration could not be read: %s." % error.strerror)
        try:
            root = json.loads(data.decode("utf-8"), parse_constant=_refuse_constant, parse_float=_finite_float)
        except (UnicodeDecodeError, ValueError) as error:
            raise ConfigUnreadable("Shared Configuration could not be read: %s. "
                                   "The file was left unchanged." % str(error).rstrip("."))
        if not isinstance(root, dict):
            raise ConfigUnreadable("Shared Configuration could not be read: its root is not an object. "
                                   "The file was left unchanged.")
        return root

    def write(self, config):
        text = json.dumps(config, indent=4, sort_keys=True, ensure_ascii=False, allow_nan=False) + "\n"
        try:
            data = text.encode("utf-8")
        except UnicodeEncodeError:  # a lone surrogate read from an escape stays escaped
            data = (json.dumps(config, indent=4, sort_keys=True, allow_nan=False) + "\n").encode("ascii")
        # The file holds the database password: owner-only whatever mode an earlier writer left.
        write_file_atomically(self.path, data, 0o600)

    def remove_stale_temporary_copies(self):
        """Removes temporary copies that a writer killed mid-write left behind; each may hold the
        password. Only under the lock, which every writer holds while its temporary file exists.
        Returns the removed paths."""
        removed = []
        with self.locked() as lock:
            if not lock.held:
                return removed
            pattern = os.path.join(glob.escape(self.folder), ".%s.*.tmp" % glob.escape(CONFIG_FILE_NAME))
            for path in glob.glob(pattern):
                if not _TEMP_NAME.match(os.path.basename(path)):
                    continue
                try:
                    os.unlink(path)
                    removed.append(path)
                except OSError:
                    pass
        return removed


class _ConfigLock:
    """flock on the sidecar lock file, shared with the application's writers."""

    def __init__(self, path):
        self.path = path
        self.fd = -1

    def __enter__(self):
        try:
            self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
        except OSError:
            self.fd = -1
            return self
        while True:
            try:
                fcntl.flock(self.fd, fcntl.LOCK_EX)
                break
            except InterruptedError:
                continue
            except OSError:
                os.close(self.fd)
                self.fd = -1
                break
        return self

    @property
    def held(self):
        return self.fd >= 0

    def __exit__(self, *exc):
        if self.fd >= 0:
            fcntl.flock(self.fd, fcntl.LOCK_UN)
            os.close(self.fd)
            self.fd = -1
        return False


def read_regular_file(path):
    """The whole file. Opened without blocking, so that a FIFO or device in its place is refused
    (IsADirectoryError like a folder, or OSError) instead of hanging the reader."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        mode = os.fstat(fd).st_mode
        if stat.S_ISDIR(mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
        if not stat.S_ISREG(mode):
            raise OSError(errno.EINVAL, "Not a regular file", path)
        chunks = []
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)
    finally:
        os.close(fd)


def default_configuration():
    return {"config_version": 1, "libraries": [], "email_alerts": json.loads(json.dumps(DEFAULT_EMAIL_ALERTS))}


def fsync_folder(path):
    try:
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass  # some file systems cannot sync a folder
    finally:
        os.close(fd)


_TEMP_NAME = re.compile(r"\.%s\.[0-9a-f]{12}\.tmp\Z" % re.escape(CONFIG_FILE_NAME))


def write_file_atomically(path, data, mode):
    folder = os.path.dirname(path) or "."
    temp = os.path.join(folder, ".%s.%s.tmp" % (os.path.basename(path), secrets.token_hex(6)))
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, mode)
    try:
        try:
            os.fchmod(fd, mode)
            view = memoryview(data)
            while view:
                written = os.write(fd, view)
                view = view[written:]
            os.fsync(fd)
        finally:
            os.close(fd)
        os.rename(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise
    fsync_folder(folder)
