"""Shared helpers for the end-to-end suites: run the built quarn in a temporary project
directory and serve a component registry on 127.0.0.1."""

import http.server
import os
import re
import shlex
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# QUARN_BIN (ctest sets it), else the executable that scripts/test.sh --quick builds.
QUARN = os.environ.get("QUARN_BIN") or os.path.join(ROOT, "build", "gcc", "quarn")
# A program that runs QUARN_BIN for another system, given as words to put before it (a
# QUARN_BIN of quarn.exe runs under "scripts/wine-run.sh PREFIX").
RUNNER = shlex.split(os.environ.get("QUARN_RUNNER", ""))
# The command that starts quarn: a list to extend with the arguments.
QUARN_COMMAND = [*RUNNER, QUARN]
# The separator in the paths of quarn's messages: the system's own, a backslash for quarn.exe.
SHOWN_SEPARATOR = "\\" if QUARN.endswith(".exe") else "/"
SUPPORT_DIR = os.path.dirname(os.path.abspath(__file__))
TEMPLATE_DIR = os.path.join(SUPPORT_DIR, "..", "..", "src", "assets", "templates")


# A line of the table of the variables quarn reads, in src/utils/environment.cc:
# {"NO_COLOR", kPresence, kSetting},
_KNOWN_VARIABLE = re.compile(
    r'^\s*\{\s*"([A-Za-z_]\w*)"\s*,\s*(?:\w+::)?(k\w+)\s*,\s*(?:\w+::)?(k\w+)\s*\}', re.M)


def environment_variables(*origins):
    """The variables that quarn reads whose origin (kSetting, kDiagnostic, kSystem) is one of
    `origins`, in the order of quarn's own table: the one list, read where quarn keeps it."""
    with open(os.path.join(ROOT, "src", "utils", "environment.cc"), encoding="utf-8") as f:
        table = _KNOWN_VARIABLE.findall(f.read())
    if not table:
        raise AssertionError("no variable found in src/utils/environment.cc's table")
    return [name for name, _rule, origin in table if origin in origins]


def clean_env(**overrides):
    """The test process's environment without the variables users set for quarn (colour,
    proxies, certificates, credentials, diagnostics; the system's HOME and PATH stay), then
    overrides (a value of None removes the variable)."""
    dropped = set(environment_variables("kSetting", "kDiagnostic"))
    # Upper-case HTTP_PROXY too: quarn ignores it, but the programs it starts may not.
    env = {k: v for k, v in os.environ.items()
           if k not in dropped and not k.lower().endswith("_proxy")}
    for key, value in overrides.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


def shown(path):
    """`path`, written with forward slashes, as quarn's messages show it on the system tested."""
    return path.replace("/", SHOWN_SEPARATOR)


def run_quarn(args, cwd, env=None, stdin=subprocess.DEVNULL, timeout=60):
    """Runs quarn with `args` (bytes or str items) in `cwd`; returns CompletedProcess with
    stdout and stderr as bytes."""
    return subprocess.run([*QUARN_COMMAND, *args], cwd=cwd, env=env if env is not None else clean_env(),
                          stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)


def template(key):
    with open(os.path.join(TEMPLATE_DIR, key), "rb") as f:
        return f.read()


def components():
    """The embedded components' names, from the template directory's ui/*.tsx files."""
    return sorted(name[:-len(".tsx")] for name in os.listdir(os.path.join(TEMPLATE_DIR, "ui"))
                  if name.endswith(".tsx"))


# What adding each component installs, in the order npm gets it: the npm packages its
# template imports, and for button @radix-ui/react-slot, which its template does not import.
PACKAGE_TABLE = {
    "button": ["@radix-ui/react-slot"],
    "tabs": ["@radix-ui/react-tabs"],
    "theme-provider": ["next-themes"],
    "theme-toggle": ["next-themes", "lucide-react"],
}
SIBLING_IMPORT = re.compile(r"""^import\b[^;]*?\bfrom\s*["']\./([^"'/]+)["']""", re.M)


def package_table():
    """The npm packages that adding each component installs, {name: [packages in order]}."""
    return {name: list(packages) for name, packages in PACKAGE_TABLE.items()}


def component_imports(name):
    """The components that the embedded template of `name` imports from its own directory
    ("./button"), in the order of its import lines."""
    return SIBLING_IMPORT.findall(template("ui/%s.tsx" % name).decode())


def write_stand_in_npm(directory, script="exit 0\n"):
    """Writes an executable `npm` shell script with the body `script` into `directory`;
    returns its path. Put the directory first on PATH to keep the real npm out."""
    path = os.path.join(directory, "npm")
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)
    return path


def write_config(directory, style_dir="lib/utils.ts", components_dir="components/quarn",
                 registry_url=None):
    """Writes a quarn.json; registry_url None is written as null."""
    import json
    with open(os.path.join(directory, "quarn.json"), "w", encoding="utf-8") as f:
        json.dump({"style_dir": style_dir, "components_dir": components_dir,
                   "registry_url": registry_url}, f)


class ProjectTestCase(unittest.TestCase):
    """A test case with a fresh temporary working directory in self.dir."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarn-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def quarn(self, *args, env=None, **kwargs):
        return run_quarn(list(args), self.dir, env=env, **kwargs)


# Sockets that hold the ports free_port() handed out until this test process ends.
_held_ports = []


def free_port():
    """A port on 127.0.0.1 that refuses connections for the rest of this test process: a
    socket stays bound to it, not listening and without SO_REUSEADDR, so no other process
    (another suite under ctest -j) can take it."""
    held = socket.socket()
    held.bind(("127.0.0.1", 0))
    _held_ports.append(held)
    return held.getsockname()[1]


def under_ci():
    """True when the CI variable is set: there every prerequisite is installed and the
    tests run as root with namespaces."""
    return os.environ.get("CI", "").lower() not in ("", "0", "false")


def unavailable(reason):
    """The exception to raise when a test cannot run here: a skip, but a failure under CI,
    where a skip would read green for a test that never ran."""
    if under_ci():
        return AssertionError("cannot run under CI: %s" % reason)
    return unittest.SkipTest(reason)


class LoopbackServer:
    """A threading HTTP server on 127.0.0.1 (or another loopback `address`) for `handler`,
    serving while used as a context manager; self.url is its address."""

    def __init__(self, handler, address="127.0.0.1"):
        self.server = _ThreadingServer((address, 0), handler)
        self.server.daemon_threads = True
        self.url = "http://%s:%d" % (address, self.server.server_address[1])
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class _ThreadingServer(http.server.ThreadingHTTPServer):
    # With the default listen queue of 5, a burst of concurrent clients on a busy machine
    # can overflow it; the kernel then drops their connection attempts, which wait
    # seconds to retry and may reach quarn's connect time-out.
    request_queue_size = 64


class Registry(LoopbackServer):
    """A registry on 127.0.0.1 answering each path from a table of routes.

    A route maps a request path to (status, headers, body bytes) or to a callable taking
    the request handler (for misbehaving servers). Every request target, exactly as sent,
    is recorded in self.requests. Use as a context manager."""

    def __init__(self, routes=None, default=(404, {}, b"not found")):
        self.routes = dict(routes or {})
        self.default = default
        self.requests = []
        registry = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                # The target exactly as sent: http.server folds a leading "//" in self.path.
                registry.requests.append(self.requestline.split(" ")[1])
                route = registry.routes.get(self.path, registry.default)
                if callable(route):
                    route(self)
                    return
                status, headers, body = route
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                if "Content-Length" not in headers:
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        LoopbackServer.__init__(self, Handler)
