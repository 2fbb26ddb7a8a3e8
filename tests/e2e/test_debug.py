"""QUARN_DEBUG: why a registry attempt failed and which copy was written, the proxy,
certificates and credentials chosen and the package manager's command line, on standard
error; standard output and the files exactly as without it."""

import http.server
import os
import re
import shutil
import sys
import tempfile
import threading
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_testing import (LoopbackServer, Registry, clean_env, free_port,  # noqa: E402
                           run_quarn, template, unavailable, write_config, write_stand_in_npm)
from tls_testing import Certificates, TlsRegistry, openssl_unavailable  # noqa: E402
from test_registry import full_backlog_listener  # noqa: E402

TLS_VARIABLES = ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "NODE_EXTRA_CA_CERTS")
SERVED = b"// served by the test registry\nexport const Card = () => null;\n"
BUILT_IN = "; the built-in copy is used"


def environment(**overrides):
    """A clean environment without proxies, trust-store variables, a registry token or a
    .netrc (HOME is set per run), then `overrides`."""
    env = clean_env(**overrides)
    for name in TLS_VARIABLES + ("QUARN_REGISTRY_TOKEN", "NETRC", "QUARN_DEBUG"):
        if name not in overrides:
            env.pop(name, None)
    return env


def debug_lines(stderr):
    return [line for line in stderr.decode().splitlines() if line.startswith("quarn: debug: ")]


class DebugCase(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarn-debug-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)

    def add_with_and_without(self, registry_url, component="card", **env):
        """Runs `add {component}` in two fresh projects at once, with QUARN_DEBUG=1 and
        without it; checks that standard output, the exit status and the written file are
        the same, and that standard error is too once the debug lines are taken out. Returns
        the debug run's standard error."""
        def run(debug):
            project = os.path.join(self.dir, "debug" if debug else "plain")
            os.makedirs(project)
            write_config(project, registry_url=registry_url)
            overrides = dict(HOME=self.home, **env)
            if debug:
                overrides["QUARN_DEBUG"] = "1"
            result = run_quarn(["add", component], project, env=environment(**overrides),
                               timeout=120)
            target = os.path.join(project, "components", "quarn", component + ".tsx")
            if not os.path.exists(target):
                return result, None
            with open(target, "rb") as f:
                return result, f.read()

        with ThreadPoolExecutor(2) as pool:
            (plain, plain_file), (debug, debug_file) = pool.map(run, (False, True))
        # A failure's text may tell how long the attempt took, which differs between runs.
        def timeless(output):
            return re.sub(rb"after \d+ ms", b"after N ms", output)
        self.assertEqual((debug.returncode, timeless(debug.stdout)),
                         (plain.returncode, timeless(plain.stdout)))
        self.assertNotIn(b"quarn: debug:", plain.stderr)
        others = [line for line in debug.stderr.splitlines(keepends=True)
                  if not line.startswith(b"quarn: debug: ")]
        self.assertEqual(b"".join(others), plain.stderr)
        self.assertEqual(debug_file, plain_file)
        return debug.stderr


class RegistryFailures(DebugCase):
    """One line per attempt: the URL, what happened, which copy was written."""

    def test_each_failure_says_why_and_that_the_built_in_copy_is_used(self):
        certificate_dir = None
        if not openssl_unavailable():
            certificate_dir = tempfile.mkdtemp(prefix="quarn-certs-")
            self.addCleanup(shutil.rmtree, certificate_dir, True)
        html = b"<!DOCTYPE html><html><body>Sign in</body></html>"
        # (label, route of /ui/card.tsx, what the line says after the URL).
        rows = [
            ("401", (401, {}, b"login first"),
             "Failed to fetch from registry: HTTP status 401" + BUILT_IN),
            ("500", (500, {}, b"oops"),
             "Failed to fetch from registry: HTTP status 500" + BUILT_IN),
            ("HTML page", (200, {"Content-Type": "text/html"}, html),
             "The registry answered with an HTML page" + BUILT_IN),
            ("empty body", (200, {"Content-Type": "text/plain"}, b""),
             "The registry answered with an empty body" + BUILT_IN),
            ("JSON body", (200, {"Content-Type": "application/json"}, b'{"error": "not found"}'),
             "The registry answered with a JSON body" + BUILT_IN),
            ("served", (200, {"Content-Type": "text/plain"}, SERVED),
             "%d bytes of text received; the registry's copy is used" % len(SERVED)),
        ]
        for label, route, outcome in rows:
            with self.subTest(label), Registry({"/ui/card.tsx": route}) as registry:
                stderr = self.add_with_and_without(registry.url)
                self.assertIn("quarn: debug: registry %s/ui/card.tsx: %s"
                              % (registry.url, outcome), debug_lines(stderr))
                self.assertIn("quarn: debug: GET %s/ui/card.tsx, proxy: none (127.0.0.1 is "
                              "this machine)" % registry.url, debug_lines(stderr))
            shutil.rmtree(self.dir)
            os.makedirs(self.home)

        with self.subTest("a registry_url without a scheme"):
            url = "127.0.0.1:%d" % free_port()
            stderr = self.add_with_and_without(url)
            self.assertRegex(
                stderr.decode(),
                r"(?m)^quarn: debug: registry %s/ui/card\.tsx: Invalid URL '%s/ui/card\.tsx' "
                r"\(URL error \d+(: [^)]+)?\)%s$"
                % (re.escape(url), re.escape(url), re.escape(BUILT_IN)))
            shutil.rmtree(self.dir)
            os.makedirs(self.home)

        with self.subTest("nothing listening"):
            url = "http://127.0.0.1:%d" % free_port()
            stderr = self.add_with_and_without(url)
            self.assertRegex(stderr.decode(), r"(?m)^quarn: debug: registry %s/ui/card\.tsx: "
                             r"Couldn't connect to server \(curl error 7\): .+%s$"
                             % (re.escape(url), re.escape(BUILT_IN)))
            shutil.rmtree(self.dir)
            os.makedirs(self.home)

        with self.subTest("TLS with an untrusted CA"):
            if certificate_dir is None:
                raise unavailable(openssl_unavailable())
            certificates = Certificates(certificate_dir)
            with TlsRegistry(certificates, "server",
                             {"/ui/card.tsx": (200, {}, SERVED)}) as registry:
                stderr = self.add_with_and_without(registry.url)
            # libcurl's name for the failure, then OpenSSL's reason from its error buffer.
            self.assertRegex(stderr.decode(), r"(?m)^quarn: debug: registry %s/ui/card\.tsx: "
                             r"SSL peer certificate or SSH remote key was not OK \(curl error "
                             r"60\): SSL certificate problem: .*%s$"
                             % (re.escape(registry.url), re.escape(BUILT_IN)))
            self.assertIn("quarn: debug: certificates: the system's store", debug_lines(stderr))

    def test_a_stall_past_the_time_out(self):
        released = threading.Event()
        self.addCleanup(released.set)

        def head_then_silence(handler):
            handler.send_response(200)
            handler.send_header("Content-Length", "100")
            handler.end_headers()
            handler.wfile.flush()
            released.wait(300)
            handler.close_connection = True

        with Registry({"/ui/card.tsx": head_then_silence}) as registry:
            stderr = self.add_with_and_without(registry.url)
        self.assertIn("quarn: debug: registry %s/ui/card.tsx: The server sent nothing for 30000 ms"
                      "%s" % (registry.url, BUILT_IN), debug_lines(stderr))

    def test_a_connection_that_is_never_set_up(self):
        listener, _ = full_backlog_listener(self)
        url = "http://127.0.0.1:%d" % listener.getsockname()[1]
        stderr = self.add_with_and_without(url)
        self.assertRegex(debug_lines(stderr)[-1],
                         r"^quarn: debug: registry %s/ui/card\.tsx: No connection to the server "
                         r"within 10000 ms: Timeout was reached \(curl error 28\): .+%s$"
                         % (re.escape(url), re.escape(BUILT_IN)))

    def test_a_name_in_neither_source(self):
        with Registry() as registry:
            stderr = self.add_with_and_without(registry.url, component="nosuch")
        self.assertEqual(debug_lines(stderr)[-1],
                         "quarn: debug: registry %s/ui/nosuch.tsx: Failed to fetch from registry: "
                         "HTTP status 404; no built-in copy" % registry.url)
        self.assertIn("Error: Component 'nosuch' not found", stderr.decode())

    def test_without_a_registry(self):
        stderr = self.add_with_and_without(None)
        self.assertEqual(debug_lines(stderr),
                         ["quarn: debug: registry: No registry URL configured" + BUILT_IN])


class SettingsChosen(DebugCase):
    """The proxy, the credential source and the package manager, never a secret."""

    def test_credentials_in_the_url_are_named_not_shown(self):
        with Registry({"/ui/card.tsx": (401, {}, b"")}) as registry:
            url = registry.url.replace("http://", "http://alice:s3cret@")
            stderr = self.add_with_and_without(url)
        lines = debug_lines(stderr)
        self.assertIn("quarn: debug: credentials: the user and password written in the URL", lines)
        self.assertIn("quarn: debug: registry %s/ui/card.tsx: Failed to fetch from registry: "
                      "HTTP status 401%s" % (registry.url, BUILT_IN), lines)
        self.assertNotIn(b"alice", stderr)
        self.assertNotIn(b"s3cret", stderr)

    def test_token_and_netrc_are_named_by_their_source(self):
        with open(os.path.join(self.home, ".netrc"), "w") as f:
            f.write("machine 127.0.0.1 login bob password n3trc-secret\n")
        with Registry({"/ui/card.tsx": (200, {}, SERVED)}) as registry:
            from_netrc = self.add_with_and_without(registry.url)
            shutil.rmtree(os.path.join(self.dir, "debug"))
            shutil.rmtree(os.path.join(self.dir, "plain"))
            from_token = self.add_with_and_without(registry.url,
                                                   QUARN_REGISTRY_TOKEN="t0ken-secret")
        self.assertIn("quarn: debug: credentials: %s/.netrc (machine 127.0.0.1)" % self.home,
                      debug_lines(from_netrc))
        self.assertIn("quarn: debug: credentials: token from QUARN_REGISTRY_TOKEN",
                      debug_lines(from_token))
        for secret in (b"bob", b"n3trc-secret", b"t0ken-secret"):
            self.assertNotIn(secret, from_netrc + from_token)

    def test_the_proxy_without_its_credentials(self):
        proxy_port = free_port()  # nothing answers there: the attempt fails at the proxy
        proxy = "http://carol:pr0xy-secret@127.0.0.1:%d" % proxy_port
        stderr = self.add_with_and_without("http://registry.invalid", http_proxy=proxy)
        lines = debug_lines(stderr)
        self.assertIn("quarn: debug: GET http://registry.invalid/ui/card.tsx, proxy: "
                      "http://127.0.0.1:%d" % proxy_port, lines)
        self.assertRegex(lines[-1], r"Couldn't connect to server \(curl error 7\): .*%s$"
                         % re.escape(BUILT_IN))
        self.assertNotIn(b"pr0xy-secret", stderr)
        self.assertNotIn(b"carol", stderr)
        # A registry on this machine is reached directly, whatever the proxy variables say.
        shutil.rmtree(os.path.join(self.dir, "debug"))
        shutil.rmtree(os.path.join(self.dir, "plain"))
        with Registry({"/ui/card.tsx": (200, {}, SERVED)}) as registry:
            stderr = self.add_with_and_without(registry.url, http_proxy=proxy)
        self.assertIn("quarn: debug: GET %s/ui/card.tsx, proxy: none (127.0.0.1 is this "
                      "machine)" % registry.url, debug_lines(stderr))

    def test_a_proxy_that_wants_a_login(self):
        class LoginFirst(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_CONNECT(self):
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="corp"')
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_GET = do_CONNECT

            def log_message(self, *args):
                pass

        with LoopbackServer(LoginFirst) as proxy:
            through_tunnel = self.add_with_and_without("https://registry.invalid",
                                                       https_proxy=proxy.url)
            shutil.rmtree(os.path.join(self.dir, "debug"))
            shutil.rmtree(os.path.join(self.dir, "plain"))
            plain_http = self.add_with_and_without("http://registry.invalid", http_proxy=proxy.url)
        # libcurl's name and number for a refused tunnel differ between its versions.
        self.assertRegex(debug_lines(through_tunnel)[-1],
                         r"^quarn: debug: registry https://registry\.invalid/ui/card\.tsx: "
                         r"[^:]+ \(curl error \d+\): CONNECT tunnel failed, response 407%s$"
                         % re.escape(BUILT_IN))
        self.assertEqual(debug_lines(plain_http)[-1],
                         "quarn: debug: registry http://registry.invalid/ui/card.tsx: Failed to "
                         "fetch from registry: HTTP status 407" + BUILT_IN)

    def test_the_package_manager_command_line(self):
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        write_stand_in_npm(bin_dir)
        path = bin_dir + ":" + os.environ.get("PATH", "")
        stderr = self.add_with_and_without(None, component="button", PATH=path)
        self.assertEqual(debug_lines(stderr)[-1],
                         "quarn: debug: package manager: npm install @radix-ui/react-slot")

    def test_off_when_empty_or_zero(self):
        project = os.path.join(self.dir, "project")
        os.makedirs(project)
        write_config(project, registry_url="http://127.0.0.1:%d" % free_port())
        for value in ("", "0"):
            with self.subTest(QUARN_DEBUG=value):
                shutil.rmtree(os.path.join(project, "components"), ignore_errors=True)
                result = run_quarn(["add", "card"], project,
                                   env=environment(QUARN_DEBUG=value, HOME=self.home))
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertIn(b"Added", result.stdout)
        with open(os.path.join(project, "components", "quarn", "card.tsx"), "rb") as f:
            self.assertEqual(f.read(), template("ui/card.tsx"))


if __name__ == "__main__":
    unittest.main()
