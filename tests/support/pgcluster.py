#!/usr/bin/env python3
"""Throwaway PostgreSQL clusters for tests and the demo.

  pgcluster.py start DIR [--password P] [--database NAME ...]   prints JSON, server running
  pgcluster.py stop DIR                                         stops the server, removes DIR

The cluster listens on 127.0.0.1 only, on a free port, with scram-sha-256 password
authentication for every connection. As root, the server runs as the `postgres` user.
"""
import argparse
import glob
import json
import os
import pwd
import shutil
import socket
import subprocess
import sys
import time

SUPERUSER = "postgres"


def server_bin_dir():
    for candidate in ["/usr/lib/postgresql/15/bin"] + sorted(
        glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: int(p.split("/")[-2]) if p.split("/")[-2].isdigit() else 0,
        reverse=True,
    ):
        if os.path.isfile(os.path.join(candidate, "initdb")):
            return candidate
    raise SystemExit("PostgreSQL server binaries (initdb) not found; install the postgresql package")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def as_server_user(args):
    """Runs server tools as `postgres` when we are root (the server refuses to run as root)."""
    if os.geteuid() == 0:
        return ["runuser", "-u", SUPERUSER, "--"] + args
    return args


def chown_to_server_user(path):
    if os.geteuid() == 0:
        entry = pwd.getpwnam(SUPERUSER)
        os.chown(path, entry.pw_uid, entry.pw_gid)


def run(args, env=None):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed:\n%s" % (" ".join(args), result.stdout))
    return result.stdout


def start(folder, password, databases):
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    data = os.path.join(folder, "data")
    socket_dir = os.path.join(folder, "socket")
    os.makedirs(socket_dir, exist_ok=True)
    pwfile = os.path.join(folder, "pwfile")
    with open(pwfile, "w") as f:
        f.write(password + "\n")
    for path in (folder, socket_dir, pwfile):
        chown_to_server_user(path)
    bindir = server_bin_dir()
    run(as_server_user([os.path.join(bindir, "initdb"), "-D", data, "-U", SUPERUSER, "--pwfile", pwfile,
                        "--auth", "scram-sha-256", "-E", "UTF8", "--locale", "C.UTF-8"]))
    os.remove(pwfile)
    port = free_port()
    options = "-c listen_addresses=127.0.0.1 -c port=%d -c unix_socket_directories=%s -c fsync=off" % (port, socket_dir)
    for attempt in range(5):
        try:
            run(as_server_user([os.path.join(bindir, "pg_ctl"), "-D", data, "-o", options, "-w", "-t", "60",
                                "-l", os.path.join(data, "server.log"), "start"]))
            break
        except SystemExit:
            if attempt == 4:
                raise
            port = free_port()
            options = "-c listen_addresses=127.0.0.1 -c port=%d -c unix_socket_directories=%s -c fsync=off" % (
                port, socket_dir)
    info = {"host": "127.0.0.1", "port": port, "user": SUPERUSER, "password": password, "folder": folder,
            "bindir": bindir, "databases": databases}
    env = dict(os.environ, PGPASSWORD=password)
    for name in databases:
        psql(info, "postgres", 'CREATE DATABASE "%s"' % name.replace('"', '""'), env)
    with open(os.path.join(folder, "cluster.json"), "w") as f:
        json.dump(info, f)
    return info


def psql(info, database, sql, env=None):
    env = env or dict(os.environ, PGPASSWORD=info["password"])
    conn = "host=%s port=%d user=%s dbname='%s'" % (info["host"], info["port"], info["user"],
                                                   database.replace("\\", "\\\\").replace("'", "\\'"))
    return run(["psql", "-X", "-v", "ON_ERROR_STOP=1", "-q", "-d", conn, "-c", sql], env=env)


def stop(folder):
    folder = os.path.abspath(folder)
    data = os.path.join(folder, "data")
    if os.path.isdir(data):
        subprocess.run(as_server_user([os.path.join(server_bin_dir(), "pg_ctl"), "-D", data, "-m", "immediate", "-w",
                                       "stop"]), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("start")
    s.add_argument("folder")
    s.add_argument("--password", default="test-password")
    s.add_argument("--database", action="append", default=[])
    s.add_argument("--sql", action="append", default=[], help="DATABASE=SQL run after creation")
    t = sub.add_parser("stop")
    t.add_argument("folder")
    args = parser.parse_args()
    if args.command == "start":
        info = start(args.folder, args.password, args.database)
        for item in args.sql:
            database, _, sql = item.partition("=")
            psql(info, database, sql)
        json.dump(info, sys.stdout)
        sys.stdout.write("\n")
    else:
        stop(args.folder)


if __name__ == "__main__":
    main()
