"""The registry fetch of quarn.exe under wine (WinHTTP): the cases of the Linux suite that
hold unchanged, then proxies and TLS as Windows sees them. Needs QUARN_BIN (quarn.exe),
QUARN_RUNNER (the wine launcher) and QUARN_TRUST_CA (the helper that adds a certificate
to the prefix's trusted roots).

Wine differs from Windows in the ways that shape these cases (CONTRIBUTING.md, "Windows"):
it speaks to a proxy only when the proxy's host name differs from the target's, so a
proxied registry is named PROXIED_HOST, which only the proxy resolves; it
matches a certificate's DNS names but not its IP addresses, so TLS goes to localhost;
it ends a body quietly at a reset or an unfinished chunked body, so those cases of
the Linux suite are left out; it writes a request that the status callback closed, so a
server whose certificate is refused may see the request (never its credentials); and it
sets USERPROFILE itself (and hides HOME from Windows programs), so the user's .netrc lives in
the prefix."""

import getpass
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from quarn_testing import (QUARN_COMMAND, RUNNER, ProjectTestCase, Registry,  # noqa: E402
                           clean_env, free_port, template, unavailable, write_config)
from proxy_testing import PROXIED_HOST, RecordingProxy  # noqa: E402
from tls_testing import (Certificates, TlsRegistry, hashed_directory,  # noqa: E402
                         openssl_unavailable)
from test_company_network import SERVED as PRIVATE, basic, guarded  # noqa: E402

# Left out: a reset mid-body (see above), the peak memory of an endless body (measured with
# wait4 on the Linux process), the proxy's request target (WinHTTP writes the port 80
# that curl leaves out) and components that run npm (the .cmd stand-in is in test_wine).
REGISTRY_CASES = [
    "test_registry.RegistryAnswers.test_successful_body_is_written_verbatim",
    "test_registry.RegistryAnswers.test_other_success_statuses_are_taken",
    "test_registry.RegistryAnswers.test_failure_statuses_fall_back_to_the_embedded_copy",
    "test_registry.RegistryAnswers.test_redirect_is_followed",
    "test_registry.RegistryAnswers.test_endless_redirects_give_up_and_fall_back",
    "test_registry.RegistryAnswers.test_only_the_final_response_declares_the_charset",
    "test_registry.RegistryAnswers.test_redirect_to_another_protocol_falls_back",
    "test_registry.RegistryAnswers.test_closed_port_falls_back",
    "test_registry.RegistryAnswers.test_name_only_the_registry_has",
    "test_registry.NonComponentAnswers"
    ".test_embedded_copy_serves_a_new_file_and_overwrite_keeps_an_old_one",
    "test_registry.NonComponentAnswers"
    ".test_name_not_embedded_fails_with_the_cause_and_nothing_changes",
    "test_registry.RequestUrl.test_base_url_path_is_kept",
    "test_registry.RequestUrl.test_base_url_without_scheme_is_not_guessed",
    "test_registry.RequestUrl.test_no_registry_configured_sends_nothing",
    "test_registry.BodyDecoding.test_bodies_are_decoded_to_utf8",
    "test_registry.BrokenTransfers.test_body_ended_by_orderly_close_is_whole",
    "test_registry.BrokenTransfers.test_untrusted_certificate_is_refused",
    "test_registry.RegistryLimits.test_body_up_to_the_cap_is_written_and_one_byte_more_falls_back",
    "test_registry.RegistryLimits.test_stalls_fall_back_and_a_slow_but_steady_registry_is_kept",
]

SERVED = b"// served by the test registry\nexport const Badge = () => null;\n"
# The machine's own values of these would decide the outcome: each run starts without them.
COMPANY_VARIABLES = ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS",
                     "NETRC", "QUARN_REGISTRY_TOKEN")
TOKEN = "q-t0ken.Abc~123_XYZ"


def windows_path(path):
    """The name wine gives a Linux path: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")
ROUTES = {"/ui/badge.tsx": (200, {"Content-Type": "text/plain"}, SERVED)}


class WineRegistryCase(ProjectTestCase):
    def setUp(self):
        if not RUNNER or not QUARN_COMMAND[-1].endswith(".exe"):
            raise unavailable("QUARN_BIN must be quarn.exe and QUARN_RUNNER its launcher")
        super().setUp()

    def add_badge(self, registry_url, **variables):
        return self.add_badge_with_output(registry_url, **variables)[1]

    def add_badge_with_output(self, registry_url, **variables):
        write_config(self.dir, registry_url=registry_url)
        target = self.path("components", "quarn", "badge.tsx")
        if os.path.exists(target):
            os.remove(target)
        env = clean_env(**variables)
        for name in COMPANY_VARIABLES:
            if name not in variables:
                env.pop(name, None)
        result = self.quarn("add", "badge", env=env)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout.decode(), self.read("components", "quarn", "badge.tsx")


class ProxyTest(WineRegistryCase):
    def test_proxy_variables(self):
        with Registry(ROUTES) as registry, RecordingProxy() as proxy:
            port = registry.server.server_address[1]
            url = "http://%s:%d" % (PROXIED_HOST, port)
            p = proxy.url
            cases = [
                # (environment, goes through the proxy); without it the name does not resolve.
                ({"http_proxy": p}, True),
                # Windows' environment names ignore case: HTTP_PROXY is http_proxy.
                ({"HTTP_PROXY": p}, True),
                ({"ALL_PROXY": p}, True),
                ({"https_proxy": p}, False),  # for https URLs only
                ({"http_proxy": p, "no_proxy": PROXIED_HOST}, False),
                ({"http_proxy": p, "NO_PROXY": "example.org,.localhost"}, False),
                ({"http_proxy": p, "no_proxy": "*"}, False),
                ({"http_proxy": p, "no_proxy": "127.0.0.0/8"}, True),  # names are not resolved
            ]
            for variables, proxied in cases:
                with self.subTest(variables=variables):
                    proxy.requests.clear()
                    registry.requests.clear()
                    written = self.add_badge(url, **variables)
                    self.assertEqual(written, SERVED if proxied else template("ui/badge.tsx"))
                    self.assertEqual(registry.requests, ["/ui/badge.tsx"] if proxied else [])
                    expected = [("GET", url + "/ui/badge.tsx")] if proxied else []
                    self.assertEqual(proxy.requests, expected)

    def test_loopback_registry_is_never_reached_through_a_proxy(self):
        seen = []
        routes = {"/ui/badge.tsx": guarded("Bearer " + TOKEN, seen)}
        with Registry(routes) as registry, RecordingProxy("127.0.0.2") as proxy:
            port = registry.server.server_address[1]
            p = proxy.url
            for host in ("127.0.0.1", "localhost"):
                with self.subTest(host=host):
                    written = self.add_badge("http://%s:%d" % (host, port), http_proxy=p,
                                             ALL_PROXY=p, no_proxy="example.org",
                                             QUARN_REGISTRY_TOKEN=TOKEN)
                    self.assertEqual(written, PRIVATE)
        self.assertEqual(seen, ["Bearer " + TOKEN] * 2)
        self.assertEqual(proxy.requests, [])

    def test_unusable_proxies_are_not_bypassed(self):
        with Registry(ROUTES) as registry, RecordingProxy() as proxy:
            url = registry.url.replace("127.0.0.1", PROXIED_HOST)
            socks = proxy.url.replace("http://127.0.0.1", "socks5://localhost")
            for variable in ("http://localhost:1", socks):
                with self.subTest(proxy=variable):
                    written = self.add_badge(url, http_proxy=variable)
                    self.assertEqual(written, template("ui/badge.tsx"))
            self.assertEqual(registry.requests, [])
            self.assertEqual(proxy.requests, [])


class TlsTest(WineRegistryCase):
    @classmethod
    def setUpClass(cls):
        reason = openssl_unavailable()
        if reason:
            raise unavailable(reason)
        cls.trust_ca = os.environ.get("QUARN_TRUST_CA", "")
        if not cls.trust_ca:
            raise unavailable("QUARN_TRUST_CA must name the trust helper")
        cls.certificate_dir = tempfile.mkdtemp(prefix="quarn-certs-")
        cls.certificates = Certificates(cls.certificate_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.certificate_dir, True)

    def test_certificate_must_chain_to_the_system_store(self):
        # A new test CA, unknown to the prefix until the helper adds it to its roots.
        with TlsRegistry(self.certificates, "server", ROUTES) as registry:
            url = registry.url.replace("127.0.0.1", "localhost")
            self.assertEqual(self.add_badge(url), template("ui/badge.tsx"))
            self.assertEqual(registry.requests, [])
        added = subprocess.run([*RUNNER, self.trust_ca, self.certificates.path("ca.pem")],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual(added.returncode, 0, added.stderr)
        for name, accepted in (("server", True), ("othername", False), ("selfsigned", False)):
            with self.subTest(certificate=name), \
                    TlsRegistry(self.certificates, name, ROUTES) as registry:
                url = registry.url.replace("127.0.0.1", "localhost")
                written = self.add_badge(url)
                self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))
                self.assertTrue(registry.handshakes)
                self.assertEqual(registry.requests, ["/ui/badge.tsx"] if accepted else [])
        # Through a CONNECT tunnel that the environment names, and past it to localhost.
        # Inside the tunnel wine writes the request target in absolute form, which servers
        # must accept too: the registry answers it as well.
        with TlsRegistry(self.certificates, "server", dict(ROUTES)) as registry, \
                RecordingProxy() as proxy:
            port = registry.server.server_address[1]
            url = "https://%s:%d" % (PROXIED_HOST, port)
            registry.routes[url + "/ui/badge.tsx"] = ROUTES["/ui/badge.tsx"]
            self.assertEqual(self.add_badge(url, HTTPS_PROXY=proxy.url), SERVED)
            self.assertEqual(proxy.requests, [("CONNECT", "%s:%d" % (PROXIED_HOST, port))])
            proxy.requests.clear()
            self.assertEqual(self.add_badge("https://localhost:%d" % port,
                                            https_proxy=proxy.url), SERVED)
            self.assertEqual(proxy.requests, [])


class CompanyNetworkTest(WineRegistryCase):
    """The certificate variables and the registry's credentials (test_company_network.py),
    as WinHTTP and wine show them: TLS against localhost, a CA of this class's own that the
    prefix's roots do not hold."""

    @classmethod
    def setUpClass(cls):
        reason = openssl_unavailable()
        if reason:
            raise unavailable(reason)
        cls.certificate_dir = tempfile.mkdtemp(prefix="quarn-company-certs-")
        cls.certificates = Certificates(cls.certificate_dir)
        hashed_directory(cls.certificates.path("hashed"), cls.certificates.path("ca.pem"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.certificate_dir, True)

    def named(self, name):
        return windows_path(self.certificates.path(name))

    def test_certificate_variables(self):
        cases = [
            # (server certificate, variables, served)
            ("server", {}, False),
            ("server", {"NODE_EXTRA_CA_CERTS": self.named("ca.pem")}, True),
            ("server", {"CURL_CA_BUNDLE": self.named("ca.pem")}, True),
            ("server", {"SSL_CERT_FILE": self.named("ca.pem")}, True),
            ("server", {"SSL_CERT_DIR": self.named("hashed")}, True),
            ("server", {"CURL_CA_BUNDLE": self.named("selfsigned.pem"),
                        "SSL_CERT_FILE": self.named("ca.pem")}, False),
            ("server", {"NODE_EXTRA_CA_CERTS": self.named("selfsigned.pem")}, False),
            ("othername", {"NODE_EXTRA_CA_CERTS": self.named("ca.pem")}, False),
            ("selfsigned", {"NODE_EXTRA_CA_CERTS": self.named("ca.pem")}, False),
        ]
        for certificate, variables, served in cases:
            with self.subTest(certificate=certificate, variables=variables):
                seen = []
                routes = {"/ui/badge.tsx": guarded("Bearer " + TOKEN, seen)}
                with TlsRegistry(self.certificates, certificate, routes) as registry:
                    url = registry.url.replace("127.0.0.1", "localhost")
                    written = self.add_badge(url, QUARN_REGISTRY_TOKEN=TOKEN, **variables)
                self.assertEqual(written, PRIVATE if served else template("ui/badge.tsx"))
                if served:
                    # The token goes only over a connection whose certificate passed, after
                    # a first request without it.
                    self.assertEqual(seen, [None, "Bearer " + TOKEN])
                else:
                    # Wine may still write a request it was told to drop: never the token.
                    self.assertIn(seen, ([], [None]))

    def test_unusable_variable_is_ignored_with_a_warning(self):
        with TlsRegistry(self.certificates, "server", ROUTES) as registry:
            url = registry.url.replace("127.0.0.1", "localhost")
            for value, reason in ((self.named("server.key"), "no PEM certificate in it"),
                                  (self.named("missing.pem"), None)):
                with self.subTest(value=value):
                    output, written = self.add_badge_with_output(
                        url, SSL_CERT_FILE=value, NODE_EXTRA_CA_CERTS=self.named("ca.pem"))
                    warning, rest = output.split("\n", 1)
                    start = "⚠ SSL_CERT_FILE: %s cannot be used (" % value
                    self.assertTrue(warning.startswith(start), warning)
                    if reason:
                        self.assertEqual(warning, start + reason + "): ignored.")
                    self.assertTrue(warning.endswith("): ignored."), warning)
                    self.assertTrue(rest.startswith("📥 Fetching badge..."), rest)
                    self.assertEqual(written, SERVED)

    def test_credentials_open_a_private_registry(self):
        profile = os.path.join(RUNNER[-1], "drive_c", "users", getpass.getuser())
        self.assertTrue(os.path.isdir(profile), profile)
        netrc_files = [os.path.join(profile, "_netrc"), os.path.join(profile, ".netrc")]

        def remove_netrc_files():
            for path in netrc_files:
                if os.path.exists(path):
                    os.remove(path)
        self.addCleanup(remove_netrc_files)
        named_netrc = self.path("team.netrc")
        with open(named_netrc, "w") as netrc:
            netrc.write("machine 127.0.0.1 login team password t3am\n")
        cases = [
            # (label, {profile file: text}, variables, user info, Authorization expected)
            ("nothing", {}, {}, "", None),
            ("the token", {}, {"QUARN_REGISTRY_TOKEN": TOKEN}, "", "Bearer " + TOKEN),
            ("NETRC", {}, {"NETRC": windows_path(named_netrc)}, "", basic("team", "t3am")),
            # curl's order: .netrc before _netrc.
            (".netrc before _netrc", {"_netrc": "default login alice password s3cret\n",
                                      ".netrc": "default login bob password other\n"}, {}, "",
             basic("bob", "other")),
            ("_netrc alone", {"_netrc": "machine 127.0.0.1 login alice password s3cret\n"}, {},
             "", basic("alice", "s3cret")),
            ("user and password in registry_url", {}, {"QUARN_REGISTRY_TOKEN": TOKEN},
             "carol:p%40ss@", basic("carol", "p@ss")),
        ]
        for label, files, variables, user_info, expected in cases:
            with self.subTest(label):
                remove_netrc_files()
                for name, text in files.items():
                    with open(os.path.join(profile, name), "w") as netrc:
                        netrc.write(text)
                seen = []
                with Registry({"/ui/badge.tsx": guarded(expected or "never", seen)}) as registry:
                    url = registry.url.replace("://", "://" + user_info)
                    written = self.add_badge(url, **variables)
                self.assertEqual(seen, [expected])
                self.assertEqual(written, PRIVATE if expected else template("ui/badge.tsx"))

    def test_nothing_goes_elsewhere(self):
        # To another port after a redirect.
        other_seen = []
        with Registry({"/ui/badge.tsx": guarded(None, other_seen)}) as other, \
                Registry({"/ui/badge.tsx": (302, {"Location": other.url + "/ui/badge.tsx"},
                                            b"")}) as registry:
            self.assertEqual(self.add_badge(registry.url, QUARN_REGISTRY_TOKEN=TOKEN), PRIVATE)
        self.assertEqual(other_seen, [None])
        # Over plain http to an address beyond loopback, seen by the proxy stand-in.
        with RecordingProxy() as proxy:
            far = "http://192.0.2.10:8080"
            self.assertEqual(self.add_badge(far, http_proxy=proxy.url.replace("127.0.0.1",
                                                                              "localhost"),
                                            QUARN_REGISTRY_TOKEN=TOKEN),
                             template("ui/badge.tsx"))
        self.assertEqual(proxy.requests, [("GET", far + "/ui/badge.tsx")])
        self.assertEqual(proxy.authorizations, [None])


class DefaultRegistryTest(WineRegistryCase):
    """quarn's own public registry gets no credentials from WinHTTP either, however quarn.json
    names it; the request goes to a closed proxy on this machine and no further."""

    def test_no_credentials_and_a_silent_built_in_copy(self):
        self.assertEqual(self.quarn("init", env=clean_env()).returncode, 0)
        with open(self.path("quarn.json"), encoding="utf-8") as f:
            default = json.load(f)["registry_url"]
        profile = os.path.join(RUNNER[-1], "drive_c", "users", getpass.getuser())
        netrc = os.path.join(profile, "_netrc")
        with open(netrc, "w") as f:
            f.write("default login alice password s3cret\n")
        self.addCleanup(os.remove, netrc)
        closed = "http://127.0.0.1:%d" % free_port()
        scheme, rest = default.split("://", 1)
        host, path = rest.split("/", 1)
        for url in (default, "%s://alice:s3cret@%s:443/%s/" % (scheme, host.upper(), path)):
            with self.subTest(url=url):
                output, written = self.add_badge_with_output(url, QUARN_REGISTRY_TOKEN=TOKEN,
                                                             https_proxy=closed)
                self.assertEqual(output, "📥 Fetching badge...\n✔ Added badge to "
                                 "components\\quarn\\badge.tsx\n")
                self.assertEqual(written, template("ui/badge.tsx"))
                env = clean_env(QUARN_REGISTRY_TOKEN=TOKEN, https_proxy=closed, QUARN_DEBUG="1")
                result = self.quarn("add", "badge", "--overwrite", env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertIn("quarn: debug: credentials: none (quarn's public default registry "
                              "gets none)", lines)
                self.assertTrue(any(line.startswith("quarn: debug: GET ") and
                                    line.endswith("/ui/badge.tsx, proxy: " + closed)
                                    for line in lines), lines)


class SiblingNamesTest(WineRegistryCase):
    def test_an_import_that_windows_cannot_name_is_left_to_the_user(self):
        # Names Windows refuses for a file: never asked for, named with what to do.
        grid = (b'import { Card } from "./card"\nimport { Pipe } from "./a|b"\n'
                b'import { Dot } from "./trailing."\nexport const Grid = 1\n')
        with Registry({"/ui/grid.tsx": (200, {}, grid)}) as registry:
            write_config(self.dir, registry_url=registry.url)
            result = self.quarn("add", "grid", env=clean_env())
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(registry.requests, ["/ui/grid.tsx", "/ui/card.tsx"])
        self.assertEqual(self.read("components", "quarn", "card.tsx"), template("ui/card.tsx"))
        self.assertEqual(result.stdout.decode().splitlines()[-2:], [
            "ℹ components\\quarn\\grid.tsx imports ./a|b, ./trailing., which quarn could not "
            "add.",
            "  quarn cannot add ./a|b, ./trailing.: add them by hand.",
        ])


class DebugTest(WineRegistryCase):
    """QUARN_DEBUG under WinHTTP: the same lines as with libcurl, WinHTTP's names for its
    errors, and standard output as without the variable."""

    def debug_lines(self, registry_url, **variables):
        write_config(self.dir, registry_url=registry_url)
        env = clean_env(**variables)
        for name in COMPANY_VARIABLES:
            env.pop(name, None)
        results = []
        for debug in (False, True):
            target = self.path("components", "quarn", "badge.tsx")
            if os.path.exists(target):
                os.remove(target)
            results.append(self.quarn("add", "badge",
                                      env=dict(env, QUARN_DEBUG="1") if debug else env))
        plain, debug = results
        self.assertEqual((plain.returncode, plain.stderr), (0, b""))
        self.assertEqual((debug.returncode, debug.stdout), (0, plain.stdout))
        lines = debug.stderr.decode().splitlines()
        for line in lines:
            self.assertTrue(line.startswith("quarn: debug: "), line)
        return lines

    def test_each_attempt_says_why(self):
        built_in = "; the built-in copy is used"
        with Registry({"/ui/badge.tsx": (401, {}, b"login first")}) as registry:
            lines = self.debug_lines(registry.url)
        self.assertIn("quarn: debug: GET %s/ui/badge.tsx, proxy: none (127.0.0.1 is this "
                      "machine)" % registry.url, lines)
        self.assertIn("quarn: debug: credentials: none", lines)
        # Another host, no proxy variable: WinHTTP's own setting decides.
        self.assertIn("quarn: debug: GET http://registry.invalid/ui/badge.tsx, proxy: the "
                      "system's setting", self.debug_lines("http://registry.invalid"))
        self.assertEqual(lines[-1], "quarn: debug: registry %s/ui/badge.tsx: Failed to fetch "
                         "from registry: HTTP status 401%s" % (registry.url, built_in))

        url = "http://127.0.0.1:%d" % free_port()
        lines = self.debug_lines(url)
        self.assertRegex(lines[-1], r"^quarn: debug: registry %s/ui/badge\.tsx: "
                         r"ERROR_WINHTTP_CANNOT_CONNECT: .*\(os error 12029\)%s$"
                         % (re.escape(url), re.escape(built_in)))

        with Registry(ROUTES) as registry:
            url = registry.url.replace("http://", "http://alice:s3cret@")
            lines = self.debug_lines(url, http_proxy="http://carol:pr0xy@localhost:1")
        self.assertIn("quarn: debug: credentials: the user and password written in the URL",
                      lines)
        # This machine's own registry is reached directly, whatever the proxy variables say.
        self.assertIn("quarn: debug: GET %s/ui/badge.tsx, proxy: none (127.0.0.1 is this "
                      "machine)" % registry.url, lines)
        lines += self.debug_lines("http://alice:s3cret@registry.invalid",
                                  http_proxy="http://carol:pr0xy@localhost:1")
        self.assertIn("quarn: debug: GET http://registry.invalid/ui/badge.tsx, proxy: "
                      "http://localhost:1", lines)
        for secret in ("alice", "s3cret", "carol", "pr0xy"):
            self.assertNotIn(secret, "\n".join(lines))

    def test_an_untrusted_certificate_gets_winhttps_name(self):
        reason = openssl_unavailable()
        if reason:
            raise unavailable(reason)
        certificate_dir = tempfile.mkdtemp(prefix="quarn-debug-certs-")
        self.addCleanup(shutil.rmtree, certificate_dir, True)
        # A CA of its own, which the prefix's roots do not hold.
        with TlsRegistry(Certificates(certificate_dir), "server", ROUTES) as registry:
            url = registry.url.replace("127.0.0.1", "localhost")
            lines = self.debug_lines(url)
        self.assertIn("quarn: debug: certificates: the system's store", lines)
        self.assertRegex(lines[-1], r"^quarn: debug: registry %s/ui/badge\.tsx: "
                         r"ERROR_WINHTTP_SECURE_\w+: .*\(os error 12\d\d\d\); the built-in "
                         r"copy is used$" % re.escape(url))


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    suite.addTests(loader.loadTestsFromNames(REGISTRY_CASES))
    suite.addTests(tests)
    return suite


if __name__ == "__main__":
    unittest.main()
