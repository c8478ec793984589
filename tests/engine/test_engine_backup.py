"""Real backups through the engine process against a throwaway PostgreSQL cluster: files, status
keys, hostile names, the password, interruption, the exact port and the schedule."""
import glob
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import (Cluster, Engine, TableLock, TempFolders, backup_files, library, pg_dump_processes,  # noqa
                            pg_restore_list, process_command_lines, process_environment, read_config, wait_for,
                            write_config)

HOSTILE = ["x' host=elsewhere", "-v", "a\u200d/b", "../y"]
CLUSTER = None


def setUpModule():
    global CLUSTER
    CLUSTER = Cluster(databases=["main_db", "slow_db"] + HOSTILE,
                      sql=["main_db=CREATE TABLE inventory(id int, label text); "
                           "INSERT INTO inventory SELECT g, md5(g::text) FROM generate_series(1, 2000) g",
                           "slow_db=CREATE TABLE held(id int)"])


def tearDownModule():
    if CLUSTER is not None:
        CLUSTER.stop()


class BackupTestCase(unittest.TestCase):
    def setUp(self):
        self.folders = TempFolders()
        self.addCleanup(self.folders.cleanup)
        self.backups = self.folders.path("backups", "nested", "deeper")

    def start(self, libraries, tick_seconds=None, **extra):
        os.makedirs(self.folders.shared, mode=0o700, exist_ok=True)
        config = dict(CLUSTER.settings(), libraries=libraries, **extra)
        write_config(os.path.join(self.folders.shared, "kolvane_backup_gui_config.json"), config)
        return self.launch(tick_seconds)

    def launch(self, tick_seconds=None, port=None):
        engine = Engine(self.folders.shared, port=port, tick_seconds=tick_seconds).start()
        self.addCleanup(engine.stop)
        return engine

    def entry(self, engine, index):
        return [e for e in read_config(engine.config_path)["libraries"] if isinstance(e, dict)][index]

    def wait_finished(self, engine, index, timeout=60):
        finished = wait_for(lambda: self.entry(engine, index).get("last_backup_status") not in (None, "running"),
                            timeout)
        self.assertTrue(finished, "backup did not finish:\n" + engine.output())
        return self.entry(engine, index)

    def locked_dump(self, engine, index):
        """Starts a backup of slow_db that waits on a table lock; returns the lock."""
        lock = TableLock(CLUSTER, "slow_db", "held")
        self.addCleanup(lock.release)
        self.assertEqual(engine.post("/backup", "index=%d&confirmed=1" % index)[1], "message")
        # The status was written before the redirect was answered.
        self.assertEqual(self.entry(engine, index)["last_backup_status"], "running")
        self.assertTrue(wait_for(lambda: pg_dump_processes("slow_db"), 20), "pg_dump did not start")
        return lock

    def all_names(self, folder):
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def engine_logs(self):
        text = ""
        for path in glob.glob(os.path.join(self.folders.shared, "logs", "*")):
            with open(path, errors="replace") as f:
                text += f.read()
        return text


class BackupTests(BackupTestCase):
    def test_backup_writes_a_restorable_file_and_its_status(self):
        engine = self.start([library("main_db", self.backups)])
        self.assertEqual(engine.post("/backup", "index=0&confirmed=1"), (303, "message", "Backup started for main_db."))
        entry = self.wait_finished(engine, 0)
        self.assertEqual(entry["last_backup_status"], "success")
        self.assertEqual(entry["last_backup_error"], "")
        self.assertTrue(entry["last_backup_finished"])
        self.assertEqual(entry["last_backup_finished"], entry["last_backup_status_at"])
        self.assertIsInstance(entry["last_duration_seconds"], float)
        self.assertGreaterEqual(entry["avg_duration_seconds"], 0)
        files = backup_files(self.backups)
        self.assertEqual(len(files), 1)
        self.assertRegex(files[0], r"^main_db_\d{8}_\d{6}\.backup$")
        self.assertEqual(self.all_names(self.backups), files)  # no temporary file left
        listing = pg_restore_list(CLUSTER, os.path.join(self.backups, files[0]))
        self.assertEqual(listing.returncode, 0, listing.stdout)
        self.assertIn("TABLE public inventory", listing.stdout)

        time.sleep(1.1)  # a second backup gets its own time stamp
        engine.post("/backup", "index=0&confirmed=1")
        self.wait_finished(engine, 0)
        wait_for(lambda: len(backup_files(self.backups)) == 2, 10)
        self.assertEqual(len(backup_files(self.backups)), 2)

    def test_missing_database_fails_with_pg_dump_message_and_no_file(self):
        engine = self.start([library("missing_db", self.backups, avg_duration_seconds=4.0)])
        engine.post("/backup", "index=0&confirmed=1")
        entry = self.wait_finished(engine, 0)
        self.assertEqual(entry["last_backup_status"], "failed")
        self.assertIn('database "missing_db" does not exist', entry["last_backup_error"])
        self.assertNotIn("ok", entry["last_backup_status"])
        self.assertNotIn("last_backup_finished", entry)
        self.assertEqual(entry["avg_duration_seconds"], 4.0)
        self.assertEqual(self.all_names(self.backups), [])

    def test_hostile_names_are_only_database_names(self):
        engine = self.start([library(name, self.backups) for name in HOSTILE])
        for index, name in enumerate(HOSTILE):
            with self.subTest(name=name):
                engine.post("/backup", "index=%d&confirmed=1" % index)
                entry = self.wait_finished(engine, index)
                self.assertEqual(entry["last_backup_status"], "success", entry.get("last_backup_error"))
        files = backup_files(self.backups)
        self.assertEqual(len(files), len(HOSTILE))
        # A joined "/" and a leading "." never reach the file name: no sub-folder, no hidden file.
        for name, prefix in zip(HOSTILE, ("x__host_elsewhere_", "-v_", "b_", "y_")):
            matching = [f for f in files if f.startswith(prefix)]
            self.assertEqual(len(matching), 1, files)
            listing = pg_restore_list(CLUSTER, os.path.join(self.backups, matching[0]))
            self.assertIn("dbname: %s" % name, listing.stdout)

    def test_full_backup_counts_failures(self):
        engine = self.start([library("main_db", self.backups), "skipped", library("missing_db", self.backups)])
        status, kind, text = engine.post("/backup-all", "lang=en", timeout=120)
        self.assertEqual((status, kind, text), (303, "error", "Full Backup failed for 1 of 2 Project Libraries."))
        self.assertEqual(self.entry(engine, 0)["last_backup_status"], "success")
        self.assertEqual(self.entry(engine, 1)["last_backup_status"], "failed")
        engine.post("/delete", "index=1&confirmed=1&lang=en")
        self.assertEqual(engine.post("/backup-all", "lang=en", timeout=120),
                         (303, "message", "Full Backup completed: 1 Project Library backed up."))


class RunningBackupTests(BackupTestCase):
    def test_running_status_password_and_refusals_during_a_dump(self):
        engine = self.start([library("slow_db", self.backups), library("main_db", self.backups)])
        lock = self.locked_dump(engine, 0)
        self.assertEqual(self.entry(engine, 0)["last_backup_error"], "")

        self.assertEqual(engine.post("/backup", "index=0&confirmed=1")[1:],
                         ("error", "Backup is already running for slow_db."))
        rename = "index=0&dbname=renamed&backup_dir=%2Fx&interval_seconds=86400&backup_time=02%3A00&enabled=0"
        self.assertEqual(engine.post("/save", rename)[1], "error")

        # The password reaches pg_dump only through its environment.
        for pid, argv in process_command_lines():
            self.assertFalse(any(CLUSTER.password in arg for arg in argv), argv)
        (pid, argv), = pg_dump_processes("slow_db")
        self.assertIn("--no-password", argv)
        self.assertIn("-Fc", argv)
        self.assertEqual(argv[-1], "host='127.0.0.1' port='%d' user='postgres' dbname='slow_db'" % CLUSTER.port)
        self.assertEqual(process_environment(pid).get("PGPASSWORD"), CLUSTER.password)

        # A full backup waits for the running one; a second full backup is refused meanwhile.
        results = []
        full = threading.Thread(target=lambda: results.append(engine.post("/backup-all", "lang=en", timeout=120)))
        full.start()
        self.assertTrue(wait_for(lambda: "Full Backup started" in engine.output(), 20), engine.output())
        self.assertEqual(engine.post("/backup-all", "lang=en")[1:], ("error", "Full Backup is already running."))
        self.assertEqual(engine.request("GET", "/")[0], 200)  # the dashboard still answers
        lock.release()
        full.join(120)
        self.assertEqual(results, [(303, "message", "Full Backup completed: 2 Project Libraries backed up.")])
        self.assertEqual(self.entry(engine, 0)["last_backup_status"], "success")
        self.assertEqual(len(backup_files(self.backups)), 2)
        self.assertNotIn(CLUSTER.password, self.engine_logs() + engine.output())

    def test_terminate_signal_interrupts_and_records_the_dump(self):
        engine = self.start([library("slow_db", self.backups)])
        self.locked_dump(engine, 0)
        self.assertEqual(engine.stop(signal.SIGTERM, timeout=30), 0)
        entry = self.entry(engine, 0)
        self.assertEqual((entry["last_backup_status"], entry["last_backup_error"]),
                         ("failed", "Backup was interrupted."))
        self.assertEqual(self.all_names(self.backups), [])
        self.assertEqual(pg_dump_processes("slow_db"), [])

    def test_killed_engine_leaves_no_dump_and_the_next_start_cleans_up(self):
        engine = self.start([library("slow_db", self.backups)])
        lock = self.locked_dump(engine, 0)
        (pid, _), = pg_dump_processes("slow_db")
        engine.stop(signal.SIGKILL)
        # The dump ends with its engine, while the table is still locked.
        self.assertTrue(wait_for(lambda: not pg_dump_processes("slow_db"), 10), pg_dump_processes("slow_db"))
        lock.release()
        self.assertEqual(self.entry(engine, 0)["last_backup_status"], "running")
        self.assertEqual(len([n for n in self.all_names(self.backups) if n.endswith(".partial")]), 1)

        restarted = self.launch()
        entry = self.entry(restarted, 0)
        self.assertEqual((entry["last_backup_status"], entry["last_backup_error"]),
                         ("failed", "Backup was interrupted."))
        self.assertEqual(self.all_names(self.backups), [])
        self.assertEqual([n for n in os.listdir(self.folders.shared) if n.endswith(".tmp")], [])

    def test_start_keeps_a_partial_file_that_a_process_still_writes(self):
        os.makedirs(self.backups)
        partial = os.path.join(self.backups, ".slow_db_20260101_020000.0a0b0c0d.partial")
        with open(partial, "wb") as handle:
            writer = subprocess.Popen(["sleep", "60"], stdout=handle)
        self.addCleanup(writer.wait)
        self.addCleanup(writer.kill)
        engine = self.start([library("slow_db", self.backups, last_backup_status="running")])
        self.assertEqual(self.entry(engine, 0)["last_backup_status"], "failed")
        self.assertTrue(os.path.exists(partial))
        self.assertIn("still writes it", engine.output())

    def test_second_engine_on_a_taken_port_exits_without_touching_the_file(self):
        engine = self.start([library("slow_db", self.backups)])
        lock = self.locked_dump(engine, 0)
        second = Engine(self.folders.shared, port=engine.port)
        second.launch()
        self.assertNotEqual(second.process.wait(15), 0)
        self.assertEqual(self.entry(engine, 0)["last_backup_status"], "running")
        lock.release()
        self.assertEqual(self.wait_finished(engine, 0)["last_backup_status"], "success")


class ScheduleTests(BackupTestCase):
    def test_due_library_runs_once(self):
        long_ago = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(time.time() - 3 * 86400))
        other = self.folders.path("other")
        engine = self.start([
            library("main_db", self.backups, enabled=True, backup_time="00:00", last_backup_status="success",
                    last_backup_status_at=long_ago),
            library("slow_db", other, enabled=True, backup_time="00:00"),  # no history: waits for its slot
            library("missing_db", other, enabled=False, last_backup_status_at=long_ago),
        ], tick_seconds=0.2)
        entry = self.wait_finished(engine, 0) if wait_for(
            lambda: self.entry(engine, 0)["last_backup_status_at"] != long_ago, 20) else None
        self.assertIsNotNone(entry, engine.output())
        self.assertEqual(entry["last_backup_status"], "success")
        time.sleep(2)  # several more ticks
        self.assertEqual(len(backup_files(self.backups)), 1)
        self.assertEqual(self.all_names(other), [])
        self.assertNotIn("last_backup_status", self.entry(engine, 1))
        self.assertNotIn("last_backup_status", self.entry(engine, 2))


if __name__ == "__main__":
    unittest.main()
