"""The engine's writes to the shared tools folder: its log stays bounded and owner-only, nothing is
written through a link planted in the folder, and refused connections cannot grow the log."""
import contextlib
import datetime
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import SYSTEM_PYTHON, Engine, TempFolders, load_engine_module, wait_for  # noqa: E402

engine = load_engine_module()

ENTRY = re.compile(r"\A\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] (t\d-\d{4}) x+\Z")


def month_log_name():
    return "logs-%s.log" % datetime.datetime.now().strftime("%Y_%m")


def file_state(path):
    """Bytes and mode of a file, to show that nothing touched it."""
    with open(path, "rb") as handle:
        return handle.read(), os.stat(path).st_mode


class LogFolderTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory(prefix="kvb-engine-logs-")
        self.fresh_folders()

    def fresh_folders(self):
        """A new shared tools folder and a folder outside it."""
        root = tempfile.mkdtemp(dir=self.temp.name)
        self.shared = os.path.join(root, "shared")
        os.mkdir(self.shared, 0o700)
        self.logs = os.path.join(self.shared, "logs")
        self.outside = os.path.join(root, "outside")
        os.mkdir(self.outside)

    def tearDown(self):
        self.temp.cleanup()

    def entries(self, path):
        """The entry names in a log file; fails on any line that is not one whole entry."""
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
        self.assertTrue(text.endswith("\n"), path)
        names = []
        for line in text[:-1].split("\n"):
            match = ENTRY.match(line)
            self.assertIsNotNone(match, line)
            names.append(match.group(1))
        return names


class RotationTest(LogFolderTest):
    def test_rotation_keeps_two_bounded_files_of_whole_entries(self):
        limit = 8192
        line_bytes = len("[2026-01-01T00:00:00Z] t0-0000 " + "x" * 40 + "\n")
        cases = [
            # (threads, entries per thread): many rotations by one writer; one rotation that
            # two writers race across, where every entry must survive.
            (1, 10 * limit // line_bytes),
            (2, (limit + limit // 2) // line_bytes // 2),
        ]
        for threads, per_thread in cases:
            with self.subTest(threads=threads):
                folder = tempfile.mkdtemp(dir=self.temp.name)
                log = engine.EventLog(folder, size_limit=limit)

                def write(thread):
                    for number in range(per_thread):
                        log.write("t%d-%04d %s" % (thread, number, "x" * 40))

                with contextlib.redirect_stdout(io.StringIO()):
                    workers = [threading.Thread(target=write, args=(n,)) for n in range(threads)]
                    for worker in workers:
                        worker.start()
                    for worker in workers:
                        worker.join()

                current = os.path.join(folder, "logs", month_log_name())
                rotated = current + ".1"
                self.assertEqual(sorted(os.listdir(os.path.join(folder, "logs"))),
                                 sorted([os.path.basename(current), os.path.basename(rotated)]))
                for path in (current, rotated):
                    self.assertLessEqual(os.path.getsize(path), limit)
                    self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
                older, newer = self.entries(rotated), self.entries(current)
                if threads == 1:
                    # The newest entries, in order, with nothing missing at the seam.
                    expected = ["t0-%04d" % n for n in range(per_thread)]
                    self.assertEqual(older + newer, expected[-len(older + newer):])
                else:
                    expected = {"t%d-%04d" % (t, n) for t in range(threads) for n in range(per_thread)}
                    self.assertEqual(sorted(older + newer), sorted(expected))

    def test_logs_folder_is_owner_only(self):
        cases = [("made by the log", None), ("left open by an older engine", 0o755)]
        for name, existing_mode in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.temp.name)
                logs = os.path.join(folder, "logs")
                if existing_mode is not None:
                    os.mkdir(logs)
                    os.chmod(logs, existing_mode)
                with contextlib.redirect_stdout(io.StringIO()):
                    engine.EventLog(folder).write("entry")
                self.assertEqual(os.stat(logs).st_mode & 0o777, 0o700)
                self.assertEqual(os.stat(os.path.join(logs, month_log_name())).st_mode & 0o777, 0o600)


class LinkTest(LogFolderTest):
    def plant_file_link(self, name):
        target = os.path.join(self.outside, "target")
        with open(target, "wb") as handle:
            handle.write(b"outside\n")
        os.symlink(target, os.path.join(self.shared, name))
        return target

    def test_no_writer_follows_a_link_in_the_shared_folder(self):
        def write_log():
            engine.EventLog(self.shared).write("entry")

        def write_config():
            config = engine.ConfigStore(self.shared)
            with config.locked():
                config.write(engine.default_configuration())
            self.assertFalse(os.path.islink(config.path))

        def take_lock():
            with self.assertRaises(engine.ConfigLockUnavailable):
                with engine.ConfigStore(self.shared).locked():
                    pass

        def plant_log_link():
            os.mkdir(self.logs, 0o700)
            return self.plant_file_link(os.path.join("logs", month_log_name()))

        def plant_logs_folder_link():
            with open(os.path.join(self.outside, month_log_name()), "wb") as handle:
                handle.write(b"outside\n")
            os.symlink(self.outside, self.logs)
            return os.path.join(self.outside, month_log_name())

        cases = [
            ("log file", plant_log_link, write_log),
            ("logs folder", plant_logs_folder_link, write_log),
            ("configuration", lambda: self.plant_file_link(engine.CONFIG_FILE_NAME), write_config),
            ("lock file", lambda: self.plant_file_link(engine.CONFIG_FILE_NAME + ".lock"), take_lock),
        ]
        for name, plant, write in cases:
            with self.subTest(name):
                self.fresh_folders()
                target = plant()
                before = file_state(target)
                listing = sorted(os.listdir(self.outside))
                with contextlib.redirect_stdout(io.StringIO()):
                    write()
                    write()
                self.assertEqual(file_state(target), before)
                self.assertEqual(sorted(os.listdir(self.outside)), listing)

    def test_a_logs_path_that_is_no_folder_is_reported_once(self):
        with open(self.logs, "wb") as handle:
            handle.write(b"not a folder\n")
        log = engine.EventLog(self.shared)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            for _ in range(3):
                log.write("entry")
        reports = [line for line in out.getvalue().splitlines() if "Engine log not written" in line]
        self.assertEqual(len(reports), 1, out.getvalue())
        self.assertIn(self.logs, reports[0])
        with open(self.logs, "rb") as handle:
            self.assertEqual(handle.read(), b"not a folder\n")


class RefusalLogTest(unittest.TestCase):
    class Lines:
        def __init__(self):
            self.lines = []

        def write(self, message):
            self.lines.append(message)

    def test_refusals_are_logged_at_a_bounded_rate(self):
        log = self.Lines()
        refusals = engine.RefusalLog(log, interval=0.3)
        for _ in range(1000):
            refusals.refused()
        self.assertEqual(log.lines, ["Refused a connection from another user."])
        wait_for(lambda: len(log.lines) == 2, timeout=5)
        self.assertEqual(log.lines[1], "Refused 999 more connections from another user in the last minute.")
        # A quiet minute ends the summaries; the next refusal is logged at once again.
        wait_for(lambda: refusals.timer is None, timeout=5)
        self.assertEqual(len(log.lines), 2)
        refusals.refused()
        refusals.refused()
        self.assertEqual(log.lines[2:], ["Refused a connection from another user."])
        wait_for(lambda: len(log.lines) == 4, timeout=5)
        self.assertEqual(log.lines[3], "Refused 1 more connection from another user in the last minute.")


@unittest.skipUnless(os.geteuid() == 0 and os.path.exists("/usr/bin/setpriv"), "needs root to act as another user")
class RefusedFloodTest(unittest.TestCase):
    def setUp(self):
        self.folders = TempFolders()
        os.makedirs(self.folders.shared)
        with open(os.path.join(self.folders.shared, engine.CONFIG_FILE_NAME), "w") as handle:
            json.dump(engine.default_configuration(), handle)
        self.engine = Engine(self.folders.shared)
        self.engine.start()

    def tearDown(self):
        self.engine.stop()
        self.folders.cleanup()

    def test_a_flood_from_another_user_writes_one_line(self):
        client = (
            "import socket,sys\n"
            "for _ in range(200):\n"
            "    s=socket.create_connection(('127.0.0.1',%d),timeout=10)\n"
            "    s.sendall(b'GET / HTTP/1.0\\r\\n\\r\\n')\n"
            "    s.recv(100)\n"
            "    s.close()\n" % self.engine.port)
        out = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              SYSTEM_PYTHON, "-c", client],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120, cwd="/")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(self.engine.request("GET", "/")[0], 200)
        log = os.path.join(self.folders.shared, "logs", month_log_name())
        time.sleep(0.5)
        with open(log, encoding="utf-8") as handle:
            lines = [line for line in handle if "from another user" in line]
        self.assertEqual(len(lines), 1, lines[:3])
        self.assertTrue(lines[0].endswith("] Refused a connection from another user.\n"))


if __name__ == "__main__":
    unittest.main()
