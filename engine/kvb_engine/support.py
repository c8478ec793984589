"""Constants, refusals, the shared tools folder, local time texts and the engine's log."""
import datetime
import os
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
    """The engine's monthly log, logs/logs-YYYY_MM.log, one line per event; also echoed to stdout."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "logs")
        self.lock = threading.Lock()

    def write(self, message):
        text = " ".join(printable(message).splitlines())
        line = "[%s] %s\n" % (utc_iso_now(), text)
        with self.lock:
            try:
                sys.stdout.write(line)
                sys.stdout.flush()
            except (OSError, ValueError):
                pass
            try:
                os.makedirs(self.folder, exist_ok=True)
                path = os.path.join(self.folder, "logs-%s.log" % datetime.datetime.now().strftime("%Y_%m"))
                fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
                try:
                    os.write(fd, line.encode("utf-8"))
                finally:
                    os.close(fd)
            except OSError:
                pass
