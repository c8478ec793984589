"""Runs pg_dump for a library, publishes the finished file and carries out the dashboard's actions."""
import ctypes
import datetime
import errno
import glob
import os
import re
import secrets
import shutil
import stat
import subprocess
import threading
import time

from .support import (ActionError, ConfigLockUnavailable, ConfigUnreadable, INTERRUPTED_TEXT, LibraryGone,
                      MAX_ERROR_CHARS, PARTIAL_SUFFIX, STATUS_FAILED, STATUS_RUNNING, STATUS_SUCCESS, format_local,
                      local_now, parse_local)
from .values import (Library, _INT_TEXT, conninfo_quote, double_value, find_library, is_number, libraries_of,
                     object_entries, safe_name, string_value, trimmed)
from .schedule import Schedule
from .config_file import ConfigStore, fsync_folder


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


def end_with_engine(command):
    """The command run through util-linux setpriv so that the kernel kills it when the engine's
    thread that started it dies, even by SIGKILL or the out-of-memory killer. Unchanged when
    setpriv is not installed; start-up then still keeps a partial file that a process writes."""
    setpriv = _setpriv_path()
    return [setpriv, "--pdeathsig", "KILL", "--"] + command if setpriv else command


def _setpriv_path():
    for candidate in ("/usr/bin/setpriv", "/bin/setpriv"):
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


def open_by_any_process(path):
    """Whether a process we can see holds `path` open (a dump still writing its partial file)."""
    try:
        target = os.stat(path)
    except OSError:
        return False
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        folder = "/proc/%s/fd" % pid
        try:
            descriptors = os.listdir(folder)
        except OSError:
            continue
        for fd in descriptors:
            try:
                info = os.stat(os.path.join(folder, fd))
            except OSError:
                continue
            if (info.st_dev, info.st_ino) == (target.st_dev, target.st_ino):
                return True
    return False


def dump_environment(settings):
    env = dict(os.environ)
    if settings.password is not None:
        env["PGPASSWORD"] = settings.password
    return env


# ---------------------------------------------------------------------------------------------
# Backups


_RENAME_NOREPLACE = 1


def _rename_noreplace(source, target):
    libc = ctypes.CDLL(None, use_errno=True)
    renameat2 = getattr(libc, "renameat2", None)
    if renameat2 is None:
        raise OSError(errno.ENOSYS, os.strerror(errno.ENOSYS))
    at_fdcwd = -100
    if renameat2(at_fdcwd, os.fsencode(source), at_fdcwd, os.fsencode(target), _RENAME_NOREPLACE) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code), target)


def publish_without_replacing(source, target):
    """Moves `source` to `target`, failing with FileExistsError when `target` exists. A hard link
    cannot replace anything; file systems without links get a no-replace rename."""
    try:
        os.link(source, target, follow_symlinks=False)
    except FileExistsError:
        raise
    except OSError as error:
        if error.errno not in (errno.EPERM, errno.EOPNOTSUPP, errno.EMLINK, errno.ENOSYS):
            raise
        _rename_noreplace(source, target)
        return
    try:
        os.unlink(source)
    except OSError:
        pass  # the backup is complete under its name; a hidden leftover is harmless


_STAMP = re.compile(r"[0-9]{8}_[0-9]{6}\Z")


def finished_backup_of_run(library):
    """(path, time in its name) of the newest finished backup file of the run that `library`
    records as started, or None. A file of that run is named after a moment no earlier than the
    run's start and later than the last recorded finish."""
    folder = library.backup_dir
    started = parse_local(library.entry.get("last_backup_status_at"))
    if started is None or not folder or "\0" in folder or not os.path.isabs(folder):
        return None
    previous = parse_local(library.entry.get("last_backup_finished"))
    base = safe_name(library.name)
    found = None
    for path in glob.glob(os.path.join(glob.escape(folder), "%s_*.backup" % glob.escape(base))):
        stamp = os.path.basename(path)[len(base) + 1:-len(".backup")]
        if not _STAMP.match(stamp):
            continue
        try:
            moment = datetime.datetime.strptime(stamp, "%Y%m%d_%H%M%S")
            if not stat.S_ISREG(os.lstat(path).st_mode):
                continue
        except (ValueError, OSError):
            continue
        if moment < started or (previous is not None and moment <= previous):
            continue
        if found is None or moment > found[1]:
            found = (path, moment)
    return found


def left_running(library):
    status = library.status.lower()
    return "running" in status or "started" in status


def interrupted_statuses(config):
    """The libraries of `config` left running by an engine that ended, each with the status it
    gets (put into `config`) and the run's finished file or None."""
    found = []
    for library in libraries_of(config):
        if not left_running(library):
            continue
        finished = finished_backup_of_run(library)
        if finished is not None:
            moment = format_local(finished[1])
            changes = {"last_backup_status": STATUS_SUCCESS, "last_backup_status_at": moment,
                       "last_backup_error": "", "last_backup_finished": moment}
        else:
            changes = {"last_backup_status": STATUS_FAILED, "last_backup_status_at": format_local(local_now()),
                       "last_backup_error": INTERRUPTED_TEXT}
        library.entry.update(changes)
        found.append((library, changes, finished[0] if finished is not None else None))
    return found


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


class StatusChange:
    """A library's backup status for the file, kept until it has been written there."""

    def __init__(self, name, index, changes, duration=None):
        self.name = name
        self.index = index
        self.changes = changes
        self.duration = duration  # of a successful run, which also moves the average
        self.reported = False  # a failure to write it was logged

    @property
    def key(self):
        return (self.name, self.index)

    def apply(self, config):
        """Puts the status into `config`; False when the library is no longer configured."""
        library = find_library(config, self.name, self.index)
        if library is None:
            return False
        changes = dict(self.changes)
        if self.duration is not None:
            previous = double_value(library.entry.get("avg_duration_seconds"))
            average = self.duration if previous is None or previous < 0 else (previous + self.duration) / 2
            changes["avg_duration_seconds"] = round(average, 3)
        library.entry.update(changes)
        return True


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
        # Statuses not yet in the file (it could not be written), by library name and index.
        self.unrecorded = {}
        self.unrecorded_lock = threading.Lock()

    # -- configuration helpers --------------------------------------------------------------

    def carry_unrecorded(self, config):
        """Puts the statuses not yet recorded into `config`, just read under the lock, before the
        caller changes it; returns them for write_config. A status whose library is gone is dropped."""
        with self.unrecorded_lock:
            waiting = list(self.unrecorded.values())
        carried = []
        for change in waiting:
            if change.apply(config):
                carried.append(change)
                continue
            with self.unrecorded_lock:
                if self.unrecorded.get(change.key) is change:
                    del self.unrecorded[change.key]
            self.log.write("Status not recorded: library=%s reason=no longer configured" % change.name)
        return carried

    def write_config(self, config, carried):
        """Writes `config` under the lock; the statuses carried into it are recorded with it."""
        self.config.write(config)
        with self.unrecorded_lock:
            for change in carried:
                if self.unrecorded.get(change.key) is change:
                    del self.unrecorded[change.key]
        for change in carried:
            if change.reported:
                self.log.write("Status recorded: library=%s status=%s" % (
                    change.name, change.changes.get("last_backup_status")))

    def record_unrecorded(self):
        """Writes the statuses that are not in the file yet. One that cannot be written stays
        here, so that the library does not read "running" until the engine restarts; the
        scheduler tries again on each tick."""
        with self.unrecorded_lock:
            if not self.unrecorded:
                return
        try:
            with self.config.locked():
                config = self.config.read(missing_ok=False)
                carried = self.carry_unrecorded(config)
                if carried:
                    self.write_config(config, carried)
        except (ActionError, OSError) as error:
            reason = error.strerror if isinstance(error, OSError) and error.strerror else str(error)
            with self.unrecorded_lock:
                first_failures = [change for change in self.unrecorded.values() if not change.reported]
                for change in first_failures:
                    change.reported = True
            for change in first_failures:
                self.log_unrecorded(change.name, reason)

    def log_unrecorded(self, name, reason):
        self.log.write("Status not recorded: library=%s reason=%s Kept to be written on the next schedule tick."
                       % (name, reason if reason.endswith(".") else reason + "."))

    def recover_interrupted(self):
        """Backups left "running" by an engine that ended without recording them: done when the
        run's finished file exists (only a complete dump gets its final name; its status write may
        have failed), failed otherwise. Statuses that cannot be written now are kept for the
        scheduler's next tick."""
        try:
            # The shared copy, parsed once for the pages too, tells whether any backup was left running.
            shared = self.config.snapshot(missing_ok=False)
            if not any(left_running(library) for library in libraries_of(shared)):
                return
        except ConfigUnreadable:
            return
        try:
            with self.config.locked():
                try:
                    config = self.config.read(missing_ok=False)
                except ConfigUnreadable:
                    return
                carried = self.carry_unrecorded(config)
                found = interrupted_statuses(config)
                if not found:
                    return
                try:
                    self.write_config(config, carried)
                except OSError as error:
                    return self.keep_unrecorded(found, error.strerror)
        except ConfigLockUnavailable as error:
            try:
                found = interrupted_statuses(self.config.read(missing_ok=False))
            except ConfigUnreadable:
                return
            return self.keep_unrecorded(found, str(error))
        for library, _, path in found:
            if path is not None:
                self.log.write("Backup finished earlier without its status: library=%s file=%s" % (library.name, path))
            else:
                self.log.write("Backup interrupted earlier: library=%s" % library.name)
                self.remove_partial_files(library)

    def keep_unrecorded(self, found, reason):
        with self.unrecorded_lock:
            for library, changes, _ in found:
                change = StatusChange(library.name, library.index, changes)
                change.reported = True
                self.unrecorded.setdefault(change.key, change)
        for library, _, _ in found:
            self.log_unrecorded(library.name, reason)

    def remove_partial_files(self, library):
        # A folder text no path can have would stop the engine at every start.
        if not library.backup_dir or "\0" in library.backup_dir or not os.path.isabs(library.backup_dir):
            return
        pattern = os.path.join(glob.escape(library.backup_dir), ".%s_*%s" % (glob.escape(safe_name(library.name)),
                                                                            PARTIAL_SUFFIX))
        for path in glob.glob(pattern):
            if open_by_any_process(path):
                self.log.write("Partial backup kept: a process still writes it: %s" % path)
                continue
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
            carried = self.carry_unrecorded(config)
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
                self.write_config(config, carried)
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
        change = StatusChange(job.name, job.index, changes, duration if job.succeeded else None)
        with self.unrecorded_lock:
            # A newer status of the same library replaces one still waiting; the dictionary keeps
            # the order in which they are put into the file.
            self.unrecorded.pop(change.key, None)
            self.unrecorded[change.key] = change
        self.record_unrecorded()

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
        """Gives the finished file its backup name; a file that took that name meanwhile is never
        replaced: the next second's name is tried instead."""
        with self.rename_lock:
            while True:
                stamp = datetime.datetime.now().strftime("%Y%m%d_%H%M%S")
                final = os.path.join(folder, "%s_%s.backup" % (base, stamp))
                try:
                    publish_without_replacing(temp, final)
                    return final
                except FileExistsError:
                    time.sleep(0.2)
                except OSError as error:
                    raise BackupFailure("Backup file could not be completed: %s" % error.strerror)

    def run_pg_dump(self, job, pg_dump, fd):
        command = end_with_engine(dump_command(pg_dump, job.settings, job.name))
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
            libraries = libraries_of(self.config.snapshot())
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
            carried = self.carry_unrecorded(config)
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
                self.write_config(config, carried)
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
            carried = self.carry_unrecorded(config)
            entries = object_entries(config)
            if not 0 <= index < len(entries):
                raise ActionError("Project Library was not found. Reload the dashboard and try again.")
            entry = entries[index]
            libraries = config["libraries"]
            position = next(i for i, element in enumerate(libraries) if element is entry)
            del libraries[position]
            try:
                self.write_config(config, carried)
            except OSError as error:
                raise ActionError("Shared Configuration could not be written: %s." % error.strerror)
        self.log.write("Project Library removed: library=%s" % Library(index, entry).name)
        return "Project Library removed. Existing backup files were not deleted."

    # -- schedule ---------------------------------------------------------------------------

    def run_schedule_once(self, now=None):
        """Backs up every library that is due now, one after another; returns their names."""
        now = now or local_now()
        try:
            config = self.config.snapshot(missing_ok=False)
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
                self.record_unrecorded()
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
    name = trimmed(form.get("dbname") or "")
    if not name:
        raise ActionError("Project Library name is required.")
    folder = trimmed(form.get("backup_dir") or "")
    if not folder:
        raise ActionError("Backup Destination is required.")
    # Every backup would refuse these; refusing them here keeps them out of the file.
    if not os.path.isabs(folder) or "\0" in folder:
        raise ActionError("Backup Destination must be an absolute folder path: %s" % folder.replace("\0", "\\0"))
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
