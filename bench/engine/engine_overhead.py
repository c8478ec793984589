#!/usr/bin/env python3
"""How much time the backup engine adds to a plain pg_dump.

Run (as root or as a user that may start a throwaway PostgreSQL cluster), from the repository:

    /usr/bin/python3 bench/engine/engine_overhead.py [--rows 1500000] [--max-rounds 61] [--resolution 2]

It starts a throwaway cluster, generates a database of a few hundred MB (about 230 bytes per
row), then dumps it in alternated rounds (the order swaps every round) with plain `pg_dump -Fc`
and through the engine (POST /backup, timed until the engine records the outcome in the shared
configuration file). Both sides make the dump equally durable: pg_dump writes to a file that is
then flushed to disk, named and its folder flushed, as the engine does with its own. Rounds go on
until the median of the per-round ratios is resolved to the given percentage (half the width of
its 95% interval) or the round cap; it prints the median times, the median ratio with quartiles
and range, and the ratio of the fastest rounds beside it. The engine should stay within 5% of
plain pg_dump, judged on the median ratio once resolved. Not run by CTest.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "engine"))
from engine_support import Cluster, Engine, library, read_config, write_config  # noqa: E402

DATABASE = "bench_db"


def fsync_folder(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def plain_dump(cluster, folder):
    """pg_dump into a file of our own, then made as durable as the engine makes its backups."""
    conninfo = "host='127.0.0.1' port='%d' user='postgres' dbname='%s'" % (cluster.port, DATABASE)
    temp = os.path.join(folder, ".plain.partial")
    target = os.path.join(folder, "plain.backup")
    started = time.monotonic()
    fd = os.open(temp, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        # Started exactly as the engine starts it: no input, errors read back, a session of its
        # own. Measured: started with the inherited descriptors and session instead, pg_dump ran
        # several times slower on one machine, which flattered the engine.
        dump = subprocess.Popen([os.path.join(cluster.bindir, "pg_dump"), "-Fc", "--no-password", "-d", conninfo],
                                stdin=subprocess.DEVNULL, stdout=fd, stderr=subprocess.PIPE, close_fds=True,
                                start_new_session=True, env=dict(os.environ, PGPASSWORD=cluster.password))
        _, errors = dump.communicate()
        if dump.returncode != 0:
            raise SystemExit("pg_dump failed: %s" % errors.decode("utf-8", "replace").strip())
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temp, target)
    fsync_folder(folder)
    elapsed = time.monotonic() - started
    size = os.path.getsize(target)
    os.unlink(target)
    return elapsed, size


def relative_resolution(values):
    """Half the width of the median's 95% interval (the boxplot notch), relative to the median."""
    if len(values) < 4:
        return 1.0
    quartiles = statistics.quantiles(values, n=4, method="inclusive")
    return 1.58 * (quartiles[2] - quartiles[0]) / math.sqrt(len(values)) / statistics.median(values)


def engine_dump(engine, folder):
    started = time.monotonic()
    status, kind, text = engine.post("/backup", "index=0&confirmed=1")
    if kind != "message":
        raise SystemExit("engine refused the backup: %s" % text)
    while True:
        entry = read_config(engine.config_path)["libraries"][0]
        if entry.get("last_backup_status") != "running":
            break
        time.sleep(0.02)
    elapsed = time.monotonic() - started
    if entry.get("last_backup_status") != "success":
        raise SystemExit("engine backup failed: %s" % entry.get("last_backup_error"))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rows", type=int, default=1500000)
    parser.add_argument("--min-rounds", type=int, default=11)
    parser.add_argument("--max-rounds", type=int, default=61)
    parser.add_argument("--resolution", type=float, default=2.0, help="wanted resolution of the median ratio, in %%")
    args = parser.parse_args()
    wanted = args.resolution / 100

    work = tempfile.mkdtemp(prefix="kvb-bench-engine-")
    cluster = None
    engine = None
    try:
        print("starting cluster and generating %d rows..." % args.rows, flush=True)
        cluster = Cluster(databases=[DATABASE])
        cluster.psql(DATABASE, "CREATE TABLE big AS SELECT g AS id, md5(g::text) AS a, md5((g * 7)::text) AS b, "
                               "repeat(md5(g::text), 4) AS c FROM generate_series(1, %d) g" % args.rows)
        size = cluster.psql(DATABASE, "SELECT pg_size_pretty(pg_database_size(current_database()))").strip()
        print("database size: %s" % size, flush=True)

        shared = os.path.join(work, "shared")
        backups = os.path.join(work, "engine-backups")
        os.makedirs(shared, mode=0o700)
        config = dict(cluster.settings(), libraries=[library(DATABASE, backups)])
        write_config(os.path.join(shared, "kolvane_backup_gui_config.json"), config)
        engine = Engine(shared).start()

        plain_folder = os.path.join(work, "plain")
        os.makedirs(plain_folder)
        plain_times, engine_times, ratios = [], [], []

        def run_plain():
            elapsed, size = plain_dump(cluster, plain_folder)
            plain_times.append(elapsed)
            return size

        def run_engine():
            engine_times.append(engine_dump(engine, backups))
            shutil.rmtree(backups, ignore_errors=True)

        for round_number in range(1, args.max_rounds + 1):
            # Neither always runs second, on the caches the other warmed.
            if round_number % 2:
                plain_size = run_plain()
                run_engine()
            else:
                run_engine()
                plain_size = run_plain()
            ratios.append(engine_times[-1] / plain_times[-1])
            reached = relative_resolution(ratios)
            print("round %d: plain %.2f s, engine %.2f s, ratio %.3f (dump file %.1f MB; median ratio %.3f +/-%.1f%%)"
                  % (round_number, plain_times[-1], engine_times[-1], ratios[-1], plain_size / 1e6,
                     statistics.median(ratios), reached * 100), flush=True)
            if round_number >= args.min_rounds and reached <= wanted:
                break

        ratio = statistics.median(ratios)
        reached = relative_resolution(ratios)
        resolved = reached <= wanted
        quartiles = statistics.quantiles(ratios, n=4, method="inclusive") if len(ratios) > 1 else [ratio] * 3

        def times(name, values):
            q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else [values[0]] * 3
            print("%s: median %.2f s (quartiles %.2f-%.2f, fastest %.2f, slowest %.2f)" % (
                name, statistics.median(values), q[0], q[2], min(values), max(values)))

        print("%d alternated rounds, same durability on both sides; load average %.2f at the end" % (
            len(ratios), os.getloadavg()[0]))
        times("plain pg_dump -Fc, flushed to disk", plain_times)
        times("through the engine", engine_times)
        print("ratio engine/plain: median %.3f (quartiles %.3f-%.3f, range %.3f-%.3f), resolved to +/-%.1f%% "
              "(wanted +/-%.1f%%%s); fastest rounds' ratio %.3f" % (
                  ratio, quartiles[0], quartiles[2], min(ratios), max(ratios), reached * 100, args.resolution,
                  "" if resolved else ", NOT RESOLVED", min(engine_times) / min(plain_times)))
        # Undecided while the goal lies within the median's interval and that is still wider than wanted.
        if resolved or not ratio * (1 - reached) <= 1.05 <= ratio * (1 + reached):
            verdict = "met" if ratio <= 1.05 else "MISSED"
        else:
            verdict = "UNDECIDED"
        print("goal: median ratio <= 1.05 (overhead %+.1f%%): %s" % ((ratio - 1) * 100, verdict))
    finally:
        if engine is not None:
            engine.stop()
        if cluster is not None:
            cluster.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
