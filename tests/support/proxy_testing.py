"""A forwarding HTTP proxy on 127.0.0.1 that records what it is asked for: absolute-form
GET requests for plain HTTP and CONNECT tunnels for HTTPS. It forwards to loopback
addresses only.

quarn reaches a loopback host (localhost, 127.0.0.0/8, ::1) directly, whatever proxy the
environment names, so a registry that a test reaches through the proxy goes by PROXIED_HOST:
a name under .localhost, which is no loopback name to quarn, and which this proxy (as curl
does, without asking DNS) takes to 127.0.0.1."""

import http.client
import http.server
import select
import socket
import urllib.parse

from quarn_testing import LoopbackServer

LOOPBACK_HOSTS = ("127.0.0.1", "localhost", "::1")
PROXIED_HOST = "registry.localhost"


def upstream_host(host):
    """Where the proxy connects for `host`, or None for a host beyond this machine."""
    host = host.strip("[]")
    if host.endswith(".localhost"):
        return "127.0.0.1"
    return host if host in LOOPBACK_HOSTS else None


class RecordingProxy(LoopbackServer):
    """self.requests lists (method, target) for each request, e.g. ("GET",
    "http://127.0.0.1:5000/ui/x.tsx") or ("CONNECT", "127.0.0.1:5001"), and
    self.authorizations the Authorization header of each (None without one). Use as a
    context manager; self.url is its address, on 127.0.0.1 or another loopback `address`."""

    def __init__(self, address="127.0.0.1"):
        self.requests = []
        self.authorizations = []
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                proxy.requests.append(("GET", self.path))
                proxy.authorizations.append(self.headers.get("Authorization"))
                target = urllib.parse.urlsplit(self.path)
                host = upstream_host(target.hostname or "")
                if target.scheme != "http" or host is None:
                    self.refuse(502)
                    return
                path = target.path + ("?" + target.query if target.query else "")
                upstream = http.client.HTTPConnection(host, target.port or 80, timeout=30)
                try:
                    upstream.request("GET", path or "/", headers={"Host": target.netloc})
                    response = upstream.getresponse()
                    body = response.read()
                except OSError:
                    self.refuse(502)
                    return
                finally:
                    upstream.close()
                self.send_response(response.status)
                for name, value in response.getheaders():
                    if name.lower() not in ("content-length", "transfer-encoding",
                                            "connection"):
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_CONNECT(self):
                proxy.requests.append(("CONNECT", self.path))
                proxy.authorizations.append(self.headers.get("Authorization"))
                name, _, port = self.path.rpartition(":")
                host = upstream_host(name)
                if host is None:
                    self.refuse(403)
                    return
                try:
                    upstream = socket.create_connection((host, int(port)), timeout=30)
                except (OSError, ValueError):
                    self.refuse(502)
                    return
                self.send_response(200, "Connection established")
                self.end_headers()
                self.wfile.flush()
                relay(self.connection, upstream)
                self.close_connection = True

            def refuse(self, status):
                self.send_response(status)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        LoopbackServer.__init__(self, Handler, address)


def relay(client, upstream, idle_seconds=30):
    """Copies bytes both ways until either side closes or nothing moves for a while."""
    sockets = [client, upstream]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [], idle_seconds)
            if not readable:
                return
            for source in readable:
                data = source.recv(65536)
                if not data:
                    return
                (upstream if source is client else client).sendall(data)
    except OSError:
        return
    finally:
        upstream.close()
