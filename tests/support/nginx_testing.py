"""Debian's nginx as a real registry on 127.0.0.1: started by the test in the foreground with a
configuration, logs and temporary folders of its own, as root or as any other user."""

import os
import shutil
import socket
import subprocess
import time

STARTUP_LIMIT = 30


def nginx_program():
    # /usr/sbin is not on every user's PATH.
    return shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx")
                                     else None)


def nginx_unavailable():
    return None if nginx_program() else "nginx is not installed (Debian's nginx-light)"


def _unused_port():
    # nginx binds with SO_REUSEADDR itself, so the port cannot stay held as free_port() holds
    # one; a port another process takes meanwhile is tried again with the next.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Nginx:
    """nginx serving HTTPS on 127.0.0.1 with `certificate` and `key`, its server block holding
    `locations` (nginx directives); its files in `directory`. self.url is its address."""

    def __init__(self, directory, locations, certificate, key):
        self.dir = directory
        os.makedirs(directory, exist_ok=True)
        self.process = None
        for _ in range(5):
            self.port = _unused_port()
            self._write_config(locations, certificate, key)
            if self._start():
                self.url = "https://127.0.0.1:%d" % self.port
                return
            if "Address already in use" not in self.log():
                break
        raise AssertionError("nginx did not start:\n" + self.log())

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _write_config(self, locations, certificate, key):
        # Every path nginx writes is here: without root, its built-in ones are out of reach.
        # A single process (no master) never changes its user, so as root it reads the test's
        # private folders as well.
        temp = "\n".join("    %s_temp_path %s;" % (kind, self._path(kind))
                         for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        with open(self._path("nginx.conf"), "w") as f:
            f.write("""daemon off;
master_process off;
pid %(pid)s;
error_log %(log)s;
events { worker_connections 64; }
http {
    access_log off;
%(temp)s
    server {
        listen 127.0.0.1:%(port)d ssl;
        server_name localhost;
        ssl_certificate %(certificate)s;
        ssl_certificate_key %(key)s;
%(locations)s
    }
}
""" % {"pid": self._path("nginx.pid"), "log": self._path("error.log"), "temp": temp,
                "port": self.port, "certificate": certificate, "key": key,
                "locations": locations})

    def _start(self):
        """True once nginx accepts connections; False when it ended first."""
        self.process = subprocess.Popen(
            [nginx_program(), "-p", self.dir, "-c", self._path("nginx.conf"), "-e",
             self._path("error.log")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + STARTUP_LIMIT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.1)
        self.stop()
        return False

    def log(self):
        try:
            with open(self._path("error.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
