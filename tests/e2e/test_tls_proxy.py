"""The registry over HTTPS, checked against the system trust store, and through the proxy
that the environment names."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env,  # noqa: E402
                           free_port, template, unavailable, write_config)
from namespace_testing import quote, require_mount_namespace, run_private  # noqa: E402
from proxy_testing import PROXIED_HOST, RecordingProxy  # noqa: E402
from tls_testing import (SYSTEM_BUNDLE, SYSTEM_STORE, Certificates, TlsRegistry,  # noqa
                         openssl_unavailable, system_store_copy)

SERVED = b"// served by the test registry\nexport const Badge = () => null;\n"
ROUTES = {"/ui/badge.tsx": (200, {"Content-Type": "text/plain"}, SERVED)}
TLS_VARIABLES = ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "NODE_EXTRA_CA_CERTS")


def environment(**overrides):
    """A clean environment without proxies or trust-store overrides, then `overrides`."""
    env = clean_env(**overrides)
    for name in TLS_VARIABLES:
        env.pop(name, None)
    return env


class RegistryCase(ProjectTestCase):

    def add_badge(self, registry_url, env, trust_test_ca=False):
        """Runs `add badge`; with trust_test_ca, in a mount namespace whose system store also
        holds the test CA, added as update-ca-certificates adds one. Returns the written
        file's bytes."""
        write_config(self.dir, registry_url=registry_url)
        target = self.path("components", "quarn", "badge.tsx")
        if os.path.exists(target):
            os.remove(target)
        if trust_test_ca:
            script = "mount --bind %s %s\nexec %s add badge" % (
                quote(self.trusting_store), quote(SYSTEM_STORE), quote(QUARN))
            result = run_private(script, env=env, cwd=self.dir)
            # The test CA was visible inside the private namespace only.
            with open(self.certificates.path("ca.pem"), "rb") as ca, \
                    open(SYSTEM_BUNDLE, "rb") as system:
                self.assertNotIn(ca.read().strip(), system.read())
        else:
            result = self.quarn("add", "badge", env=env)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return self.read("components", "quarn", "badge.tsx")


class TlsTest(RegistryCase):

    @classmethod
    def setUpClass(cls):
        reason = openssl_unavailable()
        if reason:
            raise unavailable(reason)
        cls.certificate_dir = tempfile.mkdtemp(prefix="quarn-certs-")
        cls.certificates = Certificates(cls.certificate_dir)
        cls.trusting_store = system_store_copy(os.path.join(cls.certificate_dir, "store"),
                                               ca=cls.certificates.path("ca.pem"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.certificate_dir, True)

    def require_namespace(self):
        require_mount_namespace()

    def test_certificate_must_chain_to_the_system_store(self):
        cases = [
            # (server certificate, test CA in the system store, body served)
            ("selfsigned", False, False),
            ("server", False, False),
            ("selfsigned", True, False),
            ("othername", True, False),  # signed by the CA, but for another name
            ("server", True, True),
        ]
        for name, trusted, accepted in cases:
            with self.subTest(certificate=name, trusted=trusted):
                if trusted:
                    self.require_namespace()
                with TlsRegistry(self.certificates, name, ROUTES) as registry:
                    written = self.add_badge(registry.url, environment(), trusted)
                self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))
                # A connection was made, and a refused certificate carried no request.
                self.assertTrue(registry.handshakes)
                self.assertEqual(registry.requests, ["/ui/badge.tsx"] if accepted else [])

    def test_localhost_matches_its_certificate_name(self):
        self.require_namespace()
        with TlsRegistry(self.certificates, "server", ROUTES) as registry:
            url = registry.url.replace("127.0.0.1", "localhost")
            self.assertEqual(self.add_badge(url, environment(), True), SERVED)

    def test_https_through_a_connect_tunnel(self):
        cases = [
            # (test CA in the system store, body served)
            (False, False),
            (True, True),
        ]
        for trusted, accepted in cases:
            with self.subTest(trusted=trusted):
                if trusted:
                    self.require_namespace()
                with TlsRegistry(self.certificates, "server", ROUTES) as registry, \
                        RecordingProxy() as proxy:
                    env = environment(https_proxy=proxy.url)
                    url = registry.url.replace("127.0.0.1", PROXIED_HOST)
                    written = self.add_badge(url, env, trusted)
                port = registry.server.server_address[1]
                self.assertEqual(proxy.requests, [("CONNECT", "%s:%d" % (PROXIED_HOST, port))])
                self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))

    def test_no_proxy_bypasses_the_tunnel(self):
        self.require_namespace()
        with TlsRegistry(self.certificates, "server", ROUTES) as registry, \
                RecordingProxy() as proxy:
            env = environment(https_proxy=proxy.url, no_proxy=PROXIED_HOST)
            url = registry.url.replace("127.0.0.1", PROXIED_HOST)
            self.assertEqual(self.add_badge(url, env, True), SERVED)
        self.assertEqual(proxy.requests, [])
        self.assertEqual(registry.requests, ["/ui/badge.tsx"])


class ProxyTest(RegistryCase):

    def test_proxy_variables(self):
        with Registry(ROUTES) as registry, RecordingProxy() as proxy:
            port = registry.server.server_address[1]
            p = proxy.url
            h = PROXIED_HOST
            cases = [
                # (registry host, environment, goes through the proxy)
                (h, {"http_proxy": p}, True),
                (h, {"ALL_PROXY": p}, True),
                (h, {"all_proxy": p}, True),
                # Upper-case HTTP_PROXY is ignored, as by curl: a CGI environment sets it
                # from a request header.
                (h, {"HTTP_PROXY": p}, False),
                (h, {"https_proxy": p}, False),  # for https URLs only
                (h, {"http_proxy": p, "no_proxy": h}, False),
                (h, {"http_proxy": p, "NO_PROXY": h}, False),
                (h, {"http_proxy": p, "no_proxy": "example.org,.localhost"}, False),
                (h, {"http_proxy": p, "no_proxy": "*"}, False),
                # no_proxy compares names as written; it does not resolve them.
                (h, {"http_proxy": p, "no_proxy": "127.0.0.1"}, True),
                (h, {"http_proxy": p, "no_proxy": "127.0.0.0/8"}, True),
                # This machine's own servers are never reached through a proxy.
                ("127.0.0.1", {"http_proxy": p}, False),
                ("127.0.0.1", {"all_proxy": p, "no_proxy": "example.org"}, False),
                ("localhost", {"http_proxy": p}, False),
            ]
            for host, variables, proxied in cases:
                with self.subTest(host=host, variables=variables):
                    proxy.requests.clear()
                    registry.requests.clear()
                    url = "http://%s:%d" % (host, port)
                    self.assertEqual(self.add_badge(url, environment(**variables)), SERVED)
                    self.assertEqual(registry.requests, ["/ui/badge.tsx"])
                    expected = [("GET", url + "/ui/badge.tsx")] if proxied else []
                    self.assertEqual(proxy.requests, expected)

    def test_each_redirect_hop_takes_its_own_route(self):
        with Registry(ROUTES) as target, RecordingProxy() as proxy:
            port = target.server.server_address[1]
            proxied = "http://%s:%d/ui/badge.tsx" % (PROXIED_HOST, port)
            direct = "http://127.0.0.1:%d/ui/badge.tsx" % port
            with Registry({"/to-loopback/ui/badge.tsx": (302, {"Location": direct}, b""),
                           "/to-proxied/ui/badge.tsx": (302, {"Location": proxied}, b"")}
                          ) as first:
                first_port = first.server.server_address[1]
                env = environment(http_proxy=proxy.url)
                # Through the proxy, then straight to this machine.
                url = "http://%s:%d/to-loopback" % (PROXIED_HOST, first_port)
                self.assertEqual(self.add_badge(url, env), SERVED)
                self.assertEqual(proxy.requests, [("GET", url + "/ui/badge.tsx")])
                proxy.requests.clear()
                # Straight to this machine, then through the proxy.
                url = "http://127.0.0.1:%d/to-proxied" % first_port
                self.assertEqual(self.add_badge(url, env), SERVED)
                self.assertEqual(proxy.requests, [("GET", proxied)])
            self.assertEqual(target.requests, ["/ui/badge.tsx"] * 2)

    def test_unreachable_proxy_is_not_bypassed(self):
        with Registry(ROUTES) as registry:
            closed = "http://127.0.0.1:%d" % free_port()
            url = registry.url.replace("127.0.0.1", PROXIED_HOST)
            written = self.add_badge(url, environment(http_proxy=closed))
            self.assertEqual(written, template("ui/badge.tsx"))
            self.assertEqual(registry.requests, [])


if __name__ == "__main__":
    unittest.main()
