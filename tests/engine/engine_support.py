"""Fixtures for the backup engine tests: a throwaway PostgreSQL cluster, the real engine process
on a free port with a temporary shared tools folder, and small HTTP and file helpers."""
import atexit
import grp
import http.client
import importlib
import importlib.util
import json
import os
import pwd
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import types
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ENGINE_SCRIPT = os.path.join(ROOT, "engine", "kolvane_project_backup.py")
PGCLUSTER = os.path.join(ROOT, "tests", "support", "pgcluster.py")
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


ENGINE_MODULES = ("support", "values", "schedule", "config_file", "backup", "page", "server")


def load_engine_module():
    """Every name of the engine's modules in one namespace, loaded the way the script loads them."""
    module_spec = importlib.util.spec_from_file_location("kolvane_project_backup", ENGINE_SCRIPT)
    module_spec.loader.exec_module(importlib.util.module_from_spec(module_spec))
    names = {}
    for name in ENGINE_MODULES:
        names.update(vars(importlib.import_module("kvb_engine." + name)))
    return types.SimpleNamespace(**names)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=20.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


_PYTHON_HOME = None


def python_home():
    """A runtime home made of links to the system interpreter and standard library, the way the
    resources folder holds it."""
    global _PYTHON_HOME
    if _PYTHON_HOME is None:
        home = tempfile.mkdtemp(prefix="kvb-pyhome-")
        atexit.register(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, "bin"))
        os.makedirs(os.path.join(home, "lib"))
        os.symlink(os.path.realpath(SYSTEM_PYTHON), os.path.join(home, "bin", "python3"))
        version = subprocess.check_output([SYSTEM_PYTHON, "-c", "import sys;print('%d.%d'%sys.version_info[:2])"],
                                          text=True).strip()
        stdlib = subprocess.check_output([SYSTEM_PYTHON, "-c", "import sysconfig;print(sysconfig.get_path('stdlib'))"],
                                         text=True).strip()
        os.symlink(stdlib, os.path.join(home, "lib", "python" + version))
        _PYTHON_HOME = home
    return _PYTHON_HOME


class Cluster:
    def __init__(self, databases=(), sql=()):
        self.folder = tempfile.mkdtemp(prefix="kvb-engine-pg-")
        self.password = "Kv-pw-" + secrets.token_hex(8)
        args = [SYSTEM_PYTHON, PGCLUSTER, "start", self.folder, "--password", self.password]
        for name in databases:
            args.append("--database=" + name)
        for item in sql:
            args.append("--sql=" + item)
        out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if out.returncode != 0:
            self.stop()
            raise RuntimeError("cluster start failed: %s %s" % (out.stdout, out.stderr))
        self.info = json.loads(out.stdout.strip().splitlines()[-1])
        self.port = self.info["port"]
        self.bindir = self.info["bindir"]

    def settings(self):
        return {"postgres_host": "127.0.0.1", "postgres_port": self.port, "postgres_user": "postgres",
                "postgres_password": self.password, "pg_dump_path": os.path.join(self.bindir, "pg_dump")}

    def psql(self, database, sql):
        conn = "host=127.0.0.1 port=%d user=postgres dbname='%s'" % (self.port, database)
        return subprocess.run(["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", conn, "-c", sql],
                              env=dict(os.environ, PGPASSWORD=self.password), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, check=True).stdout

    def stop(self):
        subprocess.run([SYSTEM_PYTHON, PGCLUSTER, "stop", self.folder], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


class TableLock:
    """Holds an exclusive lock on a table, so that a pg_dump of that database waits until release."""

    def __init__(self, cluster, database, table):
        conn = "host=127.0.0.1 port=%d user=postgres dbname='%s'" % (cluster.port, database)
        self.process = subprocess.Popen(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conn],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, PGPASSWORD=cluster.password), text=True)
        self.process.stdin.write("BEGIN;\nLOCK TABLE %s IN ACCESS EXCLUSIVE MODE;\n\\echo locked\n" % table)
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if line.strip() != "locked":
            raise RuntimeError("could not lock: %s" % line)

    def release(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("COMMIT;\n")
                self.process.stdin.close()
            except OSError:
                pass
            self.process.wait(30)
        self.process.stdout.close()


class Engine:
    def __init__(self, shared_dir, port=None, tick_seconds=None, exact=True, extra_env=None):
        self.shared_dir = shared_dir
        self.extra_env = dict(extra_env or {})
        self.port = port or free_port()
        self.tick_seconds = tick_seconds
        self.exact = exact
        self.process = None
        parent = os.path.dirname(os.path.abspath(shared_dir))
        self.output_path = os.path.join(parent, "engine-output-%d.txt" % self.port)

    @property
    def config_path(self):
        return os.path.join(self.shared_dir, "kolvane_backup_gui_config.json")

    def environment(self):
        home = python_home()
        env = dict(os.environ)
        env.update({
            "KOLVANE_BACKUP_APP_BUNDLE": "1",
            "KOLVANE_BACKUP_HOST": "127.0.0.1",
            "KOLVANE_BACKUP_PORT": str(self.port),
            "KOLVANE_BACKUP_REQUIRE_EXACT_PORT": "1" if self.exact else "0",
            "KOLVANE_BACKUP_SHARED_DIR": self.shared_dir,
            "PYTHONUNBUFFERED": "1",
            "PYTHONDONTWRITEBYTECODE": "1",
            "PYTHONNOUSERSITE": "1",
            "PYTHONHOME": home,
            "PYTHONPATH": home + "/lib/python3.9",
        })
        if self.tick_seconds is not None:
            env["KOLVANE_BACKUP_SCHEDULE_TICK_SECONDS"] = str(self.tick_seconds)
        env.update(self.extra_env)
        return env

    def launch(self, preexec_fn=None):
        output = open(self.output_path, "ab")
        self.process = subprocess.Popen([os.path.join(python_home(), "bin", "python3"), ENGINE_SCRIPT],
                                        env=self.environment(), stdout=output, stderr=subprocess.STDOUT,
                                        cwd="/", preexec_fn=preexec_fn)
        output.close()
        return self.process

    def start(self, timeout=10.0):
        self.launch()
        if not wait_for(lambda: self.process.poll() is not None or self.healthy(), timeout):
            raise RuntimeError("engine did not answer:\n" + self.output())
        if self.process.poll() is not None:
            raise RuntimeError("engine exited with %s:\n%s" % (self.process.returncode, self.output()))
        return self

    def healthy(self):
        try:
            status, _, _ = self.request("GET", "/", timeout=1)
            return 200 <= status < 500
        except OSError:
            return False

    def output(self):
        try:
            with open(self.output_path, "r", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def request(self, method, path, body=None, headers=None, timeout=30, host=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            all_headers = {"Host": host if host is not None else "127.0.0.1:%d" % self.port}
            if body is not None:
                all_headers["Content-Type"] = "application/x-www-form-urlencoded"
                all_headers["Content-Length"] = str(len(body))
            all_headers.update(headers or {})
            for name, value in all_headers.items():
                if value is not None:
                    connection.putheader(name, value)
            connection.endheaders(body)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def post(self, path, body, headers=None, timeout=30):
        """Posts a form body (text, sent as is); returns (status, kind, text) where kind is
        "message" or "error" from the redirect, or None."""
        data = body.encode("utf-8") if isinstance(body, str) else body
        status, response_headers, _ = self.request("POST", path, data, headers, timeout=timeout)
        location = response_headers.get("Location")
        if location is None:
            return status, None, None
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(location).query, keep_blank_values=True)
        for kind in ("error", "message"):
            if kind in query:
                return status, kind, query[kind][0]
        return status, None, None

    def stop(self, sig=signal.SIGTERM, timeout=30):
        if self.process is None or self.process.poll() is not None:
            return self.process.returncode if self.process else None
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait(10)


def form(**fields):
    return urllib.parse.urlencode(fields, quote_via=urllib.parse.quote)


def write_config(path, config):
    with open(path, "w") as f:
        json.dump(config, f, indent=4, sort_keys=True)
        f.write("\n")
    os.chmod(path, 0o600)


def read_config(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8"))


def library(name, backup_dir, **extra):
    entry = {"dbname": name, "backup_dir": backup_dir, "interval_seconds": 86400, "backup_time": "02:00",
             "enabled": False}
    entry.update(extra)
    return entry


def backup_files(folder):
    """Names the dashboard would count as backups: not hidden, ending in .backup."""
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder) if n.endswith(".backup") and not n.startswith("."))


def pg_restore_list(cluster, path):
    tool = os.path.join(cluster.bindir, "pg_restore")
    return subprocess.run([tool, "--list", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def process_command_lines():
    """(pid, argv) of every process we can see."""
    result = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = [a.decode("utf-8", "replace") for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        if argv:
            result.append((int(entry), argv))
    return result


def pg_dump_processes(marker):
    return [(pid, argv) for pid, argv in process_command_lines()
            if argv and os.path.basename(argv[0]) == "pg_dump" and any(marker in a for a in argv)]


def process_environment(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    except OSError:
        return {}
    return {k.decode("utf-8", "replace"): v.decode("utf-8", "replace") for k, v in pairs}


def save_concurrently(engine, names, timeout=60):
    """Posts one save per name, all at once; returns {name: (status, kind, text)}."""
    results = {}
    barrier = threading.Barrier(len(names))

    def save(name):
        barrier.wait()
        body = form(dbname=name, backup_dir="/srv/b", interval_seconds="86400", backup_time="02:00", enabled="1")
        try:
            results[name] = engine.post("/save", body, timeout=timeout)
        except OSError as error:
            results[name] = (None, None, repr(error))

    threads = [threading.Thread(target=save, args=(name,)) for name in names]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout * 2)
    return results


NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def become_nobody():
    """For preexec_fn: the child runs as nobody, so that file permissions apply to it."""
    os.setgroups([])
    os.setgid(grp.getgrnam("nogroup").gr_gid)
    os.setuid(pwd.getpwnam("nobody").pw_uid)


def save_concurrently_as_nobody(engine, names):
    """save_concurrently from a process of nobody, which an engine of nobody serves."""
    client = ("import json,sys\nsys.path.insert(0, %r)\nfrom engine_support import Engine, save_concurrently\n"
              "engine = Engine(sys.argv[1], port=int(sys.argv[2]))\n"
              "print(json.dumps(save_concurrently(engine, sys.argv[3:])))\n" % HERE)
    out = subprocess.run(NOBODY + [SYSTEM_PYTHON, "-c", client, engine.shared_dir, str(engine.port)] + list(names),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300, cwd="/",
                         env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    if out.returncode != 0:
        raise RuntimeError(out.stderr)
    return {name: tuple(result) for name, result in json.loads(out.stdout).items()}


class TempFolders:
    """A temporary root holding the shared tools folder and backup folders of one test."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kvb-engine-test-")
        self.shared = os.path.join(self.root, "shared")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)
