"""The engine and the shared configuration file under faults: a lock file that cannot be used,
statuses that could not be written, and the one parsed copy that readers share."""
import errno
import fcntl
import grp
import importlib
import json
import os
import pwd
import random
import shutil
import sys
import tempfile
import threading
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import (Engine, TempFolders, become_nobody, library, load_engine_module,  # noqa: E402
                            python_home, read_config, save_concurrently, save_concurrently_as_nobody, wait_for,
                            write_config)

names = load_engine_module()
config_file = importlib.import_module("kvb_engine.config_file")
CONFIG_NAME = "kolvane_backup_gui_config.json"
ADDED = (303, "message", "Project Library added.")


class Lines:
    def __init__(self):
        self.lines = []

    def write(self, message):
        self.lines.append(message)

    def matching(self, text):
        return [line for line in self.lines if text in line]


def config_bytes(path):
    with open(path, "rb") as handle:
        return handle.read()


def lock_waiters(fd):
    """How many flock calls wait on the file open as `fd`, from /proc/locks."""
    info = os.fstat(fd)
    device = "%02x:%02x:%d" % (os.major(info.st_dev), os.minor(info.st_dev), info.st_ino)
    with open("/proc/locks") as handle:
        return sum(1 for line in handle if "-> FLOCK" in line and device in line.split())


class LockFileTests(unittest.TestCase):
    def prepare(self, config):
        folders = TempFolders()
        self.addCleanup(folders.cleanup)
        os.makedirs(folders.shared, mode=0o700)
        path = os.path.join(folders.shared, CONFIG_NAME)
        write_config(path, config)
        return folders, path

    def assert_saved_as_acknowledged(self, path, results, lock, reason):
        """Every save either landed and was acknowledged, or was refused naming the lock file and
        the reason; returns how many landed."""
        saved = {entry["dbname"] for entry in read_config(path)["libraries"]} & set(results)
        acknowledged = {name for name, result in results.items() if result == ADDED}
        self.assertEqual(saved, acknowledged)
        for name, result in results.items():
            if name not in acknowledged:
                self.assertEqual(result[:2], (303, "error"), result)
                self.assertIn(lock, result[2])
                self.assertIn(reason, result[2])
        return len(saved)

    def test_every_writer_is_refused_while_the_lock_file_cannot_be_used(self):
        def link_to_file(lock):
            with open(lock + ".target", "wb") as handle:
                handle.write(b"target\n")
            os.symlink(lock + ".target", lock)

        plants = {
            "dangling link": (lambda lock: os.symlink(lock + ".gone", lock), "is a symbolic link"),
            "link to a file": (link_to_file, "is a symbolic link"),
            "folder": (os.mkdir, "is a folder"),
            "fifo": (os.mkfifo, "is not a regular file"),
        }
        for name, (plant, reason) in plants.items():
            with self.subTest(name):
                folders, path = self.prepare({"libraries": [library("A", "/a", last_backup_status="running")]})
                lock = path + ".lock"
                plant(lock)
                listing = sorted(os.listdir(folders.shared))
                before = config_bytes(path)
                engine = Engine(folders.shared).start()
                self.addCleanup(engine.stop)
                results = save_concurrently(engine, ["Lib%03d" % n for n in range(100)])
                self.assertEqual(self.assert_saved_as_acknowledged(path, results, lock, reason), 0)
                for action, body in (("/delete", "index=0&confirmed=1"), ("/backup", "index=0&confirmed=1")):
                    status, kind, text = engine.post(action, body, timeout=10)
                    self.assertEqual((status, kind), (303, "error"), action)
                    self.assertIn(lock, text)
                    self.assertIn(reason, text)
                # Nor did the start write the interrupted status, nor remove anything.
                self.assertEqual(config_bytes(path), before)
                self.assertEqual(sorted(os.listdir(folders.shared)), sorted(listing + ["logs"]))
                self.assertEqual(engine.stop(), 0)
                self.assertNotIn("Traceback", engine.output())

    def test_a_lock_file_replaced_during_a_burst_loses_no_acknowledged_save(self):
        folders, path = self.prepare({"libraries": []})
        lock = path + ".lock"
        engine = Engine(folders.shared).start()
        self.addCleanup(engine.stop)
        old = os.open(lock, os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, old)
        fcntl.flock(old, fcntl.LOCK_EX)
        results = {}
        burst = threading.Thread(target=lambda: results.update(
            save_concurrently(engine, ["Lib%03d" % n for n in range(100)])))
        burst.start()
        self.assertTrue(wait_for(lambda: lock_waiters(old) >= 10, 60))
        # The lock file is replaced by another, locked here: the saves that waited on the old
        # one must not write now, but wait on the new one.
        new = os.open(lock + ".new", os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, new)
        fcntl.flock(new, fcntl.LOCK_EX)
        os.rename(lock + ".new", lock)
        fcntl.flock(old, fcntl.LOCK_UN)
        self.assertTrue(wait_for(lambda: lock_waiters(new) >= 10, 60))
        self.assertEqual(read_config(path)["libraries"], [])
        # Some saves land, then a link takes the lock file's place and the rest are refused.
        fcntl.flock(new, fcntl.LOCK_UN)
        self.assertTrue(wait_for(lambda: len(read_config(path)["libraries"]) >= 5, 60))
        os.symlink(lock + ".gone", lock + ".link")
        os.rename(lock + ".link", lock)
        burst.join(300)
        self.assertEqual(len(results), 100)
        self.assertGreaterEqual(self.assert_saved_as_acknowledged(path, results, lock, "is a symbolic link"), 5)

    @unittest.skipUnless(os.geteuid() == 0 and os.path.exists("/usr/bin/setpriv"),
                         "needs root to run the engine as a user whom the lock file's mode keeps out")
    def test_a_lock_file_without_permission_refuses_saves(self):
        folders, path = self.prepare({"libraries": []})
        nobody = (pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid)
        os.chmod(folders.root, 0o755)
        os.chmod(python_home(), 0o755)
        os.chown(folders.shared, *nobody)
        os.chown(path, *nobody)
        lock = path + ".lock"
        os.close(os.open(lock, os.O_RDWR | os.O_CREAT, 0o600))
        before = config_bytes(path)
        engine = Engine(folders.shared)
        self.addCleanup(engine.stop)
        engine.launch(preexec_fn=become_nobody)
        self.assertTrue(wait_for(engine.healthy, 20), engine.output())
        results = save_concurrently_as_nobody(engine, ["Lib%03d" % n for n in range(50)])
        self.assertEqual(self.assert_saved_as_acknowledged(path, results, lock,
                                                           "could not be opened: Permission denied"), 0)
        self.assertEqual(config_bytes(path), before)
        os.chmod(lock, 0o666)
        self.assertEqual(save_concurrently_as_nobody(engine, ["Later"]), {"Later": ADDED})


class UnrecordedStatusTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kvb-engine-status-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.path = os.path.join(self.folder, CONFIG_NAME)
        write_config(self.path, {"libraries": [
            library("A", "/a", last_backup_status="running", last_backup_status_at="2026-01-01 02:00:00",
                    avg_duration_seconds=4.0),
            library("B", "/b")]})
        self.log = Lines()
        self.engine = names.Engine(self.folder, self.log)

    def entry(self, index=0):
        return read_config(self.path)["libraries"][index]

    def finish_backup_of_a(self):
        job = names.BackupJob("A", 0, "/a", None)
        job.succeeded = True
        self.engine.record(job, {"last_backup_status": "success", "last_backup_status_at": "2026-01-01 02:00:09",
                                 "last_backup_error": "", "last_backup_finished": "2026-01-01 02:00:09",
                                 "last_duration_seconds": 2.0}, 2.0)

    def folder_full(self):
        def fail(*args):
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        return mock.patch.object(config_file, "write_file_atomically", fail)

    def test_status_is_kept_and_written_on_a_later_tick(self):
        with self.folder_full():
            self.finish_backup_of_a()
            self.engine.record_unrecorded()  # a tick while the folder is still full
        self.assertEqual(self.entry()["last_backup_status"], "running")
        failures = self.log.matching("Status not recorded: library=A")
        self.assertEqual(len(failures), 1, self.log.lines)
        self.assertIn("No space left on device", failures[0])

        self.engine.record_unrecorded()
        entry = self.entry()
        self.assertEqual((entry["last_backup_status"], entry["last_backup_finished"], entry["avg_duration_seconds"]),
                         ("success", "2026-01-01 02:00:09", 3.0))
        self.assertEqual(self.log.matching("Status recorded: library=A"), ["Status recorded: library=A status=success"])
        written = os.stat(self.path)
        self.engine.record_unrecorded()
        self.assertEqual(os.stat(self.path).st_ino, written.st_ino)

    def test_other_writes_carry_the_kept_status_first(self):
        with self.folder_full():
            self.finish_backup_of_a()
        form = {"dbname": "C", "backup_dir": "/c", "interval_seconds": "86400", "backup_time": "02:00", "enabled": "1"}
        self.assertEqual(self.engine.action_save(form), "Project Library added.")
        self.assertEqual(self.entry()["last_backup_status"], "success")
        self.assertEqual(self.entry(2)["dbname"], "C")

        # A new backup started while a status waits overwrites it, and keeps what it does not set.
        with self.folder_full():
            self.finish_backup_of_a()
        self.engine.begin_backup(index=0)
        entry = self.entry()
        self.assertEqual((entry["last_backup_status"], entry["last_backup_finished"]),
                         ("running", "2026-01-01 02:00:09"))
        self.engine.record_unrecorded()
        self.assertEqual(self.entry()["last_backup_status"], "running")

    def test_status_of_a_removed_library_is_dropped(self):
        with self.folder_full():
            self.finish_backup_of_a()
        self.assertEqual(self.engine.action_delete({"index": "0", "confirmed": "1"}),
                         "Project Library removed. Existing backup files were not deleted.")
        self.assertEqual([entry["dbname"] for entry in read_config(self.path)["libraries"]], ["B"])
        self.assertEqual(self.engine.unrecorded, {})


class UnrecordedStatusProcessTests(unittest.TestCase):
    def test_status_refused_by_the_lock_is_written_once_the_lock_works_again(self):
        folders = TempFolders()
        self.addCleanup(folders.cleanup)
        os.makedirs(folders.shared, mode=0o700)
        go = folders.path("go")
        dump = folders.path("pg_dump")
        with open(dump, "w") as handle:
            handle.write("#!/bin/sh\nwhile [ ! -e '%s' ]; do sleep 0.05; done\nprintf PGDMP\n" % go)
        os.chmod(dump, 0o755)
        path = os.path.join(folders.shared, CONFIG_NAME)
        write_config(path, {"pg_dump_path": dump, "libraries": [library("A", folders.path("backups"))]})
        engine = Engine(folders.shared, tick_seconds=0.3).start()
        self.addCleanup(engine.stop)
        self.assertEqual(engine.post("/backup", "index=0&confirmed=1")[1], "message")
        lock = path + ".lock"
        os.symlink(lock + ".gone", lock + ".new")
        os.rename(lock + ".new", lock)
        open(go, "w").close()
        self.assertTrue(wait_for(lambda: "Status not recorded: library=A" in engine.output(), 20), engine.output())
        self.assertEqual(read_config(path)["libraries"][0]["last_backup_status"], "running")
        self.assertIn("is a symbolic link", engine.output())
        os.unlink(lock)
        self.assertTrue(wait_for(lambda: read_config(path)["libraries"][0]["last_backup_status"] == "success", 20),
                        engine.output())
        self.assertTrue(wait_for(lambda: "Status recorded: library=A status=success" in engine.output(), 10))


class SharedCopyTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kvb-engine-copy-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.store = names.ConfigStore(self.folder)
        write_config(self.store.path, {"libraries": [library("A", "/a")]})
        self.reads = 0
        real = config_file.read_regular_file

        def counted(path):
            self.reads += 1
            return real(path)
        patcher = mock.patch.object(config_file, "read_regular_file", counted)
        patcher.start()
        self.addCleanup(patcher.stop)

    def rewrite_same_size(self, in_place):
        text = config_bytes(self.store.path).replace(b'"A"', b'"Z"')
        info = os.stat(self.store.path)
        if in_place:
            with open(self.store.path, "r+b") as handle:
                handle.write(text)
            os.utime(self.store.path, ns=(info.st_atime_ns, info.st_mtime_ns))
        else:
            with open(self.store.path + ".new", "wb") as handle:
                handle.write(text)
            os.utime(self.store.path + ".new", ns=(info.st_atime_ns, info.st_mtime_ns))
            os.replace(self.store.path + ".new", self.store.path)

    def test_readers_share_one_copy_until_the_file_changes(self):
        first = self.store.snapshot()
        self.assertIs(self.store.snapshot(), first)
        self.assertIs(self.store.reader().read(), first)
        self.assertEqual(self.reads, 1)
        for name, in_place in (("replaced whole", False), ("rewritten in place, times put back", True)):
            with self.subTest(name):
                write_config(self.store.path, {"libraries": [library("A", "/a")]})
                self.store.snapshot()
                reads = self.reads
                self.rewrite_same_size(in_place)
                self.assertEqual(self.store.snapshot()["libraries"][0]["dbname"], "Z")
                self.assertEqual(self.reads, reads + 1)

    def test_writers_read_a_private_copy_and_their_write_is_shared_without_a_read(self):
        shared = self.store.snapshot()
        with self.store.locked():
            private = self.store.read()
            self.assertIsNot(private, shared)
            self.assertEqual(private, shared)
            private["libraries"].append(library("B", "/b"))
            self.store.write(private)
        self.assertEqual(len(shared["libraries"]), 1)
        reads = self.reads
        self.assertIs(self.store.snapshot(), private)
        self.assertEqual(self.reads, reads)
        self.assertEqual(read_config(self.store.path), private)

    def test_an_unparsable_file_is_parsed_once(self):
        with open(self.store.path, "w") as handle:
            handle.write('{"libraries": [')
        for _ in range(3):
            with self.assertRaises(names.ConfigUnreadable):
                self.store.snapshot()
        self.assertEqual(self.reads, 1)

    def test_the_page_reads_without_waiting_for_the_writers_lock(self):
        with self.store.locked():
            result = []
            reader = threading.Thread(target=lambda: result.append(self.store.reader().read()))
            reader.start()
            reader.join(10)
            self.assertEqual(len(result), 1)


class LargeConfigurationTests(unittest.TestCase):
    def test_pages_do_not_read_an_unchanged_file_again(self):
        folders = TempFolders()
        self.addCleanup(folders.cleanup)
        os.makedirs(folders.shared, mode=0o700)
        path = os.path.join(folders.shared, CONFIG_NAME)
        write_config(path, {"libraries": [library("A", "/a")], "notes": "x" * (20 << 20)})
        size = os.path.getsize(path)
        engine = Engine(folders.shared).start(timeout=60)
        self.addCleanup(engine.stop)

        def bytes_read():
            with open("/proc/%d/io" % engine.process.pid) as handle:
                return next(int(line.split()[1]) for line in handle if line.startswith("rchar:"))

        self.assertEqual(engine.request("GET", "/", timeout=60)[0], 200)
        before = bytes_read()
        for _ in range(5):
            self.assertEqual(engine.request("GET", "/", timeout=60)[0], 200)
        self.assertLess(bytes_read() - before, size // 10)
        # A save reads the file afresh once; the page after it shows the save without reading.
        self.assertEqual(engine.post("/save", "dbname=B&backup_dir=%2Fb&interval_seconds=86400&backup_time=02%3A00"
                                              "&enabled=1", timeout=60), ADDED)
        before = bytes_read()
        status, _, page = engine.request("GET", "/", timeout=60)
        self.assertEqual(status, 200)
        self.assertIn(b'value="B"', page)
        self.assertLess(bytes_read() - before, size // 10)


if __name__ == "__main__":
    unittest.main()


class NestingTests(unittest.TestCase):
    @staticmethod
    def depth(value):
        if isinstance(value, dict):
            return 1 + max(map(NestingTests.depth, value.values()), default=0)
        if isinstance(value, list):
            return 1 + max(map(NestingTests.depth, value), default=0)
        return 0

    @staticmethod
    def random_value(rng, depth):
        # Strings made of what could be taken for structure: brackets, quotes, escapes.
        text = "".join(rng.choice('[]{}"\\\n\u00e9a ') for _ in range(rng.randrange(6)))
        if depth == 0 or rng.random() < 0.3:
            return rng.choice([text, 1, None, True])
        children = [NestingTests.random_value(rng, depth - 1) for _ in range(rng.randrange(4))]
        if rng.random() < 0.5:
            return children
        return {text + str(i): child for i, child in enumerate(children)}

    def test_depth_is_measured_outside_strings_only(self):
        rng = random.Random(7)
        for case in range(3000):
            value = {"root": self.random_value(rng, rng.randrange(12))}
            for ascii_only in (True, False):
                data = json.dumps(value, ensure_ascii=ascii_only, indent=rng.choice([None, 2])).encode()
                with self.subTest(case=case, ascii_only=ascii_only):
                    self.assertEqual(config_file.nesting_depth(data), self.depth(value), data)

    def test_parsing_never_raises_anything_but_unreadable(self):
        # A stack already in use leaves the parser less than the bound; deep input is still only
        # an unreadable file.
        def nested_call(levels, data):
            if levels:
                return nested_call(levels - 1, data)
            return config_file.parse_configuration(data)

        bound = config_file.NESTING_LIMIT
        for depth in (bound, bound + 1, 1000, 100000):
            data = b'{"x": ' + b"[" * (depth - 1) + b"]" * (depth - 1) + b"}"
            with self.subTest(depth=depth):
                try:
                    nested_call(sys.getrecursionlimit() - 200, data)
                except names.ConfigUnreadable as problem:
                    self.assertIn("too deeply nested document", str(problem))
                    self.assertIn("The file was left unchanged.", str(problem))
