#!/usr/bin/env python3
"""Local backup engine of KOLVANE Project Backup.

Serves a small HTTP interface and dashboard on KOLVANE_BACKUP_HOST:KOLVANE_BACKUP_PORT, backs
project libraries (PostgreSQL databases) up with pg_dump in custom format, runs their schedules
and keeps their state in the shared configuration file. Python standard library only.
"""
import datetime
import errno
import fcntl
import glob
import html
import http.server
import json
import os
import re
import secrets
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import unicodedata
import urllib.parse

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


# ---------------------------------------------------------------------------------------------
# Paths and logging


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


class EventLog:
    """The engine's monthly log, logs/logs-YYYY_MM.log, one line per event; also echoed to stdout."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "logs")
        self.lock = threading.Lock()

    def write(self, message):
        text = " ".join(str(message).splitlines())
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
                    os.write(fd, line.encode("utf-8", "replace"))
                finally:
                    os.close(fd)
            except OSError:
                pass


# ---------------------------------------------------------------------------------------------
# Value readers, the same tolerant rules as the application's


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def string_value(value):
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if value == value and value not in (float("inf"), float("-inf")) and value == int(value) \
                and -2 ** 63 <= value < 2 ** 63:
            return str(int(value))
        return repr(value)
    return None


_INT_TEXT = re.compile(r"[+-]?[0-9]+\Z")


def int_value(value):
    if isinstance(value, bool):
        return 1 if value else 0
    if isinstance(value, int):
        return value if -2 ** 63 <= value < 2 ** 63 else None
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            return None
        truncated = int(value)
        return truncated if -2 ** 63 <= truncated < 2 ** 63 else None
    if isinstance(value, str):
        text = value.strip()
        if not _INT_TEXT.match(text):
            return None
        number = int(text)
        return number if -2 ** 63 <= number < 2 ** 63 else None
    return None


def bool_value(value):
    if isinstance(value, bool):
        return value
    if is_number(value):
        return value != 0
    if isinstance(value, str):
        text = value.strip().lower()
        if text in ("1", "true", "yes", "on"):
            return True
        if text in ("0", "false", "no", "off"):
            return False
    return None


def double_value(value):
    if isinstance(value, bool):
        return 1.0 if value else 0.0
    if is_number(value):
        return float(value)
    if isinstance(value, str):
        text = value.strip()
        if re.match(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\Z", text):
            return float(text)
    return None


def normalized_time(value):
    text = string_value(value) if value is not None else None
    if text is None or not isinstance(value, str):
        return DEFAULT_TIME
    pieces = [p for p in text.split(":") if p]
    if len(pieces) < 2:
        return DEFAULT_TIME
    if not _INT_TEXT.match(pieces[0]) or not _INT_TEXT.match(pieces[1]):
        return DEFAULT_TIME
    hour, minute = int(pieces[0]), int(pieces[1])
    # The dashboard reads only 64-bit numbers here; the schedule must run at the time it shows.
    if not (-2 ** 63 <= hour < 2 ** 63 and -2 ** 63 <= minute < 2 ** 63):
        return DEFAULT_TIME
    hour = min(max(hour, 0), 23)
    minute = min(max(minute, 0), 59)
    return "%02d:%02d" % (hour, minute)


def frequency_of(interval):
    if interval in (2678400, 2592000):
        return MONTHLY
    if interval == 604800:
        return WEEKLY
    return DAILY


def _extends_cluster(previous, ch):
    """Whether `ch` continues the user-perceived character that ends with `previous`."""
    if unicodedata.category(ch)[0] == "M" or ch == "\u200d" or "\U0001f3fb" <= ch <= "\U0001f3ff":
        return True
    if previous == "\u200d" or (previous == "\r" and ch == "\n"):
        return True
    return False


def characters(text):
    """Splits text into user-perceived characters: a base with its combining marks, joined emoji
    sequences and flag pairs stay together."""
    clusters = []
    regional = 0
    for ch in text:
        is_regional = "\U0001f1e6" <= ch <= "\U0001f1ff"
        if clusters and (_extends_cluster(clusters[-1][-1], ch) or (is_regional and regional % 2 == 1)):
            clusters[-1] += ch
        else:
            clusters.append(ch)
        regional = regional + 1 if is_regional else 0
    return clusters


def safe_name(name):
    """The library name as it is spelled in backup file names: each character that is not a letter,
    a number, "-", "_" or "." becomes one "_"."""
    chars = []
    for cluster in characters(name):
        if cluster in ("-", "_", ".") or unicodedata.category(cluster[0])[0] in "LN":
            chars.append(cluster)
        else:
            chars.append("_")
    result = "".join(chars).strip("_")
    return result or "database"


def conninfo_quote(value):
    return "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"


class Library:
    """One object entry of `libraries` as the engine reads it."""

    def __init__(self, index, entry):
        self.index = index
        self.entry = entry
        self.name = (string_value(entry.get("dbname")) or "").strip()
        self.backup_dir = (string_value(entry.get("backup_dir")) or "").strip()
        interval = int_value(entry.get("interval_seconds"))
        self.interval = DEFAULT_INTERVAL if interval is None else interval
        self.backup_time = normalized_time(entry.get("backup_time"))
        enabled = bool_value(entry.get("enabled"))
        self.enabled = True if enabled is None else enabled
        self.status = string_value(entry.get("last_backup_status")) or ""

    @property
    def schedule_label(self):
        prefix = {MONTHLY: "Monthly at ", WEEKLY: "Weekly at ", DAILY: "Daily at "}[frequency_of(self.interval)]
        return prefix + self.backup_time

    def last_attempt(self):
        moments = [parse_local(self.entry.get(key)) for key in ("last_backup_status_at", "last_backup_finished")]
        moments = [m for m in moments if m is not None]
        return max(moments) if moments else None


def object_entries(config):
    """The library entries in index order: the object elements of `libraries`, others skipped."""
    libraries = config.get("libraries")
    if not isinstance(libraries, list):
        return []
    return [element for element in libraries if isinstance(element, dict)]


def libraries_of(config):
    return [Library(i, entry) for i, entry in enumerate(object_entries(config))]


def find_library(config, name, index_hint):
    """The entry that a backup of `name` belongs to, even when entries before it were removed."""
    libraries = libraries_of(config)
    if 0 <= index_hint < len(libraries) and libraries[index_hint].name == name:
        return libraries[index_hint]
    for library in libraries:
        if library.name == name:
            return library
    return None


# ---------------------------------------------------------------------------------------------
# Schedule


def slot_candidate(moment, frequency, hour, minute):
    if frequency == MONTHLY:
        return moment.replace(day=1, hour=hour, minute=minute, second=0, microsecond=0)
    if frequency == WEEKLY:
        monday = moment - datetime.timedelta(days=moment.weekday())
        return monday.replace(hour=hour, minute=minute, second=0, microsecond=0)
    return moment.replace(hour=hour, minute=minute, second=0, microsecond=0)


def add_months(moment, months):
    month = moment.month - 1 + months
    return moment.replace(year=moment.year + month // 12, month=month % 12 + 1)


def previous_slot(moment, interval, backup_time):
    """The latest scheduled time at or before `moment` (naive local time)."""
    hour, minute = (int(part) for part in normalized_time(backup_time).split(":"))
    frequency = frequency_of(interval)
    candidate = slot_candidate(moment, frequency, hour, minute)
    if candidate <= moment:
        return candidate
    if frequency == MONTHLY:
        return add_months(candidate, -1)
    if frequency == WEEKLY:
        return candidate - datetime.timedelta(days=7)
    return candidate - datetime.timedelta(days=1)


def next_run(moment, interval, backup_time):
    """The next scheduled time after `moment`, by the dashboard's rule."""
    hour, minute = (int(part) for part in normalized_time(backup_time).split(":"))
    frequency = frequency_of(interval)
    candidate = slot_candidate(moment, frequency, hour, minute)
    if candidate > moment:
        return candidate
    if frequency == MONTHLY:
        return add_months(candidate, 1)
    if frequency == WEEKLY:
        return candidate + datetime.timedelta(days=7)
    return candidate + datetime.timedelta(days=1)


class Schedule:
    """Decides which libraries are due. A library is due once its latest slot lies after both its
    last attempt and the moment this engine first saw its schedule; at the first look after start
    only the last attempt counts, so one missed slot is made up then."""

    def __init__(self):
        self.seen = {}
        self.first_look = True

    def due(self, config, now):
        due = []
        current = set()
        for library in libraries_of(config):
            if not library.name:
                continue
            signature = (library.enabled, frequency_of(library.interval), library.backup_time)
            current.add(library.name)
            known = self.seen.get(library.name)
            if known is None or known[0] != signature:
                last = library.last_attempt()
                reference = None if (self.first_look and last is not None) else now
                self.seen[library.name] = (signature, reference)
            if not library.enabled:
                continue
            reference = self.seen[library.name][1]
            slot = previous_slot(now, library.interval, library.backup_time)
            last = library.last_attempt()
            if (last is None or slot > last) and (reference is None or slot > reference):
                due.append(library)
        for name in list(self.seen):
            if name not in current:
                del self.seen[name]
        self.first_look = False
        return due


# ---------------------------------------------------------------------------------------------
# Shared configuration file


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
            with open(self.path, "rb") as handle:
                data = handle.read()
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
        try:
            mode = os.stat(self.path).st_mode & 0o7777
        except FileNotFoundError:
            mode = 0o600
        write_file_atomically(self.path, data, mode)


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

    def __exit__(self, *exc):
        if self.fd >= 0:
            fcntl.flock(self.fd, fcntl.LOCK_UN)
            os.close(self.fd)
            self.fd = -1
        return False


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


# ---------------------------------------------------------------------------------------------
# Runtime settings


def _text_setting(config, key, fallback):
    value = config.get(key)
    if isinstance(value, str):
        text = value.strip()
        return text if text else fallback
    if is_number(value) or isinstance(value, bool):
        return string_value(value)
    return fallback


def _port_setting(config, key, fallback):
    value = config.get(key)
    port = None
    if isinstance(value, bool):
        port = 1 if value else 0
    elif is_number(value):
        port = int(value) if value == value and value not in (float("inf"), float("-inf")) else None
    elif isinstance(value, str) and value.strip():
        port = int(value.strip()) if _INT_TEXT.match(value.strip()) else None
    if port is None or not 1 <= port <= 65535:
        return fallback
    return port


class RuntimeSettings:
    def __init__(self, config):
        self.host = _text_setting(config, "postgres_host", "localhost")
        self.port = _port_setting(config, "postgres_port", 5432)
        self.user = _text_setting(config, "postgres_user", "postgres")
        password = config.get("postgres_password")
        # No built-in password: without a configured one, pg_dump uses its own means.
        self.password = password if isinstance(password, str) else (
            string_value(password) if is_number(password) else None)
        self.pg_dump_path = _text_setting(config, "pg_dump_path", None)


def _version_key(path, depth):
    part = path.split(os.sep)[-depth]
    numbers = re.findall(r"\d+", part)
    return tuple(int(n) for n in numbers) if numbers else (-1,)


def find_pg_dump(configured):
    if configured:
        if os.path.isfile(configured) and os.access(configured, os.X_OK):
            return configured
        raise BackupFailure("pg_dump was not found at %s." % configured)
    candidates = ["/usr/lib/postgresql/15/bin/pg_dump"]
    for pattern in ("/usr/lib/postgresql/*/bin/pg_dump", "/opt/PostgreSQL/*/bin/pg_dump"):
        candidates += sorted(glob.glob(pattern), key=lambda p: _version_key(p, 3), reverse=True)
    for candidate in candidates:
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    found = shutil.which("pg_dump")
    if found:
        return found
    raise BackupFailure("pg_dump was not found. Install the PostgreSQL client tools or set pg_dump_path.")


def dump_command(pg_dump, settings, database):
    # Every connection value is quoted, so no library name can become an option or a parameter.
    conninfo = " ".join([
        "host=" + conninfo_quote(settings.host),
        "port=" + conninfo_quote(str(settings.port)),
        "user=" + conninfo_quote(settings.user),
        "dbname=" + conninfo_quote(database),
    ])
    return [pg_dump, "-Fc", "--no-password", "-d", conninfo]


def dump_environment(settings):
    env = dict(os.environ)
    if settings.password is not None:
        env["PGPASSWORD"] = settings.password
    return env


# ---------------------------------------------------------------------------------------------
# Backups


class BackupFailure(Exception):
    pass


class BackupInterrupted(Exception):
    pass


class BackupJob:
    def __init__(self, name, index, backup_dir, settings):
        self.name = name
        self.index = index
        self.backup_dir = backup_dir
        self.settings = settings
        self.process = None
        self.done = threading.Event()
        self.succeeded = False
        self.error = ""


def redact(text, password):
    if password and len(password) >= 3:
        text = text.replace(password, "<redacted>")
    return text


class Engine:
    def __init__(self, folder, log):
        self.folder = folder
        self.log = log
        self.config = ConfigStore(folder)
        self.jobs = {}
        self.jobs_lock = threading.Lock()
        self.rename_lock = threading.Lock()
        self.full_backup_lock = threading.Lock()
        self.stopping = threading.Event()
        self.schedule = Schedule()

    # -- configuration helpers --------------------------------------------------------------

    def recover_interrupted(self):
        """Backups left "running" by an engine that ended without recording them failed."""
        with self.config.locked():
            try:
                config = self.config.read(missing_ok=False)
            except ConfigUnreadable:
                return
            interrupted = []
            for library in libraries_of(config):
                status = library.status.lower()
                if "running" in status or "started" in status:
                    library.entry.update({
                        "last_backup_status": STATUS_FAILED,
                        "last_backup_status_at": format_local(local_now()),
                        "last_backup_error": INTERRUPTED_TEXT,
                    })
                    interrupted.append(library)
            if not interrupted:
                return
            try:
                self.config.write(config)
            except OSError as error:
                self.log.write("Interrupted backups not recorded: %s" % error.strerror)
                return
        for library in interrupted:
            self.log.write("Backup interrupted earlier: library=%s" % library.name)
            self.remove_partial_files(library)

    def remove_partial_files(self, library):
        # A folder text no path can have would stop the engine at every start.
        if not library.backup_dir or "\0" in library.backup_dir or not os.path.isabs(library.backup_dir):
            return
        pattern = os.path.join(glob.escape(library.backup_dir), ".%s_*%s" % (glob.escape(safe_name(library.name)),
                                                                            PARTIAL_SUFFIX))
        for path in glob.glob(pattern):
            try:
                os.unlink(path)
                self.log.write("Removed partial backup: %s" % path)
            except OSError:
                pass

    # -- starting and running backups -------------------------------------------------------

    def begin_backup(self, index=None, name=None):
        """Marks one library running in the file and returns its job (not yet run)."""
        with self.config.locked():
            config = self.config.read()
            if name is None:
                libraries = libraries_of(config)
                if index is None or not 0 <= index < len(libraries):
                    raise ActionError("Project Library was not found. Reload the dashboard and try again.")
                library = libraries[index]
            else:
                library = find_library(config, name, index if index is not None else -1)
                if library is None:
                    raise LibraryGone("Project Library %s is no longer configured." % name)
            if not library.name:
                raise ActionError("Project Library has no database name.")
            job = BackupJob(library.name, library.index, library.backup_dir, RuntimeSettings(config))
            with self.jobs_lock:
                if self.stopping.is_set():
                    raise ActionError("Backup service is stopping.")
                if library.name in self.jobs:
                    raise ActionError("Backup is already running for %s." % library.name)
                self.jobs[library.name] = job
            library.entry.update({
                "last_backup_status": STATUS_RUNNING,
                "last_backup_status_at": format_local(local_now()),
                "last_backup_error": "",
            })
            try:
                self.config.write(config)
            except OSError as error:
                with self.jobs_lock:
                    del self.jobs[library.name]
                job.done.set()
                raise ActionError("Shared Configuration could not be written: %s." % error.strerror)
        self.log.write("Backup started: library=%s destination=%s" % (job.name, job.backup_dir))
        return job

    def running_job(self, name):
        with self.jobs_lock:
            return self.jobs.get(name)

    def run_job(self, job):
        started = time.monotonic()
        try:
            path = self.dump(job)
            job.succeeded = True
            self.log.write("Backup finished: library=%s file=%s" % (job.name, path))
        except BackupInterrupted:
            job.error = INTERRUPTED_TEXT
        except BackupFailure as failure:
            job.error = redact(str(failure), job.settings.password)[:MAX_ERROR_CHARS]
        except Exception as error:  # never leave a library marked running
            job.error = redact("Backup failed: %s" % error, job.settings.password)[:MAX_ERROR_CHARS]
        duration = round(time.monotonic() - started, 3)
        finished = format_local(local_now())
        changes = {"last_backup_status_at": finished, "last_duration_seconds": duration}
        if job.succeeded:
            changes.update({"last_backup_status": STATUS_SUCCESS, "last_backup_error": "",
                            "last_backup_finished": finished})
        else:
            changes.update({"last_backup_status": STATUS_FAILED, "last_backup_error": job.error})
            self.log.write("Backup failed: library=%s error=%s" % (job.name, job.error))
        self.record(job, changes, duration)
        with self.jobs_lock:
            self.jobs.pop(job.name, None)
        job.done.set()
        return job.succeeded

    def record(self, job, changes, duration):
        with self.config.locked():
            try:
                config = self.config.read(missing_ok=False)
            except ConfigUnreadable as error:
                self.log.write("Status not recorded: library=%s reason=%s" % (job.name, error))
                return
            library = find_library(config, job.name, job.index)
            if library is None:
                self.log.write("Status not recorded: library=%s reason=no longer configured" % job.name)
                return
            if job.succeeded:
                previous = double_value(library.entry.get("avg_duration_seconds"))
                average = duration if previous is None or previous < 0 else (previous + duration) / 2
                changes["avg_duration_seconds"] = round(average, 3)
            library.entry.update(changes)
            try:
                self.config.write(config)
            except OSError as error:
                self.log.write("Status not recorded: library=%s reason=%s" % (job.name, error.strerror))

    def dump(self, job):
        folder = job.backup_dir
        if not folder:
            raise BackupFailure("No Backup Destination is set for this Project Library.")
        if not os.path.isabs(folder):
            raise BackupFailure("Backup Destination must be an absolute folder path: %s" % folder)
        pg_dump = find_pg_dump(job.settings.pg_dump_path)
        created = not os.path.isdir(folder)
        try:
            os.makedirs(folder, exist_ok=True)
        except OSError as error:
            raise BackupFailure("Backup Destination could not be created: %s: %s" % (folder, error.strerror))
        if created:
            fsync_folder(os.path.dirname(folder.rstrip(os.sep)) or os.sep)
        base = safe_name(job.name)
        stamp = datetime.datetime.now().strftime("%Y%m%d_%H%M%S")
        temp = os.path.join(folder, ".%s_%s.%s%s" % (base, stamp, secrets.token_hex(4), PARTIAL_SUFFIX))
        try:
            fd = os.open(temp, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
        except OSError as error:
            raise BackupFailure("Backup Destination is not writable: %s: %s" % (folder, error.strerror))
        try:
            self.run_pg_dump(job, pg_dump, fd)
            os.fsync(fd)
            os.lseek(fd, 0, os.SEEK_SET)
            if os.read(fd, 5) != b"PGDMP":
                raise BackupFailure("pg_dump did not write a complete backup.")
            os.close(fd)
            fd = -1
            final = self.publish(temp, folder, base)
        except BaseException:
            if fd >= 0:
                os.close(fd)
            try:
                os.unlink(temp)
            except OSError:
                pass
            raise
        fsync_folder(folder)
        return final

    def publish(self, temp, folder, base):
        """Renames the finished file to its backup name without replacing an existing backup."""
        with self.rename_lock:
            while True:
                stamp = datetime.datetime.now().strftime("%Y%m%d_%H%M%S")
                final = os.path.join(folder, "%s_%s.backup" % (base, stamp))
                if not os.path.lexists(final):
                    break
                time.sleep(0.2)
            try:
                os.rename(temp, final)
            except OSError as error:
                raise BackupFailure("Backup file could not be completed: %s" % error.strerror)
        return final

    def run_pg_dump(self, job, pg_dump, fd):
        command = dump_command(pg_dump, job.settings, job.name)
        with self.jobs_lock:
            if self.stopping.is_set():
                raise BackupInterrupted()
            try:
                job.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=fd, stderr=subprocess.PIPE,
                                               env=dump_environment(job.settings), close_fds=True,
                                               start_new_session=True)
            except OSError as error:
                raise BackupFailure("pg_dump could not be started: %s" % error.strerror)
        _, stderr = job.process.communicate()
        code = job.process.returncode
        if code != 0 and self.stopping.is_set():
            raise BackupInterrupted()
        if code != 0:
            message = stderr.decode("utf-8", "replace").strip()
            raise BackupFailure(message or "pg_dump ended with status %d." % code)

    def backup_in_background(self, job):
        thread = threading.Thread(target=self.run_job, args=(job,), name="backup-" + job.name, daemon=True)
        thread.start()
        return thread

    def backup_synchronously(self, library):
        """One backup of `library`; a backup of it already under way counts as this one."""
        while True:
            existing = self.running_job(library.name)
            if existing is not None:
                existing.done.wait()
                return existing.succeeded
            try:
                job = self.begin_backup(index=library.index, name=library.name)
            except ActionError:
                if self.running_job(library.name) is not None:
                    continue
                raise
            return self.run_job(job)

    # -- actions ----------------------------------------------------------------------------

    def action_backup(self, form):
        if form.get("confirmed") != "1":
            raise ActionError("Backup was not confirmed.")
        index = parse_index(form.get("index"))
        job = self.begin_backup(index=index)
        self.backup_in_background(job)
        return "Backup started for %s." % job.name

    def action_backup_all(self, form):
        if not self.full_backup_lock.acquire(blocking=False):
            raise ActionError("Full Backup is already running.")
        try:
            with self.config.locked():
                config = self.config.read()
            libraries = libraries_of(config)
            if not libraries:
                return "Full Backup finished: no Project Libraries are configured."
            self.log.write("Full Backup started: libraries=%d" % len(libraries))
            failed = 0
            done = 0
            for library in libraries:
                if self.stopping.is_set():
                    raise ActionError("Full Backup was interrupted.")
                try:
                    ok = self.backup_synchronously(library)
                except LibraryGone:
                    continue
                except ActionError as error:
                    self.log.write("Full Backup item refused: library=%s reason=%s" % (library.name, error))
                    ok = False
                done += 1
                failed += 0 if ok else 1
            self.log.write("Full Backup finished: libraries=%d failed=%d" % (done, failed))
            if failed:
                raise ActionError("Full Backup failed for %d of %d Project Libraries." % (failed, done))
            return "Full Backup completed: %d Project %s backed up." % (
                done, "Library" if done == 1 else "Libraries")
        finally:
            self.full_backup_lock.release()

    def action_save(self, form):
        values = validate_library_form(form)
        editing = "index" in form
        index = parse_index(form.get("index")) if editing else None
        with self.config.locked():
            config = self.config.read()
            libraries = libraries_of(config)
            if editing and not 0 <= index < len(libraries):
                raise ActionError("Project Library was not found. Reload the dashboard and try again.")
            for library in libraries:
                if library.name == values["dbname"] and (not editing or library.index != index):
                    raise ActionError("Project Library %s is already protected." % values["dbname"])
            if editing:
                target = libraries[index]
                if target.name != values["dbname"] and self.running_job(target.name) is not None:
                    raise ActionError("Backup is running for %s. Rename it when the backup has finished."
                                      % target.name)
                target.entry.update(values)
            else:
                if not isinstance(config.get("libraries"), list):
                    if "libraries" in config:
                        raise ActionError("Shared Configuration could not be read: libraries must be a list. "
                                          "The file was left unchanged.")
                    config["libraries"] = []
                config["libraries"].append(values)
            try:
                self.config.write(config)
            except OSError as error:
                raise ActionError("Shared Configuration could not be written: %s." % error.strerror)
        self.log.write("Project Library %s: library=%s destination=%s schedule=%s enabled=%s" % (
            "edited" if editing else "added", values["dbname"], values["backup_dir"], values["interval_seconds"],
            values["enabled"]))
        return "Project Library saved." if editing else "Project Library added."

    def action_delete(self, form):
        if form.get("confirmed") != "1":
            raise ActionError("Removal was not confirmed.")
        index = parse_index(form.get("index"))
        with self.config.locked():
            config = self.config.read()
            entries = object_entries(config)
            if not 0 <= index < len(entries):
                raise ActionError("Project Library was not found. Reload the dashboard and try again.")
            entry = entries[index]
            libraries = config["libraries"]
            position = next(i for i, element in enumerate(libraries) if element is entry)
            del libraries[position]
            try:
                self.config.write(config)
            except OSError as error:
                raise ActionError("Shared Configuration could not be written: %s." % error.strerror)
        self.log.write("Project Library removed: library=%s" % Library(index, entry).name)
        return "Project Library removed. Existing backup files were not deleted."

    # -- schedule ---------------------------------------------------------------------------

    def run_schedule_once(self, now=None):
        """Backs up every library that is due now, one after another; returns their names."""
        now = now or local_now()
        with self.config.locked():
            try:
                config = self.config.read(missing_ok=False)
            except ConfigUnreadable:
                return []
        ran = []
        for library in self.schedule.due(config, now):
            if self.stopping.is_set():
                break
            if self.running_job(library.name) is not None:
                continue
            self.log.write("Scheduled backup due: library=%s schedule=%s" % (library.name, library.schedule_label))
            try:
                job = self.begin_backup(index=library.index, name=library.name)
            except ActionError as error:
                self.log.write("Scheduled backup skipped: library=%s reason=%s" % (library.name, error))
                continue
            self.run_job(job)
            ran.append(library.name)
        return ran

    def schedule_loop(self, tick_seconds):
        while not self.stopping.is_set():
            try:
                self.run_schedule_once()
            except Exception as error:  # the schedule must keep running
                self.log.write("Schedule error: %s" % error)
            self.stopping.wait(tick_seconds)

    # -- shutdown ---------------------------------------------------------------------------

    def stop_backups(self, grace_seconds=10.0):
        with self.jobs_lock:
            self.stopping.set()
            jobs = list(self.jobs.values())
        for job in jobs:
            if job.process is not None and job.process.poll() is None:
                job.process.terminate()
        deadline = time.monotonic() + grace_seconds
        for job in jobs:
            if not job.done.wait(max(0.0, deadline - time.monotonic())):
                if job.process is not None and job.process.poll() is None:
                    job.process.kill()
                job.done.wait(5)


def parse_index(value):
    if value is None or not re.match(r"[0-9]{1,18}\Z", value):
        raise ActionError("Project Library index is not valid.")
    return int(value)


_TIME_TEXT = re.compile(r"([01][0-9]|2[0-3]):[0-5][0-9]\Z")


def validate_library_form(form):
    name = (form.get("dbname") or "").strip()
    if not name:
        raise ActionError("Project Library name is required.")
    folder = (form.get("backup_dir") or "").strip()
    if not folder:
        raise ActionError("Backup Destination is required.")
    interval_text = (form.get("interval_seconds") or "").strip()
    if not re.match(r"[0-9]{1,18}\Z", interval_text) or int(interval_text) <= 0:
        raise ActionError("Schedule interval must be a positive whole number of seconds.")
    backup_time = (form.get("backup_time") or "").strip()
    if not _TIME_TEXT.match(backup_time):
        raise ActionError("Backup time must be HH:MM between 00:00 and 23:59.")
    enabled = form.get("enabled")
    if enabled not in ("0", "1"):
        raise ActionError("Automation must be 0 or 1.")
    return {"dbname": name, "backup_dir": folder, "interval_seconds": int(interval_text),
            "backup_time": backup_time, "enabled": enabled == "1"}


# ---------------------------------------------------------------------------------------------
# Who is talking to us


def _proc_address(text, family):
    address, port = text.split(":")
    raw = bytes.fromhex(address)
    # The kernel prints each 32-bit word in host order.
    packed = b"".join(struct.pack("=I", struct.unpack(">I", raw[i:i + 4])[0]) for i in range(0, len(raw), 4))
    if family == socket.AF_INET:
        host = socket.inet_ntop(socket.AF_INET, packed)
    else:
        host = socket.inet_ntop(socket.AF_INET6, packed)
        if host.startswith("::ffff:") and "." in host:
            host = host[7:]
    return host, int(port, 16)


def _plain_host(host):
    return host[7:] if host.startswith("::ffff:") and "." in host else host


def peer_uid(peer, local):
    """The uid owning the client end of a TCP connection, from /proc/net; None when unknown."""
    want_local = (_plain_host(peer[0]), peer[1])
    want_remote = (_plain_host(local[0]), local[1])
    for name, family in (("/proc/net/tcp", socket.AF_INET), ("/proc/net/tcp6", socket.AF_INET6)):
        try:
            with open(name, "r") as handle:
                lines = handle.readlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if len(fields) < 8:
                continue
            try:
                if (_proc_address(fields[1], family) == want_local
                        and _proc_address(fields[2], family) == want_remote):
                    return int(fields[7])
            except (ValueError, OSError, struct.error):
                continue
    return None


def peer_check_available():
    return os.path.exists("/proc/net/tcp")


# ---------------------------------------------------------------------------------------------
# HTTP


def redirect_location(kind, text):
    return "/?%s=%s" % (kind, urllib.parse.quote(text, safe=""))


def render_dashboard(engine, query):
    esc = lambda value: html.escape(str(value), quote=True)
    message = (query.get("message") or [""])[0].strip()
    error = (query.get("error") or [""])[0].strip()
    parts = ["<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<title>KOLVANE Project Backup</title><style>",
             "body{font-family:sans-serif;margin:24px;background:#f4f5f7;color:#1d1f23}",
             "table{border-collapse:collapse;width:100%;background:#fff}",
             "th,td{border:1px solid #d5d8de;padding:6px;text-align:left;vertical-align:top;font-size:13px}",
             ".msg{padding:10px;border-radius:6px;margin-bottom:12px}.ok{background:#dff5e3}",
             ".err{background:#fde2e1}form{display:inline-block;margin:2px}input{font-size:12px}",
             "</style></head><body><h1>KOLVANE Project Backup</h1>"]
    if message:
        parts.append("<div class=\"msg ok\">%s</div>" % esc(message))
    if error:
        parts.append("<div class=\"msg err\">%s</div>" % esc(error))
    try:
        with engine.config.locked():
            config = engine.config.read()
        libraries = libraries_of(config)
    except ConfigUnreadable as problem:
        parts.append("<div class=\"msg err\">%s</div>" % esc(problem))
        libraries = []
    parts.append("<p>Shared Configuration: %s</p>" % esc(engine.config.path))
    parts.append("<form method=\"post\" action=\"/backup-all\"><input type=\"hidden\" name=\"lang\" value=\"en\">"
                 "<button type=\"submit\">Full Backup Now</button></form>")
    parts.append("<h2>Project Libraries</h2>")
    if not libraries:
        parts.append("<p>No Project Libraries are configured.</p>")
    else:
        parts.append("<table><tr><th>#</th><th>Project Library</th><th>Backup Destination</th><th>Schedule</th>"
                     "<th>Automation</th><th>Next Run</th><th>Status</th><th>Status Time</th><th>Last Finished</th>"
                     "<th>Last Error</th><th>Duration</th><th>Actions</th></tr>")
        for library in libraries:
            entry = library.entry
            duration = double_value(entry.get("last_duration_seconds"))
            average = double_value(entry.get("avg_duration_seconds"))
            running = engine.running_job(library.name) is not None
            cells = [library.index, library.name or "Project Library %d" % (library.index + 1),
                     library.backup_dir or "Not selected", library.schedule_label,
                     "On" if library.enabled else "Paused",
                     format_local(next_run(local_now(), library.interval, library.backup_time))
                     if library.enabled else "Automation paused",
                     library.status or "-", string_value(entry.get("last_backup_status_at")) or "-",
                     string_value(entry.get("last_backup_finished")) or "-",
                     string_value(entry.get("last_backup_error")) or "-",
                     ("%.1f s (avg %.1f s)" % (duration, average or duration)) if duration is not None else "-"]
            row = "".join("<td>%s</td>" % esc(cell) for cell in cells)
            actions = (
                "<form method=\"post\" action=\"/backup\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
                "<label><input type=\"checkbox\" name=\"confirmed\" value=\"1\" required> confirm</label>"
                "<button type=\"submit\"%s>Backup Now</button></form>"
                "<form method=\"post\" action=\"/delete\"><input type=\"hidden\" name=\"index\" value=\"%d\">"
                "<input type=\"hidden\" name=\"lang\" value=\"en\">"
                "<label><input type=\"checkbox\" name=\"confirmed\" value=\"1\" required> confirm</label>"
                "<button type=\"submit\">Remove</button></form>" % (
                    library.index, " disabled" if running else "", library.index))
            actions += library_form(esc, library)
            parts.append("<tr>%s<td>%s</td></tr>" % (row, actions))
        parts.append("</table>")
    parts.append("<h2>Add Project Library</h2>")
    parts.append(library_form(esc, None))
    parts.append("</body></html>")
    return "".join(parts)


def library_form(esc, library):
    interval = library.interval if library else DEFAULT_INTERVAL
    options = "".join("<option value=\"%d\"%s>%s</option>" % (
        seconds, " selected" if frequency_of(interval) == frequency_of(seconds) else "", title)
        for seconds, title in ((86400, "Daily"), (604800, "Weekly"), (2592000, "Monthly")))
    index_field = "<input type=\"hidden\" name=\"index\" value=\"%d\">" % library.index if library else ""
    enabled = library.enabled if library else True
    return ("<form method=\"post\" action=\"/save\">%s"
            "<input name=\"dbname\" placeholder=\"Project Library\" required value=\"%s\">"
            "<input name=\"backup_dir\" placeholder=\"Backup Destination\" required value=\"%s\">"
            "<select name=\"interval_seconds\">%s</select>"
            "<input name=\"backup_time\" pattern=\"([01][0-9]|2[0-3]):[0-5][0-9]\" required value=\"%s\">"
            "<select name=\"enabled\"><option value=\"1\"%s>Automation on</option>"
            "<option value=\"0\"%s>Automation paused</option></select>"
            "<input type=\"hidden\" name=\"lang\" value=\"en\"><button type=\"submit\">%s</button></form>") % (
        index_field, esc(library.name if library else ""), esc(library.backup_dir if library else ""), options,
        esc(library.backup_time if library else DEFAULT_TIME), " selected" if enabled else "",
        "" if enabled else " selected", "Save" if library else "Add")


class EngineServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, engine, family):
        self.address_family = family
        self.engine = engine
        super().__init__(address, EngineRequestHandler)

    def own_hosts(self):
        host, port = self.server_address[0], self.server_address[1]
        shown = "[%s]" % host if ":" in host else host
        names = {("%s:%d" % (shown, port)).lower()}
        if host in ("127.0.0.1", "::1"):
            names.add("localhost:%d" % port)
        return names

    def own_origins(self):
        return {"http://" + name for name in self.own_hosts()}


class EngineRequestHandler(http.server.BaseHTTPRequestHandler):
    server_version = "KolvaneBackupEngine/1.0"
    sys_version = ""

    ACTIONS = {"/backup": "action_backup", "/backup-all": "action_backup_all", "/save": "action_save",
               "/delete": "action_delete"}

    def log_message(self, format, *args):
        pass

    def setup(self):
        super().setup()
        self.peer_allowed = True
        if peer_check_available():
            uid = peer_uid(self.client_address, self.connection.getsockname())
            self.peer_allowed = uid is not None and uid == os.geteuid()

    def refuse(self, status, text):
        body = (text + "\n").encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def request_allowed(self, post):
        if not self.peer_allowed:
            self.server.engine.log.write("Refused a connection from another user.")
            return self.refuse(403, "Forbidden: connection from another user.")
        host = (self.headers.get("Host") or "").strip().lower()
        if host not in self.server.own_hosts():
            return self.refuse(403, "Forbidden: unknown host.")
        origin = self.headers.get("Origin")
        if post and origin is not None and origin.strip().lower() not in self.server.own_origins():
            self.server.engine.log.write("Refused a request from another origin.")
            return self.refuse(403, "Forbidden: cross-origin request.")
        return True

    def do_GET(self):
        if self.request_allowed(post=False) is not True:
            return
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/":
            return self.refuse(404, "Not found.")
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = render_dashboard(self.server.engine, query).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Frame-Options", "DENY")
        self.end_headers()
        self.wfile.write(body)

    def read_form(self):
        try:
            length = int(self.headers.get("Content-Length") or "0")
        except ValueError:
            length = -1
        if length < 0 or length > MAX_FORM_BYTES:
            return None
        data = self.rfile.read(length) if length else b""
        try:
            pairs = urllib.parse.parse_qsl(data.decode("utf-8"), keep_blank_values=True, errors="strict")
        except (UnicodeDecodeError, ValueError):
            return None
        form = {}
        for name, value in pairs:
            form.setdefault(name, value)
        return form

    def do_POST(self):
        form = self.read_form()
        if self.request_allowed(post=True) is not True:
            return
        path = urllib.parse.urlsplit(self.path).path
        action = self.ACTIONS.get(path)
        if action is None:
            return self.refuse(404, "Not found.")
        engine = self.server.engine
        if form is None:
            location = redirect_location("error", "The request could not be read.")
        else:
            try:
                location = redirect_location("message", getattr(engine, action)(form))
            except ActionError as error:
                engine.log.write("Action refused: %s reason=%s" % (path, error))
                location = redirect_location("error", str(error))
            except Exception as error:  # report, never drop the connection silently
                engine.log.write("Action failed: %s error=%r" % (path, error))
                location = redirect_location("error", "The request failed: %s" % error)
        self.send_response(303)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()


# ---------------------------------------------------------------------------------------------
# Start and end


def bind_server(engine, host, port, exact):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    deadline = time.monotonic() + BIND_RETRY_SECONDS
    while True:
        try:
            return EngineServer((host, port), engine, family)
        except OSError as error:
            if not exact:
                break
            # An engine that was just told to stop keeps the port while it records its backups.
            if error.errno == errno.EADDRINUSE and time.monotonic() < deadline:
                time.sleep(0.1)
                continue
            engine.log.write("Backup engine could not listen on %s:%d: %s" % (host, port, error.strerror))
            return None
    return EngineServer((host, 0), engine, family)


def main():
    folder = shared_tools_folder()
    try:
        ensure_private_folder(folder)
    except OSError as error:
        sys.stderr.write("Shared tools folder %s could not be created: %s\n" % (folder, error.strerror))
        return 2
    log = EventLog(folder)
    engine = Engine(folder, log)
    host = os.environ.get("KOLVANE_BACKUP_HOST", "").strip() or DEFAULT_HOST
    port_text = os.environ.get("KOLVANE_BACKUP_PORT", "").strip()
    port = int(port_text) if port_text.isdigit() and 0 < int(port_text) < 65536 else DEFAULT_PORT
    exact = os.environ.get("KOLVANE_BACKUP_REQUIRE_EXACT_PORT") == "1"
    server = bind_server(engine, host, port, exact)
    if server is None:
        return 3

    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    # Only the engine that holds the port may declare earlier backups interrupted.
    engine.recover_interrupted()
    address = server.server_address
    log.write("Backup engine listening on http://%s:%d shared=%s" % (address[0], address[1], folder))
    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
    serving.start()
    tick = float(os.environ.get("KOLVANE_BACKUP_SCHEDULE_TICK_SECONDS", "") or 30)
    scheduler = threading.Thread(target=engine.schedule_loop, args=(tick,), daemon=True)
    scheduler.start()

    while not stop.wait(0.5):
        pass
    log.write("Backup engine stopping.")
    engine.stop_backups()
    server.shutdown()
    server.server_close()
    log.write("Backup engine stopped.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
