"""The registry fetch of quarn.exe under wine (WinHTTP): the cases of the Linux suite that
hold unchanged, then proxies and TLS as Windows sees them. Needs QUARN_BIN (quarn.exe),
QUARN_RUNNER (the wine launcher) and QUARN_TRUST_CA (the helper that adds a certificate
to the prefix's trusted roots).

Wine differs from Windows in three ways that shape these cases (README, "Windows"):
it speaks to a proxy only when the proxy's host name differs from the target's, so the
proxy here is named localhost and the registry 127.0.0.1 (or the other way round); it
matches a certificate's DNS names but not its IP addresses, so TLS goes to localhost;
and it ends a body quietly at a reset or an unfinished chunked body, so those cases of
the Linux suite are left out."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from quarn_testing import (QUARN_COMMAND, RUNNER, ProjectTestCase, Registry,  # noqa: E402
                           clean_env, template, unavailable, write_config)
from proxy_testing import RecordingProxy  # noqa: E402
from tls_testing import Certificates, TlsRegistry, openssl_unavailable  # noqa: E402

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
ROUTES = {"/ui/badge.tsx": (200, {"Content-Type": "text/plain"}, SERVED)}


class WineRegistryCase(ProjectTestCase):
    def setUp(self):
        if not RUNNER or not QUARN_COMMAND[-1].endswith(".exe"):
            raise unavailable("QUARN_BIN must be quarn.exe and QUARN_RUNNER its launcher")
        super().setUp()

    def add_badge(self, registry_url, **variables):
        write_config(self.dir, registry_url=registry_url)
        target = self.path("components", "quarn", "badge.tsx")
        if os.path.exists(target):
            os.remove(target)
        result = self.quarn("add", "badge", env=clean_env(**variables))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return self.read("components", "quarn", "badge.tsx")


class ProxyTest(WineRegistryCase):
    def test_proxy_variables(self):
        with Registry(ROUTES) as registry, RecordingProxy() as proxy:
            port = registry.server.server_address[1]
            url = "http://127.0.0.1:%d" % port
            p = proxy.url.replace("127.0.0.1", "localhost")
            cases = [
                # (environment, goes through the proxy)
                ({"http_proxy": p}, True),
                # Windows' environment names ignore case: HTTP_PROXY is http_proxy.
                ({"HTTP_PROXY": p}, True),
                ({"ALL_PROXY": p}, True),
                ({"https_proxy": p}, False),  # for https URLs only
                ({"http_proxy": p, "no_proxy": "127.0.0.1"}, False),
                ({"http_proxy": p, "NO_PROXY": "127.0.0.0/8"}, False),
                ({"http_proxy": p, "no_proxy": "*"}, False),
                ({"http_proxy": p, "no_proxy": "localhost"}, True),  # names are not resolved
            ]
            for variables, proxied in cases:
                with self.subTest(variables=variables):
                    proxy.requests.clear()
                    registry.requests.clear()
                    self.assertEqual(self.add_badge(url, **variables), SERVED)
                    self.assertEqual(registry.requests, ["/ui/badge.tsx"])
                    expected = [("GET", url + "/ui/badge.tsx")] if proxied else []
                    self.assertEqual(proxy.requests, expected)

    def test_unusable_proxies_are_not_bypassed(self):
        with Registry(ROUTES) as registry, RecordingProxy() as proxy:
            socks = proxy.url.replace("http://127.0.0.1", "socks5://localhost")
            for variable in ("http://localhost:1", socks):
                with self.subTest(proxy=variable):
                    written = self.add_badge(registry.url, http_proxy=variable)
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
        # Through a CONNECT tunnel that the environment names, and past it with no_proxy.
        # Inside the tunnel wine writes the request target in absolute form, which servers
        # must accept too: the registry answers it as well.
        with TlsRegistry(self.certificates, "server", dict(ROUTES)) as registry, \
                RecordingProxy() as proxy:
            port = registry.server.server_address[1]
            url = "https://localhost:%d" % port
            registry.routes[url + "/ui/badge.tsx"] = ROUTES["/ui/badge.tsx"]
            self.assertEqual(self.add_badge(url, HTTPS_PROXY=proxy.url), SERVED)
            self.assertEqual(proxy.requests, [("CONNECT", "localhost:%d" % port)])
            proxy.requests.clear()
            self.assertEqual(self.add_badge(url, https_proxy=proxy.url, no_proxy="localhost"),
                             SERVED)
            self.assertEqual(proxy.requests, [])


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    suite.addTests(loader.loadTestsFromNames(REGISTRY_CASES))
    suite.addTests(tests)
    return suite


if __name__ == "__main__":
    unittest.main()
