"""The engine's save, delete and refusal paths, its dashboard page and who may talk to it, against
the real engine process with a temporary shared tools folder."""
import fcntl
import os
import signal
import socket
import stat
import subprocess
import sys
import threading
import time
import unittest
from html.parser import HTMLParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import (SYSTEM_PYTHON, Engine, TempFolders, library, read_config, wait_for,  # noqa: E402
                            write_config)

ADD_BODY = ("dbname=Alpha&backup_dir=%2Fsrv%2Fbackups%20one&interval_seconds=604800&backup_time=07%3A30&enabled=1"
            "&lang=en")


class ControlNames(HTMLParser):
    """The names a screen reader would give the page's form controls: aria-label, a <label for>,
    or a <label> around the control; controls without one land in `unnamed`."""

    def __init__(self):
        super().__init__()
        self.named, self.unnamed, self.label_for, self.ids = [], [], set(), {}
        self.label_depth = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "label":
            self.label_depth += 1
            if attrs.get("for"):
                self.label_for.add(attrs["for"])
        elif tag in ("input", "select", "textarea") and attrs.get("type") != "hidden":
            if attrs.get("aria-label"):
                self.named.append(attrs["aria-label"])
            elif self.label_depth:
                self.named.append("(wrapped)")
            elif attrs.get("id"):
                self.ids[attrs["id"]] = attrs
            else:
                self.unnamed.append(attrs.get("name"))

    def handle_endtag(self, tag):
        if tag == "label":
            self.label_depth -= 1

    def close(self):
        super().close()
        self.unnamed += [attrs.get("name") for key, attrs in self.ids.items() if key not in self.label_for]


class EngineTestCase(unittest.TestCase):
    def setUp(self):
        self.folders = TempFolders()
        self.addCleanup(self.folders.cleanup)
        self.engine = None

    def start(self, config=None):
        if config is not None:
            os.makedirs(self.folders.shared, mode=0o700, exist_ok=True)
            write_config(os.path.join(self.folders.shared, "kolvane_backup_gui_config.json"), config)
        self.engine = Engine(self.folders.shared).start()
        self.addCleanup(self.engine.stop)
        return self.engine

    def config_bytes(self):
        with open(self.engine.config_path, "rb") as f:
            return f.read()


class SaveAndDeleteTests(EngineTestCase):
    def test_add_creates_private_file_and_folder(self):
        engine = self.start()
        self.assertEqual(stat.S_IMODE(os.stat(self.folders.shared).st_mode), 0o700)
        self.assertEqual(engine.post("/save", ADD_BODY), (303, "message", "Project Library added."))
        self.assertEqual(stat.S_IMODE(os.stat(engine.config_path).st_mode), 0o600)
        data = self.config_bytes()
        self.assertTrue(data.endswith(b"}\n") and not data.endswith(b"\n\n"))
        config = read_config(engine.config_path)
        self.assertEqual(config["config_version"], 1)
        self.assertEqual(config["libraries"], [{"dbname": "Alpha", "backup_dir": "/srv/backups one",
                                                "interval_seconds": 604800, "backup_time": "07:30",
                                                "enabled": True}])

    def test_add_appends_and_keeps_other_keys(self):
        engine = self.start({"config_version": 3, "postgres_password": "secret", "custom_top": {"x": [1, None]},
                             "libraries": [library("Beta", "/b")]})
        self.assertEqual(engine.post("/save", ADD_BODY)[1:], ("message", "Project Library added."))
        config = read_config(engine.config_path)
        self.assertEqual([entry["dbname"] for entry in config["libraries"]], ["Beta", "Alpha"])
        self.assertEqual(config["custom_top"], {"x": [1, None]})
        self.assertEqual(config["config_version"], 3)
        self.assertEqual(config["postgres_password"], "secret")

    def test_writes_wait_for_the_shared_lock(self):
        engine = self.start({"libraries": []})
        lock_path = engine.config_path + ".lock"
        fd = os.open(lock_path, os.O_RDWR | os.O_CREAT, 0o600)
        self.addCleanup(os.close, fd)
        self.assertEqual(stat.S_IMODE(os.stat(lock_path).st_mode), 0o600)
        fcntl.flock(fd, fcntl.LOCK_EX)
        results = []
        poster = threading.Thread(target=lambda: results.append(engine.post("/save", ADD_BODY)))
        poster.start()
        time.sleep(0.5)
        self.assertEqual(results, [])
        self.assertEqual(read_config(engine.config_path)["libraries"], [])
        fcntl.flock(fd, fcntl.LOCK_UN)
        poster.join(10)
        self.assertEqual(results, [(303, "message", "Project Library added.")])

    def test_duplicate_add_is_refused(self):
        engine = self.start({"libraries": [library("Alpha", "/b")]})
        before = self.config_bytes()
        for body in (ADD_BODY, ADD_BODY.replace("dbname=Alpha", "dbname=%20Alpha%20")):
            status, kind, text = engine.post("/save", body)
            self.assertEqual((status, kind), (303, "error"))
            self.assertIn("Alpha", text)
        self.assertEqual(self.config_bytes(), before)

    def test_edit_changes_only_the_form_keys(self):
        entry = library("Old", "/old", last_backup_status="success", last_backup_status_at="2024-01-01 00:00:00",
                        last_backup_error="", last_duration_seconds=2.5, avg_duration_seconds=3.0, custom="kept")
        engine = self.start({"libraries": ["not an object", library("First", "/f"), entry, library("Third", "/t")]})
        body = "index=1&dbname=New&backup_dir=%2Fnew&interval_seconds=2592000&backup_time=23%3A59&enabled=0&lang=en"
        self.assertEqual(engine.post("/save", body)[1:], ("message", "Project Library saved."))
        libraries = read_config(engine.config_path)["libraries"]
        self.assertEqual(libraries[0], "not an object")
        self.assertEqual(libraries[1]["dbname"], "First")
        expected = dict(entry, dbname="New", backup_dir="/new", interval_seconds=2592000, backup_time="23:59",
                        enabled=False)
        self.assertEqual(libraries[2], expected)
        self.assertEqual(libraries[3]["dbname"], "Third")

    def test_edit_refusals(self):
        engine = self.start({"libraries": [library("A", "/a"), library("B", "/b")]})
        before = self.config_bytes()
        cases = {
            "stale index": "index=2&dbname=A2&backup_dir=%2Fa&interval_seconds=86400&backup_time=02%3A00&enabled=1",
            "bad index": "index=x&dbname=A2&backup_dir=%2Fa&interval_seconds=86400&backup_time=02%3A00&enabled=1",
            "name of another": "index=0&dbname=B&backup_dir=%2Fa&interval_seconds=86400&backup_time=02%3A00&enabled=1",
            "blank name": "index=0&dbname=%20&backup_dir=%2Fa&interval_seconds=86400&backup_time=02%3A00&enabled=1",
            "bad time": "dbname=C&backup_dir=%2Fc&interval_seconds=86400&backup_time=24%3A00&enabled=1&lang=en",
            "zero interval": "dbname=C&backup_dir=%2Fc&interval_seconds=0&backup_time=02%3A00&enabled=1&lang=en",
            "bad flag": "dbname=C&backup_dir=%2Fc&interval_seconds=86400&backup_time=02%3A00&enabled=yes&lang=en",
            "blank folder": "dbname=C&backup_dir=&interval_seconds=86400&backup_time=02%3A00&enabled=1&lang=en",
        }
        for name, body in cases.items():
            with self.subTest(name):
                status, kind, text = engine.post("/save", body)
                self.assertEqual((status, kind), (303, "error"))
                self.assertTrue(text)
        self.assertEqual(self.config_bytes(), before)

    def test_delete_removes_the_entry_by_object_index_and_keeps_files(self):
        backups = self.folders.path("backups")
        os.makedirs(backups)
        kept = os.path.join(backups, "B_20240101_020000.backup")
        open(kept, "wb").close()
        engine = self.start({"libraries": [library("A", backups), 7, library("B", backups), library("C", backups)]})
        self.assertEqual(engine.post("/delete", "index=1&confirmed=1&lang=en")[1:],
                         ("message", "Project Library removed. Existing backup files were not deleted."))
        self.assertEqual(read_config(engine.config_path)["libraries"],
                         [library("A", backups), 7, library("C", backups)])
        self.assertTrue(os.path.exists(kept))

    def test_delete_and_backup_refusals_leave_the_file_alone(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        before = self.config_bytes()
        cases = [
            ("/delete", "index=0&lang=en"),
            ("/delete", "index=0&confirmed=0&lang=en"),
            ("/delete", "index=1&confirmed=1&lang=en"),
            ("/delete", "index=-1&confirmed=1&lang=en"),
            ("/backup", "index=0"),
            ("/backup", "index=1&confirmed=1"),
            ("/backup", "index=abc&confirmed=1"),
            ("/backup", "confirmed=1"),
        ]
        for path, body in cases:
            with self.subTest(path=path, body=body):
                status, kind, text = engine.post(path, body)
                self.assertEqual((status, kind), (303, "error"))
        self.assertEqual(self.config_bytes(), before)
        self.assertNotIn("last_backup_status", read_config(engine.config_path)["libraries"][0])

    def test_relative_or_unusable_destination_is_refused_at_save(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        before = self.config_bytes()
        for folder, shown in (("backups/x", "backups/x"), ("./x", "./x"), ("~/x", "~/x"), ("/a%00b", "/a\\0b")):
            for index in ("", "&index=0"):
                with self.subTest(folder=folder, index=index):
                    body = ("dbname=B&backup_dir=%s&interval_seconds=86400&backup_time=02%%3A00&enabled=1%s"
                            % (folder.replace("/", "%2F"), index))
                    self.assertEqual(engine.post("/save", body)[1:], (
                        "error", "Backup Destination must be an absolute folder path: %s" % shown))
        self.assertEqual(self.config_bytes(), before)

    def test_every_engine_writer_leaves_the_file_owner_only(self):
        writers = {
            "add": lambda engine: engine.post("/save", ADD_BODY),
            "edit": lambda engine: engine.post("/save", ADD_BODY + "&index=0"),
            "remove": lambda engine: engine.post("/delete", "index=0&confirmed=1&lang=en"),
            "backup status": lambda engine: engine.post("/backup", "index=0&confirmed=1"),
            "interrupted status at start": lambda engine: None,
        }
        for name, write in writers.items():
            with self.subTest(name):
                folders = TempFolders()
                self.addCleanup(folders.cleanup)
                os.makedirs(folders.shared, mode=0o700)
                path = os.path.join(folders.shared, "kolvane_backup_gui_config.json")
                status = "running" if name.endswith("start") else "success"
                write_config(path, {"postgres_password": "pw", "pg_dump_path": "/nonexistent/pg_dump",
                                    "libraries": [library("A", folders.path("b"), last_backup_status=status)]})
                os.chmod(path, 0o644)
                engine = Engine(folders.shared).start()
                self.addCleanup(engine.stop)
                before = read_config(path)
                write(engine)
                self.assertTrue(wait_for(lambda: read_config(path) != before or name.endswith("start"), 10))
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
                engine.stop()

    def test_unparsable_file_refuses_every_action(self):
        os.makedirs(self.folders.shared, mode=0o700)
        path = os.path.join(self.folders.shared, "kolvane_backup_gui_config.json")
        broken = b'{"libraries": [{"dbname": "A", "last_backup_status": "running"}'
        with open(path, "wb") as f:
            f.write(broken)
        engine = self.start()
        for path_, body in (("/save", ADD_BODY), ("/delete", "index=0&confirmed=1&lang=en"),
                            ("/backup", "index=0&confirmed=1"), ("/backup-all", "lang=en")):
            with self.subTest(path_):
                status, kind, text = engine.post(path_, body)
                self.assertEqual((status, kind), (303, "error"))
                self.assertIn("Shared Configuration", text)
        self.assertEqual(self.config_bytes(), broken)
        status, _, page = engine.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn(b"Shared Configuration could not be read", page)


class StartTests(EngineTestCase):
    def test_backups_left_running_are_recorded_as_interrupted(self):
        engine = self.start({"libraries": [
            library("A", "/a\u0000b", last_backup_status="running"),
            library("B", "/b", last_backup_status="Backup started"),
            library("C", "/c", last_backup_status="success"),
        ]})
        libraries = read_config(engine.config_path)["libraries"]
        for entry in libraries[:2]:
            self.assertEqual((entry["last_backup_status"], entry["last_backup_error"]),
                             ("failed", "Backup was interrupted."))
        self.assertEqual(libraries[2]["last_backup_status"], "success")

    def test_temporary_copies_left_by_a_killed_writer_are_removed(self):
        os.makedirs(self.folders.shared, mode=0o700)
        stale = [os.path.join(self.folders.shared, ".kolvane_backup_gui_config.json.%s.tmp" % token)
                 for token in ("0123456789ab", "ffffffffffff")]
        others = [os.path.join(self.folders.shared, name) for name in (
            ".kolvane_backup_gui_config.json.notatoken.tmp", ".other.json.0123456789ab.tmp", "config.backup.json",
            ".kolvane_backup_gui_config.json.0123456789AB.tmp", ".kolvane_backup_gui_config.json.0123456789a.tmp",
            ".kolvane_backup_gui_config.json.0123456789abc.tmp", ".kolvane_backup_gui_config.json.0123456789ab.tmp.x",
            "kolvane_backup_gui_config.json.0123456789ab.tmp")]
        for path in stale + others:
            with open(path, "w") as f:
                f.write('{"postgres_password": "sec')
        engine = self.start({"libraries": []})
        for path in stale:
            self.assertFalse(os.path.exists(path), path)
        for path in others:
            self.assertTrue(os.path.exists(path), path)
        self.assertIn("interrupted write", engine.output())

    def test_next_engine_takes_the_port_over_from_a_stopping_one(self):
        # "Retry" stops the engine and launches the next one at once, while the old one still
        # holds the port.
        old = self.start({"libraries": []})
        successor = Engine(self.folders.shared, port=old.port)
        self.addCleanup(successor.stop)
        old.process.send_signal(signal.SIGTERM)
        successor.launch()
        self.assertEqual(old.process.wait(30), 0)
        self.assertTrue(wait_for(lambda: successor.process.poll() is not None or successor.healthy(), 20))
        self.assertIsNone(successor.process.poll(), successor.output())
        self.assertEqual(successor.post("/save", ADD_BODY)[1:], ("message", "Project Library added."))


class PageTests(EngineTestCase):
    def test_dashboard_escapes_every_text(self):
        hostile = '<script>alert("x")</script>'
        engine = self.start({"libraries": [library(hostile, "/b&<i>", last_backup_error="<b>bad</b>")]})
        status, headers, page = engine.request("GET", "/?message=%3Cimg%20src%3Dx%3E&error=a%26b")
        self.assertEqual(status, 200)
        text = page.decode("utf-8")
        self.assertNotIn("<script>", text)
        self.assertNotIn("<img", text)
        self.assertNotIn("<b>bad", text)
        self.assertIn("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;", text)
        self.assertIn("&lt;img src=x&gt;", text)
        self.assertIn("a&amp;b", text)
        for action in ('action="/backup"', 'action="/backup-all"', 'action="/save"', 'action="/delete"'):
            self.assertIn(action, text)

    def test_every_form_control_has_an_accessible_name(self):
        engine = self.start({"libraries": [library("Alpha", "/a"), library("", "/b")]})
        status, _, page = engine.request("GET", "/")
        self.assertEqual(status, 200)
        names = ControlNames()
        names.feed(page.decode("utf-8"))
        names.close()
        self.assertEqual(names.unnamed, [])
        self.assertIn("Backup Time", names.named)
        self.assertIn("Backup Time of Alpha", names.named)
        self.assertIn("Frequency of Project Library 2", names.named)
        self.assertIn("Automation of Alpha", names.named)
        # The check boxes of each row say which action and library they confirm.
        for name in ("Confirm Backup Now of Alpha", "Confirm Remove of Alpha",
                     "Confirm Backup Now of Project Library 2", "Confirm Remove of Project Library 2"):
            self.assertIn(name, names.named)
        self.assertNotIn("(wrapped)", names.named)
        # What the server reads stays as it was.
        text = page.decode("utf-8")
        self.assertEqual(text.count('name="confirmed" value="1" required'), 4)
        self.assertEqual(text.count('<input type="hidden" name="index" value="1">'), 3)

    def test_lone_surrogate_text_is_shown_and_logged(self):
        os.makedirs(self.folders.shared, mode=0o700)
        path = os.path.join(self.folders.shared, "kolvane_backup_gui_config.json")
        with open(path, "w") as f:
            f.write('{"libraries": [{"dbname": "x\\ud800y", "backup_dir": "/b\\udfff", '
                    '"last_backup_error": "\\ud83d", "last_backup_status": "failed"}]}\n')
        os.chmod(path, 0o600)
        engine = self.start()
        for _ in range(2):
            status, _, page = engine.request("GET", "/?message=%ED%A0%80", timeout=10)
            self.assertEqual(status, 200)
            self.assertIn("x\\ud800y", page.decode("utf-8"))
        self.assertEqual(engine.post("/backup", "index=0&confirmed=1", timeout=10)[0], 303)
        self.assertEqual(engine.post("/delete", "index=0&confirmed=1", timeout=10),
                         (303, "message", "Project Library removed. Existing backup files were not deleted."))
        self.assertTrue(wait_for(lambda: "library=x\\ud800y" in engine.output(), 10), engine.output())
        self.assertNotIn("Traceback", engine.output())

    def test_other_paths_are_not_found(self):
        engine = self.start()
        self.assertEqual(engine.request("GET", "/favicon.ico")[0], 404)
        self.assertEqual(engine.request("POST", "/restore", b"index=0")[0], 404)

    def test_redirect_values_never_use_plus_for_blanks(self):
        engine = self.start()
        _, headers, _ = engine.request("POST", "/save", ADD_BODY.encode())
        self.assertEqual(headers["Location"], "/?message=Project%20Library%20added.")


class LoadTests(EngineTestCase):
    def connect(self, engine, data):
        sock = socket.create_connection(("127.0.0.1", engine.port), timeout=10)
        self.addCleanup(sock.close)
        sock.sendall(data)
        return sock

    def test_idle_and_half_sent_requests_do_not_stop_answers(self):
        held_seconds = 8
        self.engine = Engine(self.folders.shared,
                             extra_env={"KOLVANE_BACKUP_READ_TIMEOUT_SECONDS": str(held_seconds)}).start()
        self.addCleanup(self.engine.stop)
        engine = self.engine
        host = ("Host: 127.0.0.1:%d\r\n" % engine.port).encode()
        idle = [self.connect(engine, b"") for _ in range(100)]
        half = [self.connect(engine, b"GET / HTTP/1.1\r\n" + host) for _ in range(200)]
        short_body = self.connect(engine, b"POST /save HTTP/1.1\r\n" + host +
                                  b"Content-Length: 400\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                  b"\r\ndbname=Never")
        started = time.monotonic()
        for _ in range(5):
            self.assertEqual(engine.request("GET", "/", timeout=5)[0], 200)
            self.assertEqual(engine.post("/save", ADD_BODY.replace("Alpha", "A%d" % _), timeout=5)[1], "message")
        self.assertLess(time.monotonic() - started, held_seconds)  # answered while all of them were held
        # After the read time-out each held connection is closed and its thread is free again.
        for sock in (short_body, idle[0], half[0]):
            sock.settimeout(held_seconds + 10)
            self.assertEqual(sock.recv(100), b"")
        self.assertNotIn("Never", self.config_bytes().decode())
        self.assertTrue(wait_for(lambda: "not served: client=127.0.0.1:%d reason=Request timed out"
                                 % short_body.getsockname()[1] in engine.output(), 5), engine.output())
        self.assertNotIn("Traceback", engine.output())

    def test_a_malformed_request_is_logged_within_bounds(self):
        engine = self.start()
        sock = self.connect(engine, b"GET / HTTP/" + b"x" * 20000 + b"\r\n\r\n")
        sock.settimeout(10)
        sock.recv(1000)
        self.assertTrue(wait_for(lambda: "more characters)" in engine.output(), 10), engine.output()[-2000:])
        line = next(l for l in engine.output().splitlines() if "Request not served" in l)
        self.assertLess(len(line), 600)

    def test_requests_cut_off_by_the_client_are_dropped_unanswered(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        before = self.config_bytes()
        host = ("Host: 127.0.0.1:%d\r\n" % engine.port).encode()
        form_headers = b"Content-Type: application/x-www-form-urlencoded\r\n"
        cut_off = {
            "headers without their end": b"GET / HTTP/1.1\r\n" + host,
            "a header line without its end": b"GET / HTTP/1.1\r\n" + host.rstrip(),
            "a request line without its end": b"GET / HTTP/1.1",
            "a body shorter than announced": b"POST /delete HTTP/1.1\r\n" + host + form_headers +
                                             b"Content-Length: 40\r\n\r\nindex=0&confirmed=1&lang=en",
        }
        for name, data in cut_off.items():
            with self.subTest(name):
                sockets = []
                for _ in range(50):
                    sock = self.connect(engine, data)
                    sock.shutdown(socket.SHUT_WR)
                    sockets.append(sock)
                self.assertEqual(engine.request("GET", "/", timeout=10)[0], 200)
                for sock in sockets:
                    self.assertEqual(sock.recv(100), b"")
                    sock.close()
        self.assertEqual(self.config_bytes(), before)
        # The same request, whole, is answered.
        sock = self.connect(engine, b"POST /delete HTTP/1.1\r\n" + host + form_headers +
                            b"Content-Length: 27\r\n\r\nindex=0&confirmed=1&lang=en")
        sock.shutdown(socket.SHUT_WR)
        self.assertTrue(sock.recv(100).startswith(b"HTTP/1.0 303"))
        self.assertEqual(read_config(engine.config_path)["libraries"], [])

    def test_burst_of_saves_and_page_loads_all_land(self):
        engine = self.start({"libraries": []})
        results = {"save": [], "page": []}
        barrier = threading.Barrier(200)

        def save(number):
            barrier.wait()
            results["save"].append(engine.post("/save", ADD_BODY.replace("Alpha", "Lib%03d" % number), timeout=60))

        def page():
            barrier.wait()
            results["page"].append(engine.request("GET", "/", timeout=60)[0])

        threads = [threading.Thread(target=save, args=(n,)) for n in range(100)]
        threads += [threading.Thread(target=page) for _ in range(100)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        self.assertEqual(results["save"], [(303, "message", "Project Library added.")] * 100)
        self.assertEqual(results["page"], [200] * 100)
        names = sorted(entry["dbname"] for entry in read_config(engine.config_path)["libraries"])
        self.assertEqual(names, ["Lib%03d" % n for n in range(100)])


class AccessTests(EngineTestCase):
    def test_foreign_origin_and_wrong_host_are_refused(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        before = self.config_bytes()
        own = "127.0.0.1:%d" % engine.port
        refused = [
            ({"Origin": "http://evil.example"}, own),
            ({"Origin": "null"}, own),
            ({"Origin": "http://127.0.0.1:%d" % (engine.port + 1)}, own),
            ({}, "evil.example:%d" % engine.port),
            ({}, "127.0.0.1"),
            ({}, ""),
        ]
        for headers, host in refused:
            with self.subTest(headers=headers, host=host):
                status, _, _ = engine.request("POST", "/delete", b"index=0&confirmed=1&lang=en", headers, host=host)
                self.assertEqual(status, 403)
        self.assertEqual(engine.request("GET", "/", host="evil.example:%d" % engine.port)[0], 403)
        self.assertEqual(self.config_bytes(), before)
        # The engine's own page may post to it.
        status, _, _ = engine.request("POST", "/delete", b"index=0&confirmed=1&lang=en",
                                      {"Origin": "http://" + own})
        self.assertEqual(status, 303)
        self.assertEqual(read_config(engine.config_path)["libraries"], [])

    def test_cross_origin_refusals_are_logged_at_a_bounded_rate(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        for _ in range(200):
            status, _, _ = engine.request("POST", "/delete", b"index=0&confirmed=1&lang=en",
                                          {"Origin": "http://evil.example"})
            self.assertEqual(status, 403)
        lines = [line for line in engine.output().splitlines() if "another origin" in line]
        self.assertEqual(len(lines), 1, lines[:3])
        self.assertTrue(lines[0].endswith("] Refused a request from another origin."))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to act as another user")
    def test_connection_from_another_user_is_refused(self):
        engine = self.start({"libraries": [library("A", "/a")]})
        before = self.config_bytes()
        client = (
            "import http.client,sys\n"
            "c=http.client.HTTPConnection('127.0.0.1',%d,timeout=10)\n"
            "c.request(sys.argv[1],'/delete' if sys.argv[1]=='POST' else '/',"
            "body=b'index=0&confirmed=1&lang=en' if sys.argv[1]=='POST' else None,"
            "headers={'Content-Type':'application/x-www-form-urlencoded'})\n"
            "print(c.getresponse().status)\n" % engine.port)
        for method in ("GET", "POST"):
            with self.subTest(method):
                out = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      SYSTEM_PYTHON, "-c", client, method],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30, cwd="/")
                self.assertEqual(out.stdout.strip(), "403", out.stderr)
        self.assertEqual(self.config_bytes(), before)
        self.assertEqual(engine.request("GET", "/")[0], 200)


if __name__ == "__main__":
    unittest.main()
