"""The shared configuration file: tolerant reading, the sidecar lock and owner-only atomic writes."""
import contextlib
import errno
import fcntl
import glob
import itertools
import json
import os
import re
import secrets
import stat
import threading

from .support import CONFIG_FILE_NAME, ConfigLockUnavailable, ConfigUnreadable, DEFAULT_EMAIL_ALERTS


def _refuse_constant(text):
    raise ValueError("invalid JSON value %s" % text)


def _out_of_range(text):
    return ValueError("number out of range %s" % (text if len(text) <= 40 else text[:40] + "..."))


def _finite_float(text):
    value = float(text)
    if value in (float("inf"), float("-inf")):
        raise _out_of_range(text)
    mantissa = text.split("e")[0].split("E")[0]
    if value == 0 and any(digit in mantissa for digit in "123456789"):
        raise _out_of_range(text)  # too small for a double: it would read as zero
    return value


def _finite_int(text):
    if len(text) > 400:  # beyond any double, and int() would refuse past 4300 digits
        raise _out_of_range(text)
    value = int(text)
    try:
        float(value)
    except OverflowError:
        raise _out_of_range(text) from None
    return value


class ConfigStore:
    """The shared configuration file. Writers read it afresh under the lock; readers share one
    parsed copy that is read again only when the file changed, so that a page or a health probe
    does not parse a large file each time."""

    def __init__(self, folder):
        self.folder = folder
        self.path = os.path.join(folder, CONFIG_FILE_NAME)
        self.lock_path = self.path + ".lock"
        self._holder = threading.local()
        self._snapshot_lock = threading.Lock()
        self._snapshot = None  # (identity, root or the ConfigUnreadable it raised)

    def locked(self):
        """The writers' lock; raises ConfigLockUnavailable when the lock file cannot be used."""
        return _ConfigLock(self)

    def holds_lock(self):
        return getattr(self._holder, "held", False)

    def read(self, missing_ok=True):
        """A private copy of the root object, read from the file now. A missing file reads as the
        default configuration."""
        try:
            data, _ = read_regular_file(self.path)
        except FileNotFoundError:
            if missing_ok:
                return default_configuration()
            raise ConfigUnreadable("Shared Configuration was not found.")
        except OSError as error:
            raise ConfigUnreadable("Shared Configuration could not be read: %s." % error.strerror)
        return parse_configuration(data)

    def snapshot(self, missing_ok=True):
        """The root object as last read, shared by every reader: callers must not change it. The
        file is read again only when its identity (device, inode, size, change and modification
        times in nanoseconds) differs from the copy's."""
        with self._snapshot_lock:
            try:
                identity = file_identity(os.stat(self.path))
            except FileNotFoundError:
                self._snapshot = None
                if missing_ok:
                    return default_configuration()
                raise ConfigUnreadable("Shared Configuration was not found.")
            except OSError as error:
                raise ConfigUnreadable("Shared Configuration could not be read: %s." % error.strerror)
            if self._snapshot is None or self._snapshot[0] != identity:
                self._snapshot = self._read_snapshot()
            if isinstance(self._snapshot[1], ConfigUnreadable):
                # A fresh exception each time: raising the cached one again would grow its
                # traceback, and keep every frame in it alive, for as long as the file is damaged.
                raise ConfigUnreadable(str(self._snapshot[1]))
            return self._snapshot[1]

    def _read_snapshot(self):
        try:
            data, identity = read_regular_file(self.path)
        except FileNotFoundError:
            return (None, default_configuration())
        except OSError as error:
            return (None, ConfigUnreadable("Shared Configuration could not be read: %s." % error.strerror))
        try:
            return (identity, parse_configuration(data))
        except ConfigUnreadable as problem:
            return (identity, problem)

    def reader(self):
        """The configuration as the dashboard page reads it: the shared copy, without the
        writers' lock, as the file is only ever replaced whole."""
        return _ConfigReader(self)

    def write(self, config):
        """Replaces the file with `config`, which then serves as the readers' shared copy: the
        caller must not change it afterwards. Only while this thread holds the lock."""
        if not self.holds_lock():
            raise ConfigLockUnavailable("Shared Configuration was not written: its lock is not held. "
                                        "The file was left unchanged.")
        text = json.dumps(config, indent=4, sort_keys=True, ensure_ascii=False, allow_nan=False) + "\n"
        try:
            data = text.encode("utf-8")
        except UnicodeEncodeError:  # a lone surrogate read from an escape stays escaped
            data = (json.dumps(config, indent=4, sort_keys=True, allow_nan=False) + "\n").encode("ascii")
        # The file holds the database password: owner-only whatever mode an earlier writer left.
        written = write_file_atomically(self.path, data, 0o600)
        try:
            info = os.stat(self.path)
        except OSError:
            return
        # Skipped while a reader parses: the writer holds the lock meanwhile, and that reader's
        # copy of the older file will not match the new file's identity.
        if (info.st_dev, info.st_ino) == (written.st_dev, written.st_ino) and self._snapshot_lock.acquire(False):
            try:
                self._snapshot = (file_identity(info), config)
            finally:
                self._snapshot_lock.release()

    def remove_stale_temporary_copies(self):
        """Removes temporary copies that a writer killed mid-write left behind; each may hold the
        password. Only under the lock, which every writer holds while its temporary file exists.
        Returns the removed paths."""
        try:
            with self.locked():
                return self._remove_temporary_copies()
        except ConfigLockUnavailable:
            return []

    def _remove_temporary_copies(self):
        removed = []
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


class _ConfigReader:
    def __init__(self, store):
        self.path = store.path
        self._store = store

    def locked(self):
        return contextlib.nullcontext()

    def read(self, missing_ok=True):
        return self._store.snapshot(missing_ok)


# The deepest nesting of arrays and objects read, the root counting as one level. The
# application's reader applies the same bound and the same rule for numbers, escapes, control
# characters and the byte-order mark, so both call the same files unreadable; json's own
# nesting limit is the interpreter's recursion limit less the stack already in use, so it
# differs from call to call.
NESTING_LIMIT = 512

_ESCAPE = re.compile(rb"\\.", re.DOTALL)
_STRING = re.compile(rb'"[^"]*"')
_NOT_STRUCTURE = bytes(set(range(256)) - set(b'[]{}"'))
_LEVEL_CHANGE = bytes.maketrans(b"[{]}", b"\x02\x02\x00\x00")


def nesting_depth(data):
    """The deepest nesting of arrays and objects in JSON bytes, brackets in strings not counted;
    for bytes that are no JSON only some number, which the parser refuses anyway. Done with
    whole-buffer operations, as the file may be large."""
    quotes_and_brackets = _ESCAPE.sub(b"", data).translate(None, _NOT_STRUCTURE)
    # Two quotes with nothing between them leave every other bracket inside or outside a string
    # as it was; dropping them first leaves the slower regex little to do.
    structure = _STRING.sub(b"", quotes_and_brackets.replace(b'""', b""))
    return max(itertools.accumulate(step - 1 for step in structure.translate(_LEVEL_CHANGE)), default=0)


def parse_configuration(data):
    problem = None
    if nesting_depth(data) > NESTING_LIMIT:
        problem = "too deeply nested document (more than %d levels)" % NESTING_LIMIT
    else:
        try:
            text = data.decode("utf-8")
            # As the application reads it: a leading byte-order mark and control characters
            # within strings are taken; numbers a double cannot hold are not.
            root = json.loads(text[1:] if text.startswith("\ufeff") else text, strict=False,
                              parse_constant=_refuse_constant, parse_float=_finite_float, parse_int=_finite_int)
        except (UnicodeDecodeError, ValueError) as error:
            problem = str(error).rstrip(".")
        except RecursionError:  # only on a stack deep enough to leave less than the bound
            problem = "too deeply nested document"
    if problem is not None:
        raise ConfigUnreadable("Shared Configuration could not be read: %s. "
                               "The file was left unchanged." % problem)
    if not isinstance(root, dict):
        raise ConfigUnreadable("Shared Configuration could not be read: its root is not an object. "
                               "The file was left unchanged.")
    return root


def file_identity(info):
    return (info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns, info.st_ctime_ns)


class _ConfigLock:
    """flock on the sidecar lock file, shared with the application's writers. A lock file that
    cannot be used refuses the write instead of letting it go on unlocked."""

    def __init__(self, store):
        self.store = store
        self.path = store.lock_path
        self.fd = -1

    def __enter__(self):
        # A lock taken on a file that was replaced meanwhile excludes no one: taken again on
        # the file now at the path, or refused when that cannot be used.
        while True:
            fd = self._open_and_lock()
            try:
                current = self._is_current(fd)
            except OSError as error:
                current = error
            if current is True:
                break
            fcntl.flock(fd, fcntl.LOCK_UN)
            os.close(fd)
            if isinstance(current, OSError):
                # A held lock left open here would block every later writer of this process.
                raise self.refusal("could not be checked: %s" % current.strerror)
        self.fd = fd
        self.store._holder.held = True
        return self

    def _open_and_lock(self):
        # Without blocking on open, so that a FIFO in its place is refused instead of hanging.
        flags = os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW | os.O_NONBLOCK
        try:
            fd = os.open(self.path, flags, 0o600)
        except OSError as error:
            raise self.refusal(_open_failure(error))
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise self.refusal("is not a regular file")
            while True:
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX)
                    return fd
                except InterruptedError:
                    continue
                except OSError as error:
                    raise self.refusal("could not be locked: %s" % error.strerror)
        except BaseException:
            os.close(fd)
            raise

    def _is_current(self, fd):
        try:
            info = os.stat(self.path, follow_symlinks=False)
        except FileNotFoundError:
            return False
        held = os.fstat(fd)
        return (info.st_dev, info.st_ino) == (held.st_dev, held.st_ino)

    def refusal(self, reason):
        return ConfigLockUnavailable("Shared Configuration could not be locked: the lock file %s %s. "
                                     "The file was left unchanged." % (self.path, reason))

    def __exit__(self, *exc):
        self.store._holder.held = False
        fcntl.flock(self.fd, fcntl.LOCK_UN)
        os.close(self.fd)
        self.fd = -1
        return False


def _open_failure(error):
    if error.errno == errno.ELOOP:
        return "is a symbolic link"
    if error.errno == errno.EISDIR:
        return "is a folder"
    if error.errno == errno.ENXIO:
        return "is not a regular file"
    return "could not be opened: %s" % (error.strerror or error)


def read_regular_file(path):
    """(the whole file, its identity). Opened without blocking, so that a FIFO or device
    in its place is refused (IsADirectoryError like a folder, or OSError) instead of hanging the
    reader. The identity is that of the file read, which a replacement meanwhile cannot change."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        info = os.fstat(fd)
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
        if not stat.S_ISREG(info.st_mode):
            raise OSError(errno.EINVAL, "Not a regular file", path)
        chunks = []
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
        # Taken once read to the end: a writer changing the file in place meanwhile leaves the
        # copy with an identity that the file no longer has.
        return b"".join(chunks), file_identity(os.fstat(fd))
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
    """Writes `data` to a temporary file and renames it over `path`; returns the status of the
    file written."""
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
            written = os.fstat(fd)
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
    return written
