"""Constants, refusals, the shared tools folder, local time texts and the engine's log."""
import datetime
import errno
import os
import stat
import sys
import threading


CONFIG_FILE_NAME = "kolvane_backup_gui_config.json"
DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 8766

STATUS_RUNNING = "running"
STATUS_SUCCESS = "success"
STATUS_FAILED = "failed"
INTERRUPTED_TEXT = "Backup was interrupted."

DAILY, WEEKLY, MONTHLY = "daily", "weekly", "monthly"
DEFAULT_INTERVAL = 86400
DEFAULT_TIME = "02:00"

MAX_FORM_BYTES = 64 * 1024
MAX_ERROR_CHARS = 2000
PARTIAL_SUFFIX = ".partial"
BIND_RETRY_SECONDS = 5.0
READ_TIMEOUT_SECONDS = 10.0
LISTEN_BACKLOG = 1024
MAX_CONNECTIONS = 1024
# Descriptors kept free of connections: logs, the configuration, backups and their pipes.
RESERVED_DESCRIPTORS = 64
REFUSED_DRAIN_SECONDS = 2.0
LOG_SIZE_LIMIT = 10 * 1024 * 1024
REFUSAL_SUMMARY_SECONDS = 60.0

DEFAULT_EMAIL_ALERTS = {
    "enabled": False,
    "recipient": "",
    "sender": "",
    "smtp_server": "",
    "smtp_port": 587,
    "smtp_user": "",
    "smtp_password": "",
    "use_tls": True,
    "free_space_multiplier": 1.25,
    "min_free_gb": 10,
    "last_sent": {},
}


class ActionError(Exception):
    """A refusal whose text goes back to the caller as the redirect's error item."""


class ConfigUnreadable(ActionError):
    pass


class LibraryGone(ActionError):
    pass


class ConfigLockUnavailable(ActionError):
    """The configuration's lock file cannot be opened or locked, so nothing may be written."""


def shared_tools_folder():
    value = os.environ.get("KOLVANE_BACKUP_SHARED_DIR", "").strip()
    if value:
        return os.path.normpath(value)
    data_home = os.environ.get("XDG_DATA_HOME", "").strip()
    if not data_home or not os.path.isabs(data_home):
        data_home = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(os.path.normpath(data_home), "Quenstead")


def ensure_private_folder(path):
    """Creates the folder with its parents; a new last component is owner-only."""
    if os.path.isdir(path):
        return
    parent = os.path.dirname(path)
    if parent and parent != path:
        os.makedirs(parent, exist_ok=True)
    try:
        os.mkdir(path, 0o700)
        os.chmod(path, 0o700)
    except FileExistsError:
        pass


def utc_iso_now():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def local_now():
    return datetime.datetime.now().replace(microsecond=0)


def format_local(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S")


def parse_local(text):
    if not isinstance(text, str):
        return None
    try:
        return datetime.datetime.strptime(text.strip(), "%Y-%m-%d %H:%M:%S")
    except ValueError:
        return None


def printable(text):
    """Text that encodes as UTF-8: a lone surrogate read from a JSON escape is shown as its escape."""
    return str(text).encode("utf-8", "backslashreplace").decode("utf-8")


class EventLog:
    """The engine's monthly log, logs/logs-YYYY_MM.log, one line per event; also echoed to stdout.

    Bounded like the application's logs: past LOG_SIZE_LIMIT the month's file becomes "<name>.1"
    (replacing an older one) and a new file starts. Neither the logs folder nor the file is
    followed through a link; both are owner-only."""

    def __init__(self, folder, size_limit=LOG_SIZE_LIMIT):
        self.folder = os.path.join(folder, "logs")
        self.size_limit = size_limit
        self.lock = threading.Lock()
        self.folder_refused = False

    def write(self, message):
        text = " ".join(printable(message).splitlines())
        line = "[%s] %s\n" % (utc_iso_now(), text)
        with self.lock:
            self._echo(line)
            try:
                self._append("logs-%s.log" % datetime.datetime.now().strftime("%Y_%m"), line.encode("utf-8"))
            except OSError:
                pass

    @staticmethod
    def _echo(line):
        try:
            sys.stdout.write(line)
            sys.stdout.flush()
        except (OSError, ValueError):
            pass

    def _append(self, name, data):
        folder = self._open_folder()
        if folder is None:
            return
        try:
            fd = _open_log(name, folder)
            try:
                size = os.fstat(fd).st_size
                if size > 0 and size + len(data) > self.size_limit:
                    os.close(fd)
                    fd = -1
                    os.rename(name, name + ".1", src_dir_fd=folder, dst_dir_fd=folder)
                    fd = _open_log(name, folder)
                view = memoryview(data)
                while view:
                    view = view[os.write(fd, view):]
            finally:
                if fd >= 0:
                    os.close(fd)
        finally:
            os.close(folder)

    def _open_folder(self):
        """The logs folder as a descriptor; None, reported once on stdout, when it is not a real folder."""
        os.makedirs(os.path.dirname(self.folder), exist_ok=True)
        try:
            os.mkdir(self.folder, 0o700)
        except FileExistsError:
            pass
        try:
            folder = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
        except OSError as error:
            if error.errno in (errno.ELOOP, errno.ENOTDIR) and not self.folder_refused:
                self.folder_refused = True
                self._echo("[%s] Engine log not written: the logs folder %s is a link or another file, "
                           "not a folder.\n" % (utc_iso_now(), printable(self.folder)))
            return None
        info = os.fstat(folder)
        if info.st_mode & 0o077 and info.st_uid == os.geteuid():
            os.fchmod(folder, 0o700)  # made by an older engine with the default mode
        return folder


def _open_log(name, folder):
    fd = os.open(name, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW | os.O_NONBLOCK,
                 0o600, dir_fd=folder)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise OSError(errno.EINVAL, "not a regular file")
    return fd


class RefusalLog:
    """Refusals logged at a bounded rate: the first at once, then one line a minute with the count
    while refusals go on, so that no one else can grow the owner's log."""

    def __init__(self, log, interval=REFUSAL_SUMMARY_SECONDS, what="connection", source="another user"):
        self.log = log
        self.interval = interval
        self.what = what
        self.source = source
        self.lock = threading.Lock()
        self.count = 0
        self.timer = None

    def refused(self):
        with self.lock:
            if self.timer is None:
                self.log.write("Refused a %s from %s." % (self.what, self.source))
                self._start_timer()
            else:
                self.count += 1

    def _start_timer(self):
        self.timer = threading.Timer(self.interval, self._summarise)
        self.timer.daemon = True
        self.timer.start()

    def _summarise(self):
        with self.lock:
            if not self.count:
                self.timer = None
                return
            count, self.count = self.count, 0
            self.log.write("Refused %d more %s%s from %s in the last minute." % (
                count, self.what, "" if count == 1 else "s", self.source))
            self._start_timer()
