"""The engine under faults: bursts of stop signals, an idle engine, descriptors running out, an
oversized form, a configuration path that is no regular file, and backups whose status was never
written. Against the real engine process, except where a lookup failure has to be forced."""
import datetime
import http.client
import os
import resource
import signal
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import (Engine, TempFolders, library, load_engine_module, read_config, wait_for,  # noqa: E402
                            write_config)

ADD_BODY = "dbname=Alpha&backup_dir=%2Fsrv%2Fa&interval_seconds=86400&backup_time=02%3A00&enabled=0"


def port_is_free(port):
    """Whether a new engine could listen there (connections in TIME_WAIT do not count)."""
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
            probe.listen()
            return True
        except OSError:
            return False


def context_switches(pid):
    """Voluntary context switches of all threads of `pid`: each is one time a thread slept and woke."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def soft_descriptor_limit(pid):
    with open("/proc/%d/limits" % pid) as limits:
        for line in limits:
            if line.startswith("Max open files"):
                return int(line.split()[3])
    return None


class LifecycleTestCase(unittest.TestCase):
    def setUp(self):
        self.folders = TempFolders()
        self.addCleanup(self.folders.cleanup)

    def start(self, config=None, **options):
        if config is not None:
            os.makedirs(self.folders.shared, mode=0o700, exist_ok=True)
            write_config(os.path.join(self.folders.shared, "kolvane_backup_gui_config.json"), config)
        engine = Engine(self.folders.shared, **options).start()
        self.addCleanup(engine.stop)
        return engine


class StopTests(LifecycleTestCase):
    def test_bursts_of_stop_signals_always_end_the_engine(self):
        # A second signal used to arrive while the handler of the first held a lock it needed.
        bursts = {
            "ten terminate signals": [signal.SIGTERM] * 10,
            "parent death and terminate": [signal.SIGTERM, signal.SIGTERM],
            "interrupt and terminate": [signal.SIGINT, signal.SIGTERM] * 5,
        }
        for name, burst in bursts.items():
            for round_number in range(4):
                with self.subTest(name, round=round_number):
                    engine = self.start({"libraries": []})
                    for number in burst:
                        engine.process.send_signal(number)
                        time.sleep(0.003)
                    try:
                        code = engine.process.wait(30)
                    except Exception:
                        engine.process.kill()
                        self.fail("the engine ignored the signals:\n" + engine.output())
                    self.assertEqual(code, 0, engine.output())
                    self.assertTrue(port_is_free(engine.port))
                    self.assertIn("Backup engine stopped.", engine.output())

    def test_idle_engine_sleeps(self):
        engine = self.start({"libraries": []})
        time.sleep(1)  # start-up work done
        before = context_switches(engine.process.pid)
        time.sleep(4)
        woken = context_switches(engine.process.pid) - before
        self.assertLessEqual(woken, 4, "woke %d times in 4 s" % woken)
        # Sleeping, it still answers at once and stops on request.
        self.assertEqual(engine.request("GET", "/")[0], 200)
        self.assertEqual(engine.stop(), 0)


class ConnectionTests(LifecycleTestCase):
    def test_failed_peer_lookup_is_answered_503_not_refused(self):
        names = load_engine_module()

        class Log:
            def write(self, message):
                pass

        class Engine:
            log = Log()

        class Unchecked(names.EngineServer):
            def peer_is_owner(self, request, client_address):
                raise names.PeerLookupFailed()

        server = Unchecked(("127.0.0.1", 0), Engine(), socket.AF_INET, read_timeout=5)
        self.addCleanup(server.server_close)
        stop = names.StopRequest()
        loop = threading.Thread(target=names.serve_until_stopped, args=(server, stop))
        loop.start()
        try:
            connection = http.client.HTTPConnection("127.0.0.1", server.server_address[1], timeout=10)
            connection.request("GET", "/")
            response = connection.getresponse()
            self.assertEqual((response.status, response.getheader("Retry-After")), (503, "1"))
            self.assertIn(b"could not be checked", response.read())
            connection.close()
        finally:
            stop.requested = True
            stop.wake()
            loop.join(10)
        self.assertFalse(loop.is_alive())

    def test_descriptor_limit_is_raised_and_a_flood_never_refuses_the_owner(self):
        def limit(soft, hard):
            return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

        raised = Engine(self.folders.path("raised"))
        self.addCleanup(raised.stop)
        raised.launch(preexec_fn=limit(64, 512))
        self.assertTrue(wait_for(raised.healthy, 20), raised.output())
        self.assertEqual(soft_descriptor_limit(raised.process.pid), 512)

        # At 128 descriptors, 200 idle connections would leave none for the peer lookup.
        engine = Engine(self.folders.shared, extra_env={"KOLVANE_BACKUP_READ_TIMEOUT_SECONDS": "1"})
        self.addCleanup(engine.stop)
        engine.launch(preexec_fn=limit(128, 128))
        self.assertTrue(wait_for(engine.healthy, 20), engine.output())
        idle = []
        for _ in range(200):
            sock = socket.create_connection(("127.0.0.1", engine.port), timeout=60)
            self.addCleanup(sock.close)
            idle.append(sock)
        statuses = []

        def page():
            try:
                statuses.append(engine.request("GET", "/", timeout=60)[0])
            except OSError as error:
                statuses.append(repr(error))

        threads = [threading.Thread(target=page) for _ in range(30)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(len(statuses), 30)
        self.assertTrue(set(statuses) <= {200, 503}, statuses)
        self.assertEqual(engine.request("GET", "/", timeout=60)[0], 200)
        self.assertIsNone(engine.process.poll())
        self.assertNotIn("Traceback", engine.output())

    def test_oversized_form_is_answered_before_the_connection_closes(self):
        engine = self.start({"libraries": []})
        before = read_config(engine.config_path)
        for size in (64 * 1024 + 1, 10 * 1024 * 1024):
            with self.subTest(size=size):
                body = b"dbname=Big&backup_dir=%2Fb&x=" + b"a" * (size - 29)
                status, headers, text = engine.request("POST", "/save", body, timeout=60)
                self.assertEqual(status, 413)
                self.assertIn(b"Payload Too Large", text)
        self.assertEqual(read_config(engine.config_path), before)
        # A form within the limit is still read and saved.
        self.assertEqual(engine.post("/save", ADD_BODY)[1:], ("message", "Project Library added."))


class ConfigurationContentTests(LifecycleTestCase):
    """Whatever the configuration path holds, the engine serves and stops cleanly."""

    def test_configuration_path_that_is_no_regular_file(self):
        makers = {"fifo": os.mkfifo, "folder": os.mkdir}
        for name, make in makers.items():
            with self.subTest(name):
                folders = TempFolders()
                self.addCleanup(folders.cleanup)
                os.makedirs(folders.shared, mode=0o700)
                make(os.path.join(folders.shared, "kolvane_backup_gui_config.json"))
                engine = Engine(folders.shared)
                self.addCleanup(engine.stop)
                engine.start(timeout=20)
                status, _, page = engine.request("GET", "/", timeout=10)
                self.assertEqual(status, 200)
                self.assertIn(b"Shared Configuration could not be read", page)
                self.assertEqual(engine.post("/save", ADD_BODY, timeout=10)[1], "error")
                self.assertEqual(engine.stop(timeout=20), 0)

    def test_strange_values_never_stop_the_engine(self):
        # Every library key, and every top-level key, given each value of the wrong kind or size.
        strange = [None, True, -1, 1.5, 1.7976931348623157e308, 5e-324, 10 ** 30, "", "x" * 100000,
                   "9" * 5000, "-" + "9" * 30, "\u0000", "\ud800", "25:99", " 02 : 00 ", "nan", "1e999",
                   [], {}, [[[[[]]]]], {"a": {"b": []}}]
        keys = ["dbname", "backup_dir", "interval_seconds", "backup_time", "enabled", "last_backup_status",
                "last_backup_status_at", "last_backup_error", "last_backup_finished", "last_duration_seconds",
                "avg_duration_seconds"]
        libraries = [dict({key: value for key in keys}, dbname="Strange_%d" % i) for i, value in enumerate(strange)]
        libraries += [{key: value for key in keys} for value in strange] + strange
        config = {"config_version": 1, "libraries": libraries, "email_alerts": {}}
        for position, key in enumerate(["postgres_host", "postgres_port", "postgres_user", "postgres_password",
                                        "pg_dump_path", "default_backup_dir", "config_error"]):
            config[key] = strange[position * 3 % len(strange)]
        engine = self.start(config, tick_seconds=0.2)
        time.sleep(1.0)  # a few schedule ticks over every library
        self.assertEqual(engine.request("GET", "/", timeout=10)[0], 200)
        self.assertEqual(engine.post("/save", ADD_BODY, timeout=10)[1], "message")
        self.assertEqual(engine.post("/backup-all", "confirmed=1", timeout=60)[0], 303)
        self.assertEqual(engine.request("GET", "/", timeout=10)[0], 200)
        self.assertEqual(engine.stop(timeout=20), 0)
        self.assertNotIn("Traceback", engine.output())


class RecoveryTests(LifecycleTestCase):
    def test_a_finished_backup_without_its_status_is_recorded_as_done(self):
        started = datetime.datetime(2026, 3, 4, 10, 0, 0)

        def stamp(seconds):
            return (started + datetime.timedelta(seconds=seconds)).strftime("%Y%m%d_%H%M%S")

        def text(seconds):
            return (started + datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%d %H:%M:%S")

        # (files in the library's folder, last recorded finish, expected status)
        cases = {
            "finished file of this run": (["Lib_%s.backup" % stamp(7)], None, "success"),
            "file named at the start second": (["Lib_%s.backup" % stamp(0)], None, "success"),
            "only an older file": (["Lib_%s.backup" % stamp(-60)], None, "failed"),
            "file already recorded as finished": (["Lib_%s.backup" % stamp(0)], text(0), "failed"),
            "only a partial file": ([".Lib_%s.abcd1234.partial" % stamp(5)], None, "failed"),
            "another library's file": (["Lib_Two_%s.backup" % stamp(5)], None, "failed"),
            "a folder with the final name": (["Lib_%s.backup/" % stamp(5)], None, "failed"),
        }
        entries = []
        for number, (name, (files, finished, _)) in enumerate(cases.items()):
            folder = self.folders.path("backups%d" % number)
            os.makedirs(folder)
            for file_name in files:
                if file_name.endswith("/"):
                    os.mkdir(os.path.join(folder, file_name))
                else:
                    with open(os.path.join(folder, file_name), "wb") as handle:
                        handle.write(b"PGDMP")
            extra = {"last_backup_status": "running", "last_backup_status_at": text(0)}
            if finished is not None:
                extra["last_backup_finished"] = finished
            entries.append(library("Lib", folder, **extra))
        engine = self.start({"libraries": entries})
        recorded = read_config(engine.config_path)["libraries"]
        for (name, (_, _, expected)), entry in zip(cases.items(), recorded):
            with self.subTest(name):
                self.assertEqual(entry["last_backup_status"], expected)
                if expected == "success":
                    self.assertEqual(entry["last_backup_error"], "")
                    self.assertEqual(entry["last_backup_finished"], entry["last_backup_status_at"])
                    self.assertGreaterEqual(entry["last_backup_finished"], text(0))
                else:
                    self.assertEqual(entry["last_backup_error"], "Backup was interrupted.")


if __name__ == "__main__":
    unittest.main()
