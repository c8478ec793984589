"""The HTTP interface, its checks on who is asking, and the engine's start and end."""
import errno
import http.server
import os
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse

from .support import (BIND_RETRY_SECONDS, DEFAULT_HOST, DEFAULT_PORT, LISTEN_BACKLOG, MAX_FORM_BYTES,
                      READ_TIMEOUT_SECONDS, REFUSED_DRAIN_SECONDS, ActionError, EventLog, ensure_private_folder,
                      printable, shared_tools_folder)
from .backup import Engine
from .support import RefusalLog
from .page import redirect_location, render_dashboard


def _proc_address(text, family):
    address, port = text.split(":")
    raw = bytes.fromhex(address)
    # The kernel prints each 32-bit word in host order.
    packed = b"".join(struct.pack("=I", struct.unpack(">I", raw[i:i + 4])[0]) for i in range(0, len(raw), 4))
    if family == socket.AF_INET:
        host = socket.inet_ntop(socket.AF_INET, packed)
    else:
        host = socket.inet_ntop(socket.AF_INET6, packed)
        if host.startswith("::ffff:") and "." in host:
            host = host[7:]
    return host, int(port, 16)


def _plain_host(host):
    return host[7:] if host.startswith("::ffff:") and "." in host else host


_SOCK_DIAG_BY_FAMILY = 20
_NETLINK_SOCK_DIAG = 4
_NLMSG_ERROR = 2


def diag_peer_uid(peer, local):
    """The uid owning the client end of a TCP connection through one exact sock_diag lookup;
    None when no such socket exists. Raises OSError when the kernel offers no such lookup."""
    host = _plain_host(peer[0])
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    server = _plain_host(local[0])

    def raw(address):
        return socket.inet_pton(family, address).ljust(16, b"\0")

    no_cookie = 0xFFFFFFFF
    sockid = struct.pack("!HH16s16s", peer[1], local[1], raw(host), raw(server))
    sockid += struct.pack("=III", 0, no_cookie, no_cookie)
    request = struct.pack("=BBBBI", family, socket.IPPROTO_TCP, 0, 0, 0xFFFFFFFF) + sockid
    header = struct.pack("=IHHII", 16 + len(request), _SOCK_DIAG_BY_FAMILY, 1, 1, 0)
    with socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, _NETLINK_SOCK_DIAG) as link:
        link.settimeout(2)
        link.sendto(header + request, (0, 0))
        answer = link.recv(8192)
    kind = struct.unpack_from("=H", answer, 4)[0]
    if kind == _NLMSG_ERROR:
        code = -struct.unpack_from("=i", answer, 16)[0]
        if code == errno.ENOENT:
            return None
        raise OSError(code, os.strerror(code))
    if kind != _SOCK_DIAG_BY_FAMILY or len(answer) < 16 + 72:
        raise OSError(errno.EPROTO, "unexpected sock_diag answer")
    return struct.unpack_from("=I", answer, 16 + 64)[0]


def peer_uid(peer, local):
    """The uid owning the client end of a TCP connection; None when unknown. Asks the kernel for
    that one socket; reading all of /proc/net/tcp is the fallback, as it takes tens of
    milliseconds on a busy machine, far too slow for a burst of connections."""
    try:
        return diag_peer_uid(peer, local)
    except (OSError, ValueError, struct.error):
        return proc_peer_uid(peer, local)


def proc_peer_uid(peer, local):
    """The uid owning the client end of a TCP connection, from /proc/net; None when unknown."""
    want_local = (_plain_host(peer[0]), peer[1])
    want_remote = (_plain_host(local[0]), local[1])
    # Ports compared as text first: decoding every line would slow accepting under a burst.
    local_port, remote_port = ":%04X" % peer[1], ":%04X" % local[1]
    for name, family in (("/proc/net/tcp", socket.AF_INET), ("/proc/net/tcp6", socket.AF_INET6)):
        try:
            with open(name, "r") as handle:
                lines = handle.readlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if len(fields) < 8 or not fields[1].endswith(local_port) or not fields[2].endswith(remote_port):
                continue
            try:
                if (_proc_address(fields[1], family) == want_local
                        and _proc_address(fields[2], family) == want_remote):
                    return int(fields[7])
            except (ValueError, OSError, struct.error):
                continue
    return None


def peer_check_available():
    return os.path.exists("/proc/net/tcp")


def refuse_unread(connection, timeout):
    """Answers 403 on a connection whose request is never parsed. What the client sends is
    discarded for a moment, so that closing does not reset the connection before it has read
    the answer."""
    body = b"Forbidden: connection from another user.\n"
    answer = (b"HTTP/1.0 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\n"
              b"Connection: close\r\n\r\n%s" % (len(body), body))
    deadline = time.monotonic() + min(timeout, REFUSED_DRAIN_SECONDS)
    try:
        connection.settimeout(min(timeout, REFUSED_DRAIN_SECONDS))
        connection.sendall(answer)
        connection.shutdown(socket.SHUT_WR)
        while time.monotonic() < deadline and connection.recv(65536):
            pass
    except OSError:
        pass


class EngineServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # A burst of page loads and saves waits in the queue instead of being reset.
    request_queue_size = LISTEN_BACKLOG

    def __init__(self, address, engine, family, read_timeout=READ_TIMEOUT_SECONDS):
        self.address_family = family
        self.engine = engine
        self.read_timeout = read_timeout
        self.refused = set()
        self.refused_lock = threading.Lock()
        self.refusals = RefusalLog(engine.log)
        super().__init__(address, EngineRequestHandler)

    def verify_request(self, request, client_address):
        # Decided at accept time, before a byte of the request is read; answered on the
        # connection's own thread so that a slow client holds up no one else.
        if not self.peer_is_owner(request, client_address):
            self.refusals.refused()
            with self.refused_lock:
                self.refused.add(request)
        return True

    def peer_is_owner(self, request, client_address):
        if not peer_check_available():
            return True
        uid = peer_uid(client_address, request.getsockname())
        return uid is not None and uid == os.geteuid()

    def finish_request(self, request, client_address):
        with self.refused_lock:
            refused = request in self.refused
            self.refused.discard(request)
        if refused:
            refuse_unread(request, self.read_timeout)
        else:
            super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        self.engine.log.write("Request not served: client=%s:%s reason=%s" % (
            client_address[0], client_address[1], printable(error) or type(error).__name__))

    def own_hosts(self):
        host, port = self.server_address[0], self.server_address[1]
        shown = "[%s]" % host if ":" in host else host
        names = {("%s:%d" % (shown, port)).lower()}
        if host in ("127.0.0.1", "::1"):
            names.add("localhost:%d" % port)
        return names

    def own_origins(self):
        return {"http://" + name for name in self.own_hosts()}


class EngineRequestHandler(http.server.BaseHTTPRequestHandler):
    server_version = "KolvaneBackupEngine/1.0"
    sys_version = ""

    ACTIONS = {"/backup": "action_backup", "/backup-all": "action_backup_all", "/save": "action_save",
               "/delete": "action_delete"}

    def log_message(self, format, *args):
        pass

    def log_error(self, format, *args):
        # Time-outs and malformed requests: one line each, never a traceback.
        self.server.engine.log.write("Request not served: client=%s:%s reason=%s" % (
            self.client_address[0], self.client_address[1], format % args))

    def setup(self):
        # A client that stops sending (or reading) holds its thread only this long.
        self.timeout = self.server.read_timeout
        super().setup()

    def refuse(self, status, text):
        body = (text + "\n").encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def request_allowed(self, post):
        host = (self.headers.get("Host") or "").strip().lower()
        if host not in self.server.own_hosts():
            return self.refuse(403, "Forbidden: unknown host.")
        origin = self.headers.get("Origin")
        if post and origin is not None and origin.strip().lower() not in self.server.own_origins():
            self.server.engine.log.write("Refused a request from another origin.")
            return self.refuse(403, "Forbidden: cross-origin request.")
        return True

    def do_GET(self):
        if self.request_allowed(post=False) is not True:
            return
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/":
            return self.refuse(404, "Not found.")
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = printable(render_dashboard(self.server.engine, query)).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Frame-Options", "DENY")
        self.end_headers()
        self.wfile.write(body)

    def read_form(self):
        try:
            length = int(self.headers.get("Content-Length") or "0")
        except ValueError:
            length = -1
        if length < 0 or length > MAX_FORM_BYTES:
            return None
        data = self.rfile.read(length) if length else b""
        try:
            pairs = urllib.parse.parse_qsl(data.decode("utf-8"), keep_blank_values=True, errors="strict")
        except (UnicodeDecodeError, ValueError):
            return None
        form = {}
        for name, value in pairs:
            form.setdefault(name, value)
        return form

    def do_POST(self):
        form = self.read_form()
        if self.request_allowed(post=True) is not True:
            return
        path = urllib.parse.urlsplit(self.path).path
        action = self.ACTIONS.get(path)
        if action is None:
            return self.refuse(404, "Not found.")
        engine = self.server.engine
        if form is None:
            location = redirect_location("error", "The request could not be read.")
        else:
            try:
                location = redirect_location("message", getattr(engine, action)(form))
            except ActionError as error:
                engine.log.write("Action refused: %s reason=%s" % (path, error))
                location = redirect_location("error", str(error))
            except Exception as error:  # report, never drop the connection silently
                engine.log.write("Action failed: %s error=%r" % (path, error))
                location = redirect_location("error", "The request failed: %s" % error)
        self.send_response(303)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()


# ---------------------------------------------------------------------------------------------
# Start and end


def bind_server(engine, host, port, exact):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    deadline = time.monotonic() + BIND_RETRY_SECONDS
    while True:
        try:
            return EngineServer((host, port), engine, family, read_timeout_setting())
        except OSError as error:
            if not exact:
                break
            # An engine that was just told to stop keeps the port while it records its backups.
            if error.errno == errno.EADDRINUSE and time.monotonic() < deadline:
                time.sleep(0.1)
                continue
            engine.log.write("Backup engine could not listen on %s:%d: %s" % (host, port, error.strerror))
            return None
    return EngineServer((host, 0), engine, family, read_timeout_setting())


def read_timeout_setting():
    try:
        value = float(os.environ.get("KOLVANE_BACKUP_READ_TIMEOUT_SECONDS", "") or READ_TIMEOUT_SECONDS)
    except ValueError:
        return READ_TIMEOUT_SECONDS
    return value if 0 < value < float("inf") else READ_TIMEOUT_SECONDS


def main():
    folder = shared_tools_folder()
    try:
        ensure_private_folder(folder)
    except OSError as error:
        sys.stderr.write("Shared tools folder %s could not be created: %s\n" % (folder, error.strerror))
        return 2
    log = EventLog(folder)
    engine = Engine(folder, log)
    host = os.environ.get("KOLVANE_BACKUP_HOST", "").strip() or DEFAULT_HOST
    port_text = os.environ.get("KOLVANE_BACKUP_PORT", "").strip()
    port = int(port_text) if port_text.isdigit() and 0 < int(port_text) < 65536 else DEFAULT_PORT
    exact = os.environ.get("KOLVANE_BACKUP_REQUIRE_EXACT_PORT") == "1"
    server = bind_server(engine, host, port, exact)
    if server is None:
        return 3

    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    # Only the engine that holds the port may declare earlier backups interrupted.
    engine.recover_interrupted()
    for path in engine.config.remove_stale_temporary_copies():
        log.write("Removed a temporary copy of the configuration left by an interrupted write: %s" % path)
    address = server.server_address
    log.write("Backup engine listening on http://%s:%d shared=%s" % (address[0], address[1], folder))
    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
    serving.start()
    tick = float(os.environ.get("KOLVANE_BACKUP_SCHEDULE_TICK_SECONDS", "") or 30)
    scheduler = threading.Thread(target=engine.schedule_loop, args=(tick,), daemon=True)
    scheduler.start()

    while not stop.wait(0.5):
        pass
    log.write("Backup engine stopping.")
    engine.stop_backups()
    server.shutdown()
    server.server_close()
    log.write("Backup engine stopped.")
    return 0
