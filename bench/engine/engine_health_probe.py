#!/usr/bin/env python3
"""How long the engine takes to answer the application's health probe with a large configuration.

Run from the repository:

    /usr/bin/python3 bench/engine/engine_health_probe.py [--megabytes 100] [--rounds 21]

It starts two engines, one with a small configuration (the baseline) and one whose configuration
is padded to the given size, and times GET / with a 1 second time-out as the application sends
it, in alternated rounds (the order swaps every round), after the first page of each has been
served. It then rewrites the large file once (as the application's writer would) and times the
first probe after that change. Prints medians and spreads; the large engine's probe should stay
within a few milliseconds of the baseline, and every probe well under the 1 second time-out.
Not run by CTest.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "engine"))
from engine_support import Engine, library, write_config  # noqa: E402


def probe(engine):
    started = time.monotonic()
    status, _, _ = engine.request("GET", "/", timeout=1)
    elapsed = time.monotonic() - started
    if not 200 <= status < 500:
        raise SystemExit("probe answered %d" % status)
    return elapsed


def start(folder, padding):
    shared = os.path.join(folder, "shared")
    os.makedirs(shared, mode=0o700)
    config = {"libraries": [library("Lib%d" % n, "/srv/b%d" % n) for n in range(5)]}
    if padding:
        config["notes"] = "x" * padding
    write_config(os.path.join(shared, "kolvane_backup_gui_config.json"), config)
    engine = Engine(shared).start(timeout=120)
    engine.request("GET", "/", timeout=120)
    return engine


def summary(samples):
    ms = [s * 1000 for s in samples]
    return "median %.1f ms, min %.1f, max %.1f" % (statistics.median(ms), min(ms), max(ms))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=21)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kvb-bench-probe-")
    engines = []
    try:
        small = start(os.path.join(work, "small"), 0)
        engines.append(small)
        large = start(os.path.join(work, "large"), args.megabytes << 20)
        engines.append(large)
        times = {"small": [], "large": []}
        for round_number in range(args.rounds):
            order = [("small", small), ("large", large)]
            if round_number % 2:
                order.reverse()
            for name, engine in order:
                times[name].append(probe(engine))
        print("configuration %d MB, %d rounds" % (os.path.getsize(large.config_path) >> 20, args.rounds))
        print("baseline (small file): " + summary(times["small"]))
        print("large file:            " + summary(times["large"]))
        ratios = [b / a for a, b in zip(times["small"], times["large"])]
        print("per-round difference:  median %+.1f ms" % (
            statistics.median(b - a for a, b in zip(times["small"], times["large"])) * 1000))
        print("per-round ratio:       median %.2f (min %.2f, max %.2f)" % (
            statistics.median(ratios), min(ratios), max(ratios)))
        # The first page after the file changed parses it again; the probes after it do not.
        with open(large.config_path, "ab") as handle:
            handle.write(b" ")
        started = time.monotonic()
        large.request("GET", "/", timeout=120)
        print("first page after a change: %.0f ms; probe after it: %.1f ms" % (
            (time.monotonic() - started) * 1000, probe(large) * 1000))
    finally:
        for engine in engines:
            engine.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
