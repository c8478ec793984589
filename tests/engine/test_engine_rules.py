"""The engine's pure rules: file names, connection strings, form validation and the schedule,
driven with a given clock."""
import datetime
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_support import ROOT, load_engine_module  # noqa: E402

engine = load_engine_module()
D = datetime.datetime


class FileNameTests(unittest.TestCase):
    def test_safe_name(self):
        cases = [
            ("Media 01/Main", "Media_01_Main"),
            ("__x__", "x"),
            ("***", "database"),
            ("", "database"),
            ("Café-Ñ.v2", "Café-Ñ.v2"),
            ("-lead.", "-lead."),
            ("a:b'c", "a_b_c"),
            ("日本語", "日本語"),
            ("x' host=elsewhere", "x__host_elsewhere"),
            ("e\u0301t\u00e9 1", "e\u0301t\u00e9_1"),  # a letter with its combining mark stays whole
            ("a\U0001f468\u200d\U0001f469b", "a_b"),  # one joined emoji is one character
            ("a\U0001f1e9\U0001f1eab", "a_b"),  # so is a flag
            ("a-\u0301x", "a_x"),  # a mark on "-" makes it another character
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(engine.safe_name(name), expected)

    def test_safe_name_table_shared_with_the_application(self):
        with open(os.path.join(ROOT, "tests", "support", "safe_names.json"), encoding="utf-8") as handle:
            rows = json.load(handle)
        for row in rows:
            with self.subTest(row["case"]):
                self.assertEqual(engine.safe_name(row["name"]), row["safe"])

    def test_connection_string_quotes_every_value(self):
        class Settings:
            host, port, user = "127.0.0.1", 5432, "post gres"
        command = engine.dump_command("/bin/pg_dump", Settings, "x' host=elsewhere \\")
        self.assertEqual(command[:4], ["/bin/pg_dump", "-Fc", "--no-password", "-d"])
        self.assertEqual(len(command), 5)
        self.assertEqual(command[4], "host='127.0.0.1' port='5432' user='post gres' "
                                     "dbname='x\\' host=elsewhere \\\\'")


class FormTests(unittest.TestCase):
    GOOD = {"dbname": " Main ", "backup_dir": "/b", "interval_seconds": "604800", "backup_time": "23:59",
            "enabled": "0"}

    def test_valid_form_is_trimmed_and_typed(self):
        values = engine.validate_library_form(self.GOOD)
        self.assertEqual(values, {"dbname": "Main", "backup_dir": "/b", "interval_seconds": 604800,
                                  "backup_time": "23:59", "enabled": False})
        self.assertIs(values["enabled"], False)

    def test_refusals(self):
        cases = [
            ("dbname", "  "), ("dbname", None), ("backup_dir", ""), ("interval_seconds", "0"),
            ("interval_seconds", "-5"), ("interval_seconds", "1.5"), ("interval_seconds", "abc"),
            ("backup_time", "24:00"), ("backup_time", "7:05"), ("backup_time", "12:60"), ("backup_time", "12:30:00"),
            ("enabled", "true"), ("enabled", None),
        ]
        for key, value in cases:
            with self.subTest(key=key, value=value):
                values = dict(self.GOOD)
                if value is None:
                    del values[key]
                else:
                    values[key] = value
                with self.assertRaises(engine.ActionError):
                    engine.validate_library_form(values)

    def test_index(self):
        self.assertEqual(engine.parse_index("3"), 3)
        for bad in (None, "", "-1", "1.0", " 2", "x", "99999999999999999999"):
            with self.subTest(bad=bad), self.assertRaises(engine.ActionError):
                engine.parse_index(bad)


class ScheduleRuleTests(unittest.TestCase):
    def test_time_reads_as_the_dashboard_reads_it(self):
        cases = [("7:5", "07:05"), ("07:30:00", "07:30"), (" 7:30", "02:00"), ("7: 30", "02:00"), (730, "02:00"),
                 ("25:99", "23:59"), ("-1:30", "00:30"), ("+3:+4", "03:04"), ("::10::20", "10:20"), ("10", "02:00"),
                 (None, "02:00"), ("99999999999999999999:30", "02:00"), ("10:99999999999999999999", "02:00"),
                 ("9223372036854775807:5", "23:05")]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(engine.normalized_time(value), expected)

    def test_next_run_matches_the_dashboard(self):
        wed = D(2024, 5, 15, 10, 0)  # a Wednesday
        cases = [
            (86400, "02:00", D(2024, 5, 15, 1, 59), D(2024, 5, 15, 2, 0)),
            (86400, "02:00", D(2024, 5, 15, 2, 0), D(2024, 5, 16, 2, 0)),
            (2592000, "02:00", D(2024, 5, 1, 1, 0), D(2024, 5, 1, 2, 0)),
            (2592000, "02:00", D(2024, 5, 1, 3, 0), D(2024, 6, 1, 2, 0)),
            (2678400, "02:00", D(2024, 12, 9), D(2025, 1, 1, 2, 0)),
            (604800, "02:00", wed, D(2024, 5, 20, 2, 0)),
            (0, "7:5", D(2024, 5, 15, 7, 0), D(2024, 5, 15, 7, 5)),
        ]
        for interval, at, now, expected in cases:
            with self.subTest(interval=interval, now=now):
                self.assertEqual(engine.next_run(now, interval, at), expected)

    def test_previous_slot(self):
        cases = [
            (86400, "02:00", D(2024, 5, 15, 1, 59), D(2024, 5, 14, 2, 0)),
            (86400, "02:00", D(2024, 5, 15, 2, 0), D(2024, 5, 15, 2, 0)),
            (604800, "02:00", D(2024, 5, 20, 1, 0), D(2024, 5, 13, 2, 0)),
            (604800, "02:00", D(2024, 5, 19, 23, 0), D(2024, 5, 13, 2, 0)),
            (2592000, "02:00", D(2024, 1, 1, 1, 0), D(2023, 12, 1, 2, 0)),
        ]
        for interval, at, now, expected in cases:
            with self.subTest(interval=interval, now=now):
                self.assertEqual(engine.previous_slot(now, interval, at), expected)


def config_with(*entries):
    return {"libraries": list(entries)}


def entry(name, at="02:00", interval=86400, enabled=True, last=None):
    value = {"dbname": name, "backup_dir": "/b", "interval_seconds": interval, "backup_time": at, "enabled": enabled}
    if last is not None:
        value["last_backup_status"] = "success"
        value["last_backup_status_at"] = last
    return value


class ScheduleDueTests(unittest.TestCase):
    def names(self, schedule, config, now):
        """One tick; like the engine, records an attempt for every library it finds due."""
        due = schedule.due(config, now)
        for library in due:
            library.entry["last_backup_status_at"] = now.strftime("%Y-%m-%d %H:%M:%S")
        return [library.name for library in due]

    def test_missed_slot_is_made_up_once_at_start(self):
        schedule = engine.Schedule()
        config = config_with(entry("missed", last="2024-05-13 02:00:05"), entry("fresh", last="2024-05-15 02:00:03"),
                             entry("never"), entry("paused", enabled=False, last="2024-01-01 00:00:00"))
        now = D(2024, 5, 15, 9, 0)
        self.assertEqual(self.names(schedule, config, now), ["missed"])
        self.assertEqual(self.names(schedule, config, now + datetime.timedelta(minutes=1)), [])

    def test_slot_passing_while_running(self):
        schedule = engine.Schedule()
        config = config_with(entry("a", at="10:00"), entry("b", at="10:00", interval=604800),
                             entry("c", at="10:00", interval=2592000))
        self.assertEqual(self.names(schedule, config, D(2024, 5, 15, 9, 59)), [])
        self.assertEqual(self.names(schedule, config, D(2024, 5, 15, 10, 0)), ["a"])
        self.assertEqual(self.names(schedule, config, D(2024, 5, 20, 10, 0, 30)), ["a", "b"])
        self.assertEqual(self.names(schedule, config, D(2024, 5, 27, 10, 0)), ["a", "b"])
        self.assertEqual(self.names(schedule, config, D(2024, 6, 1, 10, 1)), ["a", "c"])

    def test_new_or_changed_schedule_waits_for_its_next_slot(self):
        schedule = engine.Schedule()
        config = config_with(entry("a", at="02:00", last="2024-05-14 02:00:00"))
        self.assertEqual(self.names(schedule, config, D(2024, 5, 15, 1, 0)), [])
        config["libraries"].append(entry("added", at="02:00"))
        config["libraries"][0]["backup_time"] = "09:00"  # changed at 10:00: 09:00 today is not made up
        self.assertEqual(self.names(schedule, config, D(2024, 5, 15, 10, 0)), [])
        self.assertEqual(self.names(schedule, config, D(2024, 5, 16, 2, 0)), ["added"])
        config["libraries"][0]["enabled"] = False
        self.assertEqual(self.names(schedule, config, D(2024, 5, 16, 9, 0)), [])

    def test_index_rule_skips_non_objects(self):
        config = {"libraries": [5, entry("a"), "x", entry("b")]}
        self.assertEqual([(l.index, l.name) for l in engine.libraries_of(config)], [(0, "a"), (1, "b")])
        self.assertEqual(engine.libraries_of({"libraries": {"a": 1}}), [])


class PublishTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kvb-publish-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as handle:
            handle.write(data)
        return path

    @staticmethod
    def read(path):
        with open(path, "rb") as handle:
            return handle.read()

    def test_an_existing_file_is_never_replaced(self):
        source = self.write(".x.partial", b"new")
        target = self.write("x.backup", b"old")
        with self.assertRaises(FileExistsError):
            engine.publish_without_replacing(source, target)
        self.assertEqual(self.read(target), b"old")
        engine.publish_without_replacing(source, os.path.join(self.folder, "y.backup"))
        self.assertEqual(sorted(os.listdir(self.folder)), ["x.backup", "y.backup"])

    def test_publish_moves_on_to_a_free_name(self):
        now = datetime.datetime.now()
        taken = {}
        for seconds in range(3):
            stamp = (now + datetime.timedelta(seconds=seconds)).strftime("%Y%m%d_%H%M%S")
            taken["db_%s.backup" % stamp] = self.write("db_%s.backup" % stamp, b"earlier %d" % seconds)
        source = self.write(".db_x.partial", b"PGDMP new")
        runner = engine.Engine(self.folder, engine.EventLog(self.folder))
        final = runner.publish(source, self.folder, "db")
        self.assertNotIn(os.path.basename(final), taken)
        self.assertEqual(self.read(final), b"PGDMP new")
        for number, path in enumerate(taken.values()):
            self.assertEqual(self.read(path), b"earlier %d" % number)
        self.assertFalse(os.path.exists(source))

    @unittest.skipUnless(os.path.exists("/usr/bin/setpriv"), "needs util-linux setpriv")
    def test_dump_runs_with_a_parent_death_signal(self):
        self.assertEqual(engine.end_with_engine(["/bin/pg_dump", "-Fc"]),
                         ["/usr/bin/setpriv", "--pdeathsig", "KILL", "--", "/bin/pg_dump", "-Fc"])


if __name__ == "__main__":
    unittest.main()
