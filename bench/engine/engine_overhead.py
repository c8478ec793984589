#!/usr/bin/env python3
"""How much time the backup engine adds to a plain pg_dump.

Run (as root or as a user that may start a throwaway PostgreSQL cluster), from the repository:

    /usr/bin/python3 bench/engine/engine_overhead.py [--rows 1500000] [--rounds 7]

It starts a throwaway cluster, generates a database of a few hundred MB (about 230 bytes per
row), then dumps it in alternated rounds (the order swaps every round) with plain `pg_dump -Fc`
and through the engine (POST /backup, timed until the engine records the outcome in the shared
configuration file), and prints the median times, the median of the per-round ratios and their
spread. The engine should stay within 5% of plain pg_dump. Not run by CTest.
"""
import argparse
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


def plain_dump(cluster, target):
    conninfo = "host='127.0.0.1' port='%d' user='postgres' dbname='%s'" % (cluster.port, DATABASE)
    started = time.monotonic()
    subprocess.run([os.path.join(cluster.bindir, "pg_dump"), "-Fc", "--no-password", "-d", conninfo, "-f", target],
                   env=dict(os.environ, PGPASSWORD=cluster.password), check=True)
    return time.monotonic() - started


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
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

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

        plain_times, engine_times = [], []

        def run_plain():
            target = os.path.join(work, "plain.backup")
            plain_times.append(plain_dump(cluster, target))
            size = os.path.getsize(target)
            os.unlink(target)
            return size

        def run_engine():
            engine_times.append(engine_dump(engine, backups))
            shutil.rmtree(backups, ignore_errors=True)

        for round_number in range(1, args.rounds + 1):
            # Neither always runs second, on the caches the other warmed.
            if round_number % 2:
                plain_size = run_plain()
                run_engine()
            else:
                run_engine()
                plain_size = run_plain()
            print("round %d: plain %.2f s, engine %.2f s (dump file %.1f MB)" % (
                round_number, plain_times[-1], engine_times[-1], plain_size / 1e6), flush=True)

        ratios = sorted(e / p for e, p in zip(engine_times, plain_times))
        plain, through_engine = statistics.median(plain_times), statistics.median(engine_times)
        ratio = statistics.median(ratios)
        quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratio, ratio, ratio]
        print("load average: %.2f" % os.getloadavg()[0])
        print("median plain pg_dump -Fc: %.2f s (range %.2f-%.2f)" % (plain, min(plain_times), max(plain_times)))
        print("median through the engine: %.2f s (range %.2f-%.2f)" % (
            through_engine, min(engine_times), max(engine_times)))
        print("ratio engine/plain: median %.3f (quartiles %.3f-%.3f, range %.3f-%.3f; overhead %+.1f%%, "
              "target < 5%%)" % (ratio, quartiles[0], quartiles[2], ratios[0], ratios[-1], (ratio - 1) * 100))
    finally:
        if engine is not None:
            engine.stop()
        if cluster is not None:
            cluster.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
