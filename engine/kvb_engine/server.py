"""The HTTP interface, its checks on who is asking, and the engine's start and end."""
import errno
import http.server
import os
import resource
import selectors
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse

from .support import (BIND_RETRY_SECONDS, DEFAULT_HOST, DEFAULT_PORT, LISTEN_BACKLOG, MAX_CONNECTIONS,
                      MAX_FORM_BYTES, READ_TIMEOUT_SECONDS, REFUSED_DRAIN_SECONDS, RESERVED_DESCRIPTORS, ActionError,
                      EventLog, ensure_private_folder, printable, shared_tools_folder)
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


class PeerLookupFailed(Exception):
    """Neither the kernel query nor /proc could be asked (for example no descriptor was free)."""


def peer_uid(peer, local):
    """The uid owning the client end of a TCP connection; None when no such socket exists. Asks
    the kernel for that one socket; reading all of /proc/net/tcp is the fallback, as it takes tens
    of milliseconds on a busy machine, far too slow for a burst of connections."""
    try:
        return diag_peer_uid(peer, local)
    except (OSError, ValueError, struct.error):
        return proc_peer_uid(peer, local)


def proc_peer_uid(peer, local):
    """The uid owning the client end of a TCP connection, from /proc/net; None when unknown.
    Raises PeerLookupFailed when no table could be read."""
    want_local = (_plain_host(peer[0]), peer[1])
    want_remote = (_plain_host(local[0]), local[1])
    # Ports compared as text first: decoding every line would slow accepting under a burst.
    local_port, remote_port = ":%04X" % peer[1], ":%04X" % local[1]
    read_any = False
    for name, family in (("/proc/net/tcp", socket.AF_INET), ("/proc/net/tcp6", socket.AF_INET6)):
        try:
            with open(name, "r") as handle:
                lines = handle.readlines()[1:]
        except OSError:
            continue
        read_any = True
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
    if not read_any:
        raise PeerLookupFailed()
    return None


def peer_check_available():
    return os.path.exists("/proc/net/tcp")


# A logged refusal quotes at most this much of what the client sent.
MAX_LOGGED_REASON_CHARS = 300

INCOMPLETE = object()
FORBIDDEN_ANSWER = ("403 Forbidden", "Forbidden: connection from another user.")
# The lookup failed for want of resources, so the owner may be asking: told to try again, not refused.
UNCHECKED_ANSWER = ("503 Service Unavailable", "Service Unavailable: the connection could not be checked. "
                                                "Try again.")


def answer_unread(connection, timeout, answer):
    """Answers a connection whose request is never parsed. What the client sends is discarded
    for a moment, so that closing does not reset the connection before it has read the answer."""
    status, text = answer
    body = (text + "\n").encode("utf-8")
    extra = b"Retry-After: 1\r\n" if status.startswith("503") else b""
    answer = (b"HTTP/1.0 %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\n"
              b"%sConnection: close\r\n\r\n%s" % (status.encode("ascii"), len(body), extra, body))
    deadline = time.monotonic() + min(timeout, REFUSED_DRAIN_SECONDS)
    try:
        connection.settimeout(min(timeout, REFUSED_DRAIN_SECONDS))
        connection.sendall(answer)
        connection.shutdown(socket.SHUT_WR)
        while time.monotonic() < deadline and connection.recv(65536):
            pass
    except OSError:
        pass


class PageSource:
    """What the dashboard page reads: the configuration's shared copy, without the writers' lock,
    so that a page or a health probe neither parses an unchanged file again nor waits for a
    writer; and the backups under way."""

    def __init__(self, engine):
        self.config = engine.config.reader()
        self.running_job = engine.running_job


class RequestReader:
    """The request stream, noting whether the last line read was whole: a request cut off by the
    client's end of sending is then told apart from a complete one."""

    def __init__(self, stream):
        self.stream = stream
        self.last_line = b""

    def readline(self, limit=-1):
        self.last_line = self.stream.readline(limit)
        return self.last_line

    def __getattr__(self, name):
        return getattr(self.stream, name)


class EngineServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # A burst of page loads and saves waits in the queue instead of being reset.
    request_queue_size = LISTEN_BACKLOG

    def __init__(self, address, engine, family, read_timeout=READ_TIMEOUT_SECONDS):
        self.address_family = family
        self.engine = engine
        self.read_timeout = read_timeout
        self.refused = set()
        self.unchecked = set()
        self.refused_lock = threading.Lock()
        self.refusals = RefusalLog(engine.log)
        self.origin_refusals = RefusalLog(engine.log, what="request", source="another origin")
        self.max_connections = MAX_CONNECTIONS
        self.open_connections = 0
        self.connections_lock = threading.Lock()
        # Called from a connection's thread when a full server has room again.
        self.on_room = None
        super().__init__(address, EngineRequestHandler)

    def has_room(self):
        with self.connections_lock:
            return self.open_connections < self.max_connections

    def accept_one(self):
        """Takes one waiting connection and serves it on its own thread."""
        try:
            request, client_address = self.get_request()
        except OSError:
            return
        with self.connections_lock:
            self.open_connections += 1
        try:
            try:
                self.verify_request(request, client_address)
            except PeerLookupFailed:
                with self.refused_lock:
                    self.unchecked.add(request)
            self.process_request(request, client_address)
        except Exception:
            self.handle_error(request, client_address)
            self.shutdown_request(request)

    def shutdown_request(self, request):
        super().shutdown_request(request)
        with self.connections_lock:
            self.open_connections -= 1
            was_full = self.open_connections == self.max_connections - 1
        if was_full and self.on_room is not None:
            self.on_room()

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
            unchecked = request in self.unchecked
            self.refused.discard(request)
            self.unchecked.discard(request)
        if unchecked:
            answer_unread(request, self.read_timeout, UNCHECKED_ANSWER)
        elif refused:
            answer_unread(request, self.read_timeout, FORBIDDEN_ANSWER)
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
        reason = format % args
        if len(reason) > MAX_LOGGED_REASON_CHARS:
            # A malformed request line is quoted in the reason: a client must not size the log.
            reason = reason[:MAX_LOGGED_REASON_CHARS] + "... (%d more characters)" % (
                len(reason) - MAX_LOGGED_REASON_CHARS)
        self.server.engine.log.write("Request not served: client=%s:%s reason=%s" % (
            self.client_address[0], self.client_address[1], reason))

    def setup(self):
        # A client that stops sending (or reading) holds its thread only this long.
        self.timeout = self.server.read_timeout
        super().setup()
        self.rfile = RequestReader(self.rfile)

    def parse_request(self):
        # Only a request whose line and headers end as they should is answered; one cut off by
        # the end of the client's sending is dropped without work.
        if not self.raw_requestline.endswith(b"\n"):
            self.close_connection = True
            return False
        if not super().parse_request():
            return False
        if self.rfile.last_line not in (b"\r\n", b"\n"):
            self.close_connection = True
            return False
        return True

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
            self.server.origin_refusals.refused()
            return self.refuse(403, "Forbidden: cross-origin request.")
        return True

    def do_GET(self):
        if self.request_allowed(post=False) is not True:
            return
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/":
            return self.refuse(404, "Not found.")
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = printable(render_dashboard(PageSource(self.server.engine), query)).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Frame-Options", "DENY")
        self.end_headers()
        self.wfile.write(body)

    def body_length(self):
        """The announced body length; None when it is not a number."""
        try:
            length = int(self.headers.get("Content-Length") or "0")
        except ValueError:
            return None
        return length if length >= 0 else None

    def read_form(self, length):
        """The form; None when it cannot be read, INCOMPLETE when the body ended early."""
        if length is None:
            return None
        data = self.rfile.read(length) if length else b""
        if len(data) < length:
            return INCOMPLETE
        try:
            pairs = urllib.parse.parse_qsl(data.decode("utf-8"), keep_blank_values=True, errors="strict")
        except (UnicodeDecodeError, ValueError):
            return None
        form = {}
        for name, value in pairs:
            form.setdefault(name, value)
        return form

    def discard_body(self, length):
        """Reads and drops an unwanted body within the read time-out, so that closing the
        connection does not reset it before the client has read the answer."""
        deadline = time.monotonic() + self.server.read_timeout
        try:
            while length > 0 and time.monotonic() < deadline:
                chunk = self.rfile.read1(min(length, 65536))
                if not chunk:
                    break
                length -= len(chunk)
        except OSError:
            pass

    def do_POST(self):
        length = self.body_length()
        if length is not None and length > MAX_FORM_BYTES:
            self.close_connection = True
            self.refuse(413, "Payload Too Large: a form is at most %d bytes." % MAX_FORM_BYTES)
            self.wfile.flush()
            return self.discard_body(length)
        if length is None:
            self.close_connection = True  # where this body ends is unknown
        form = self.read_form(length)
        if form is INCOMPLETE:
            self.close_connection = True
            return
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


class StopRequest:
    """The stop asked for by SIGTERM or SIGINT. A handler may run inside any call of the main
    thread, even inside itself when the next signal arrives, so it only sets a flag; the C-level
    wake-up byte on the pipe then ends the serving loop's wait."""

    SIGNALS = (signal.SIGTERM, signal.SIGINT)

    def __init__(self):
        self.requested = False
        self.read_fd, self.write_fd = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)

    def install(self):
        signal.set_wakeup_fd(self.write_fd, warn_on_full_buffer=False)
        for number in self.SIGNALS:
            signal.signal(number, self.on_signal)

    def on_signal(self, signum, frame):
        self.requested = True

    def ignore_further(self):
        """Once stopping, later signals are ignored: left to the default action, one arriving
        while the interpreter shuts down would end a clean stop with a signal status."""
        for number in self.SIGNALS:
            signal.signal(number, signal.SIG_IGN)

    def wake(self):
        """Ends the loop's wait from another thread, without asking it to stop."""
        try:
            os.write(self.write_fd, b"\0")
        except OSError:
            pass  # a full pipe wakes the loop already

    def drain(self):
        try:
            while True:
                data = os.read(self.read_fd, 512)
                if not data:
                    return
                if any(number in data for number in self.SIGNALS):
                    self.requested = True
        except OSError:
            pass


def serve_until_stopped(server, stop):
    """Accepts connections until a stop is requested. With nothing to do the loop sleeps in one
    wait on the listening socket and the stop pipe; while all connections are taken it stops
    accepting, and the waiting ones stay queued in the kernel until one ends."""
    server.on_room = stop.wake
    with selectors.DefaultSelector() as selector:
        selector.register(stop.read_fd, selectors.EVENT_READ)
        accepting = False
        while not stop.requested:
            room = server.has_room()
            if room != accepting:
                if room:
                    selector.register(server.socket, selectors.EVENT_READ)
                else:
                    selector.unregister(server.socket)
                accepting = room
            for key, _ in selector.select():
                if key.fd == stop.read_fd:
                    stop.drain()
                elif not stop.requested and server.has_room():
                    server.accept_one()


def raise_descriptor_limit():
    """Raises the soft descriptor limit to the hard one and returns the soft limit in force."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != soft:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
            soft = hard
        except (ValueError, OSError):
            pass  # an unlimited hard limit cannot be the soft one: the old limit stays
    return soft


def connection_cap(descriptor_limit):
    """Connections served at once: each may hold its socket, a peer lookup and the configuration
    file with its lock, and some descriptors stay free for logs, backups and their pipes."""
    if descriptor_limit == resource.RLIM_INFINITY:
        return MAX_CONNECTIONS
    return max(1, min(MAX_CONNECTIONS, (descriptor_limit - RESERVED_DESCRIPTORS) // 3))


def main():
    descriptor_limit = raise_descriptor_limit()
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
    server.max_connections = connection_cap(descriptor_limit)

    stop = StopRequest()
    stop.install()

    # Only the engine that holds the port may declare earlier backups interrupted.
    engine.recover_interrupted()
    for path in engine.config.remove_stale_temporary_copies():
        log.write("Removed a temporary copy of the configuration left by an interrupted write: %s" % path)
    address = server.server_address
    log.write("Backup engine listening on http://%s:%d shared=%s" % (address[0], address[1], folder))
    tick = float(os.environ.get("KOLVANE_BACKUP_SCHEDULE_TICK_SECONDS", "") or 30)
    scheduler = threading.Thread(target=engine.schedule_loop, args=(tick,), daemon=True)
    scheduler.start()

    serve_until_stopped(server, stop)
    stop.ignore_further()
    log.write("Backup engine stopping.")
    engine.stop_backups()
    server.server_close()
    log.write("Backup engine stopped.")
    return 0
