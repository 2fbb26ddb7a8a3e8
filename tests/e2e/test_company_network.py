"""quarn behind a company network: the certificates that the environment names for HTTPS
(CURL_CA_BUNDLE, SSL_CERT_FILE, SSL_CERT_DIR, NODE_EXTRA_CA_CERTS) and the credentials of a
private registry (.netrc, QUARN_REGISTRY_TOKEN, a user and password in registry_url), against
real servers on 127.0.0.1 and a private CA made with openssl."""

import base64
import json
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env,  # noqa: E402
                           free_port, run_quarn, template, unavailable, write_config,
                           write_stand_in_npm)
from namespace_testing import quote, require_mount_namespace, run_private  # noqa: E402
from proxy_testing import PROXIED_HOST, RecordingProxy  # noqa: E402
from tls_testing import (SYSTEM_BUNDLE, SYSTEM_STORE, Certificates,  # noqa: E402
                         TlsRegistry, hashed_directory, openssl_unavailable,
                         system_store_copy)

SERVED = b"// served by the private registry\nexport const Badge = () => null;\n"
ROUTES = {"/ui/badge.tsx": (200, {"Content-Type": "text/plain"}, SERVED)}
# The machine's own values of these would decide the outcome: every run starts without them.
VARIABLES = ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS", "NETRC",
             "QUARN_REGISTRY_TOKEN")
TOKEN = "q-t0ken.Abc~123_XYZ"
FETCHING = "📥 Fetching badge...\n"
STORE_NOTE = "quarn: debug: certificate store: "
ADDED = "✔ Added badge to components/quarn/badge.tsx\n"

certificates = None


def setUpModule():
    global certificates
    reason = openssl_unavailable()
    if reason:
        raise unavailable(reason)
    directory = tempfile.mkdtemp(prefix="quarn-company-certs-")
    unittest.addModuleCleanup(shutil.rmtree, directory, True)
    certificates = Certificates(directory)
    hashed_directory(certificates.path("hashed"), certificates.path("ca.pem"))
    os.mkdir(certificates.path("empty"))


def basic(user, password):
    return "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()


def guarded(expected, seen):
    """A route that serves SERVED to a request whose Authorization is `expected`, and 401 to
    any other; it records each request's Authorization (None without one) in `seen`."""
    def route(handler):
        authorization = handler.headers.get("Authorization")
        seen.append(authorization)
        status, body = (200, SERVED) if authorization == expected else (401, b"log in")
        handler.send_response(status)
        if status == 401:
            handler.send_header("WWW-Authenticate", 'Basic realm="registry"')
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    return route


class NetworkCase(ProjectTestCase):

    def setUp(self):
        super().setUp()
        self.home = self.path("home")
        os.mkdir(self.home)

    def env(self, **variables):
        """A clean environment whose HOME is an empty directory of the test's, then
        `variables`."""
        env = clean_env(HOME=self.home, **variables)
        for name in VARIABLES:
            if name not in variables:
                env.pop(name, None)
        return env

    def add(self, registry_url, name="badge", secrets=(), store=None, debug=False,
            **variables):
        """Runs `add name` against `registry_url`; returns (stdout as text, the written
        file), and with `debug` the "certificate store" debug lines too. With `store` (made
        by system_store_copy), in a mount namespace where that copy is the system's store. No
        text of `secrets` may show in the output."""
        write_config(self.dir, registry_url=registry_url)
        target = self.path("components", "quarn", name + ".tsx")
        if os.path.exists(target):
            os.remove(target)
        env = self.env(**variables)
        if debug:
            env["QUARN_DEBUG"] = "1"
        if store is not None:
            require_mount_namespace()
            script = "mount --bind %s %s\nexec %s add %s" % (
                quote(store), quote(SYSTEM_STORE), quote(QUARN), name)
            result = run_private(script, env=env, cwd=self.dir)
        else:
            result = self.quarn("add", name, env=env)
        lines = result.stderr.decode().splitlines()
        store_notes = [line for line in lines if line.startswith(STORE_NOTE)]
        if debug:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(all(line.startswith("quarn: debug: ") for line in lines), lines)
        else:
            self.assertEqual((result.returncode, result.stderr), (0, b""))
        for secret in secrets:
            self.assertNotIn(secret.encode(), result.stdout + result.stderr)
        output = result.stdout.decode(), self.read("components", "quarn", name + ".tsx")
        return output + (store_notes,) if debug else output

    def store(self, **kwargs):
        """A copy of the system's store (system_store_copy) in a fresh directory of the
        test's."""
        return system_store_copy(tempfile.mkdtemp(dir=self.dir, prefix="store-"), **kwargs)


class CertificateVariables(NetworkCase):

    def ca(self, name="ca.pem"):
        return certificates.path(name)

    def check_cases(self, cases, certificate="server", **kwargs):
        """Each case is (variables, whether the registry's answer is taken)."""
        for variables, accepted in cases:
            with self.subTest(variables=variables):
                with TlsRegistry(certificates, certificate, ROUTES) as registry:
                    output, written = self.add(registry.url, **variables, **kwargs)
                if accepted:
                    self.assertEqual(output, FETCHING + ADDED)
                else:
                    # The certificate's refusal is named: the registry is the user's.
                    self.assertRegex(output, r"\A%s⚠ %s could not be used \(.*[Cc]ertificate.*\): "
                                     r"the built-in copy of badge was written\.\n%s\Z"
                                     % (FETCHING, re.escape(registry.url), ADDED))
                self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))
                # A connection was made (its handshake is recorded once the server stops),
                # and a refused certificate carried no request.
                self.assertTrue(registry.handshakes)
                self.assertEqual(registry.requests, ["/ui/badge.tsx"] if accepted else [])

    def test_each_variable_alone(self):
        self.check_cases([
            ({}, False),
            ({"CURL_CA_BUNDLE": self.ca()}, True),
            ({"SSL_CERT_FILE": self.ca()}, True),
            ({"SSL_CERT_DIR": certificates.path("hashed")}, True),
            ({"NODE_EXTRA_CA_CERTS": self.ca()}, True),
            # Valid certificates, but not the registry's CA.
            ({"SSL_CERT_FILE": self.ca("selfsigned.pem")}, False),
            ({"NODE_EXTRA_CA_CERTS": self.ca("selfsigned.pem")}, False),
        ])

    def test_host_name_is_still_checked(self):
        self.check_cases([({"SSL_CERT_FILE": self.ca()}, False),
                          ({"NODE_EXTRA_CA_CERTS": self.ca()}, False)], "othername")

    def test_order_among_the_variables(self):
        self.check_cases([
            ({"CURL_CA_BUNDLE": self.ca("selfsigned.pem"), "SSL_CERT_FILE": self.ca()}, False),
            ({"SSL_CERT_FILE": self.ca("selfsigned.pem"),
              "SSL_CERT_DIR": certificates.path("hashed")}, False),
            # Extra certificates join whichever store applies.
            ({"SSL_CERT_FILE": self.ca("selfsigned.pem"), "NODE_EXTRA_CA_CERTS": self.ca()}, True),
            # ... and the named bundle keeps its own: the extras from another CA join it, not
            # the system's store.
            ({"SSL_CERT_FILE": self.ca(), "NODE_EXTRA_CA_CERTS": self.ca("selfsigned.pem")},
             True),
            ({"CURL_CA_BUNDLE": self.ca(), "NODE_EXTRA_CA_CERTS": self.ca("selfsigned.pem")},
             True),
            ({"SSL_CERT_DIR": certificates.path("empty"), "NODE_EXTRA_CA_CERTS": self.ca()}, True),
            # Empty values count as unset.
            ({"CURL_CA_BUNDLE": "", "SSL_CERT_FILE": self.ca()}, True),
        ])

    def test_named_store_replaces_the_system_one(self):
        # The system's store trusts the test CA here: added as update-ca-certificates adds
        # it (its hashed directory then stands in for the bundle), and appended to the
        # bundle alone (the bundle is read whole).
        for layout, kwargs in [("added as update-ca-certificates adds it", {}),
                               ("appended to the bundle alone", {"linked": False})]:
            with self.subTest(layout):
                store = self.store(ca=self.ca(), **kwargs)
                self.check_cases([
                    ({}, True),
                    ({"CURL_CA_BUNDLE": self.ca("selfsigned.pem")}, False),
                    ({"SSL_CERT_FILE": self.ca("selfsigned.pem")}, False),
                    ({"SSL_CERT_DIR": certificates.path("empty")}, False),
                    # The system's own bundle, named: the same store.
                    ({"SSL_CERT_FILE": SYSTEM_BUNDLE}, True),
                    ({"NODE_EXTRA_CA_CERTS": self.ca("selfsigned.pem")}, True),
                    ({"NODE_EXTRA_CA_CERTS": certificates.path("bundle.pem")}, True),
                    ({"NODE_EXTRA_CA_CERTS": SYSTEM_BUNDLE}, True),
                ], store=store)

    def test_every_request_of_a_run_verifies_with_the_same_store(self):
        """form brings button and input: three requests, each on a handle of its own, each
        verified with the store the variables make (chosen once a run)."""
        ca = self.ca()
        # The packages button needs go to a stand-in npm.
        os.mkdir(self.path("bin"))
        write_stand_in_npm(self.path("bin"))
        path = self.path("bin") + os.pathsep + os.environ["PATH"]
        served = {name: b"// served\n" + template("ui/%s.tsx" % name)
                  for name in ("form", "button", "input")}
        routes = {"/ui/%s.tsx" % name: (200, {"Content-Type": "text/plain"}, text)
                  for name, text in served.items()}
        mirrored = "%s in place of %s, each certificate read when a chain needs it" % (
            SYSTEM_STORE, SYSTEM_BUNDLE)
        # (label, variables, the system store's layout or None for this machine's, the
        # store's debug line where it is known: SSL_CERT_DIR's directories have none)
        cases = [
            ("a named bundle", {"SSL_CERT_FILE": ca}, None, "%s, read whole" % ca),
            ("named directories", {"SSL_CERT_DIR": certificates.path("hashed")}, None, None),
            ("the system's directory in place of its bundle", {}, {"ca": ca}, mirrored),
            ("extra certificates beside that directory", {"NODE_EXTRA_CA_CERTS": ca}, {},
             mirrored),
            ("extra certificates beside the bundle read whole",
             {"NODE_EXTRA_CA_CERTS": ca}, {"hashed_names": False},
             "%s, read whole" % SYSTEM_BUNDLE),
        ]
        for label, variables, layout, note in cases:
            with self.subTest(label):
                shutil.rmtree(self.path("components"), ignore_errors=True)
                store = self.store(**layout) if layout is not None else None
                with TlsRegistry(certificates, "server", routes) as registry:
                    _, _, notes = self.add(registry.url, "form", store=store, debug=True,
                                           PATH=path, **variables)
                self.assertEqual(registry.requests, ["/ui/form.tsx", "/ui/button.tsx",
                                                     "/ui/input.tsx"])
                self.assertEqual(registry.handshakes, ["ok"] * 3)
                for name, text in served.items():
                    self.assertEqual(self.read("components", "quarn", name + ".tsx"), text, name)
                if note is None:
                    self.assertEqual(notes, [])
                else:
                    self.assertEqual(len(notes), 3, notes)
                    self.assertEqual(len(set(notes)), 1, notes)
                    self.assertTrue(notes[0].startswith(STORE_NOTE + note), notes[0])

    def test_named_certificates_apply_after_a_redirect_from_http(self):
        # The first request is plain http; the certificates count from the https hop on.
        with TlsRegistry(certificates, "server", ROUTES) as secure, \
                Registry({"/ui/badge.tsx": (302, {"Location": secure.url + "/ui/badge.tsx"},
                                            b"")}) as plain:
            cases = [
                ({}, False),
                ({"SSL_CERT_FILE": self.ca()}, True),
                ({"CURL_CA_BUNDLE": self.ca()}, True),
                ({"SSL_CERT_DIR": certificates.path("hashed")}, True),
                ({"NODE_EXTRA_CA_CERTS": self.ca()}, True),
            ]
            for variables, accepted in cases:
                with self.subTest(variables=variables):
                    secure.requests.clear()
                    _, written = self.add(plain.url, **variables)
                    self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))
                    self.assertEqual(secure.requests, ["/ui/badge.tsx"] if accepted else [])

    def test_unusable_variable_is_ignored_with_a_warning(self):
        missing = self.path("missing.pem")
        key = certificates.path("server.key")
        cases = [
            # (variable, value, reason, the variable that still lets the fetch succeed)
            ("CURL_CA_BUNDLE", missing, "No such file or directory (os error 2)",
             "SSL_CERT_FILE"),
            ("SSL_CERT_FILE", certificates.path("hashed"), "a directory", "NODE_EXTRA_CA_CERTS"),
            ("SSL_CERT_FILE", key, "no PEM certificate in it", "NODE_EXTRA_CA_CERTS"),
            ("SSL_CERT_DIR", self.path("no-such-dir"), "no such directory", "NODE_EXTRA_CA_CERTS"),
            ("SSL_CERT_DIR", self.ca(), "not a directory", "NODE_EXTRA_CA_CERTS"),
            ("NODE_EXTRA_CA_CERTS", key, "no PEM certificate in it", "SSL_CERT_FILE"),
            ("NODE_EXTRA_CA_CERTS", missing, "No such file or directory (os error 2)",
             "SSL_CERT_DIR"),
        ]
        with TlsRegistry(certificates, "server", ROUTES) as registry:
            for variable, value, reason, working in cases:
                with self.subTest(variable=variable, value=value):
                    good = certificates.path("hashed") if working == "SSL_CERT_DIR" else self.ca()
                    output, written = self.add(registry.url, **{variable: value, working: good})
                    self.assertEqual(output, "⚠ %s: %s cannot be used (%s): ignored.\n"
                                     % (variable, value, reason) + FETCHING + ADDED)
                    self.assertEqual(written, SERVED)

    def test_warning_is_yellow_comes_once_and_only_with_a_registry(self):
        missing = self.path("missing.pem")
        warning = "⚠ SSL_CERT_FILE: %s cannot be used (No such file or directory (os error 2)):" \
                  " ignored." % missing
        with Registry(ROUTES) as registry:
            output, _ = self.add(registry.url, SSL_CERT_FILE=missing, CLICOLOR_FORCE="1")
            self.assertEqual(output.splitlines()[0], "\x1b[33m%s\x1b[0m" % warning)
            # form and the input it imports: two fetches, one warning.
            os.makedirs(self.path("components", "quarn"), exist_ok=True)
            with open(self.path("components", "quarn", "button.tsx"), "w") as kept:
                kept.write("// the project's own\n")
            output, _ = self.add(registry.url, "form", SSL_CERT_FILE=missing)
            self.assertEqual(output.count(warning), 1)
            self.assertTrue(output.startswith(warning + "\n📥 Fetching form...\n"), output)
            self.assertEqual(registry.requests, ["/ui/badge.tsx", "/ui/form.tsx", "/ui/input.tsx"])
        output, _ = self.add(None, SSL_CERT_FILE=missing)
        self.assertEqual(output, FETCHING + ADDED)

    def test_credentials_never_reach_an_untrusted_server(self):
        with open(os.path.join(self.home, ".netrc"), "w") as netrc:
            netrc.write("default login alice password s3cret\n")
        for certificate in ("selfsigned", "othername"):
            with self.subTest(certificate=certificate):
                with TlsRegistry(certificates, certificate, ROUTES) as registry:
                    _, written = self.add(registry.url, NODE_EXTRA_CA_CERTS=self.ca(),
                                          QUARN_REGISTRY_TOKEN=TOKEN)
                self.assertEqual(written, template("ui/badge.tsx"))
                self.assertTrue(registry.handshakes)
                self.assertEqual(registry.requests, [])


class SystemStore(NetworkCase):
    """The system's store as the system keeps it, without a variable: verified from the hashed
    directory beside the bundle where that directory holds exactly the bundle's certificates,
    from the bundle read whole where it does not, and with the same trust either way."""

    def test_the_store_trusts_what_it_holds_however_it_is_read(self):
        ca, renewed = certificates.path("ca.pem"), certificates.renewed_ca()
        directory = "%s in place of %s, each certificate read when a chain needs it" % (
            SYSTEM_STORE, SYSTEM_BUNDLE)
        whole = "%s, read whole (%s" % (SYSTEM_BUNDLE, SYSTEM_STORE)
        cases = [
            # (the test CA in the store, variables, accepted, the store's debug line)
            ("added as update-ca-certificates adds it", {"ca": ca}, {}, True, directory),
            ("in neither the bundle nor the directory", {}, {}, False, directory),
            ("beside the store in NODE_EXTRA_CA_CERTS", {}, {"NODE_EXTRA_CA_CERTS": ca}, True,
             directory),
            # The store holds the CA, NODE_EXTRA_CA_CERTS another of the same name (renewed):
            # OpenSSL, finding that one in memory, must find the store's beside it.
            ("the store's CA and a renewed one of its name in NODE_EXTRA_CA_CERTS", {"ca": ca},
             {"NODE_EXTRA_CA_CERTS": renewed}, True, directory),
            ("a renewed CA of the name in the store, the CA in NODE_EXTRA_CA_CERTS",
             {"ca": renewed}, {"NODE_EXTRA_CA_CERTS": ca}, True, directory),
            ("a renewed CA of the name alone", {"ca": renewed}, {}, False, directory),
            # A directory that does not mirror the bundle: the bundle, with libcurl's own
            # directory beside it as before.
            ("appended to the bundle alone", {"ca": ca, "linked": False}, {}, True,
             whole + " lacks 1 of the "),
            ("linked in the directory alone", {"ca": ca, "bundled": False}, {}, True,
             whole + " holds certificates that %s lacks (1))" % SYSTEM_BUNDLE),
            ("linked under a name that is not its subject's hash",
             {"ca": ca, "link_name": "0badc0de.0"}, {}, True,
             whole + "/0badc0de.0 holds a certificate filed under another hash)"),
            ("a store without hashed names, the CA in its bundle",
             {"ca": ca, "hashed_names": False}, {}, True,
             whole + " holds no certificate under a hashed name)"),
            ("a store without hashed names, the CA not in it", {"hashed_names": False}, {},
             False, whole + " holds no certificate under a hashed name)"),
            # A bundle named elsewhere, without hashed names beside it: read whole.
            ("SSL_CERT_FILE naming the CA elsewhere", {}, {"SSL_CERT_FILE": ca}, True,
             "%s, read whole (%s holds no certificate under a hashed name)"
             % (ca, os.path.dirname(os.path.realpath(ca)))),
        ]
        for label, layout, variables, accepted, note in cases:
            with self.subTest(label):
                with TlsRegistry(certificates, "server", ROUTES) as registry:
                    _, written, notes = self.add(registry.url, store=self.store(**layout),
                                                 debug=True, **variables)
                self.assertEqual(written, SERVED if accepted else template("ui/badge.tsx"))
                self.assertTrue(registry.handshakes)
                self.assertEqual(registry.requests, ["/ui/badge.tsx"] if accepted else [])
                self.assertEqual(len(notes), 1, notes)
                if note == directory:
                    self.assertEqual(notes[0], STORE_NOTE + note)
                else:
                    self.assertTrue(notes[0].startswith(STORE_NOTE + note[:note.index("(")]),
                                    notes[0])
                    self.assertIn(note, notes[0])


class RegistryCredentials(NetworkCase):

    def write_home_netrc(self, text):
        with open(os.path.join(self.home, ".netrc"), "w") as netrc:
            netrc.write(text)

    def test_credentials_open_a_private_registry(self):
        team_netrc = self.path("team.netrc")
        with open(team_netrc, "w") as netrc:
            netrc.write("machine 127.0.0.1 login team password t3am\n")
        alice = basic("alice", "s3cret")
        cases = [
            # (label, ~/.netrc, variables, user info in the URL, Authorization expected)
            ("nothing", None, {}, "", None),
            ("~/.netrc", "machine 127.0.0.1\n  login alice\n  password s3cret\n", {}, "", alice),
            ("NETRC before ~/.netrc", "machine 127.0.0.1 login alice password wrong\n",
             {"NETRC": team_netrc}, "", basic("team", "t3am")),
            ("a default entry", "machine other.example login x password y\n"
             "default login alice password s3cret\n", {}, "", alice),
            ("an entry for another name only", "machine localhost login alice password s3cret\n",
             {}, "", None),
            ("a quoted password", 'machine 127.0.0.1 login alice password "s3 c\\"ret"\n', {}, "",
             basic("alice", 's3 c"ret')),
            ("the token", None, {"QUARN_REGISTRY_TOKEN": TOKEN}, "", "Bearer " + TOKEN),
            ("the token before ~/.netrc", "default login alice password s3cret\n",
             {"QUARN_REGISTRY_TOKEN": TOKEN}, "", "Bearer " + TOKEN),
            ("user and password in registry_url", "default login alice password s3cret\n",
             {"QUARN_REGISTRY_TOKEN": TOKEN}, "bob:p%40ss@", basic("bob", "p@ss")),
        ]
        for label, home_netrc, variables, user_info, expected in cases:
            with self.subTest(label):
                if home_netrc is None:
                    if os.path.exists(os.path.join(self.home, ".netrc")):
                        os.remove(os.path.join(self.home, ".netrc"))
                else:
                    self.write_home_netrc(home_netrc)
                seen = []
                with Registry({"/ui/badge.tsx": guarded(expected or "never", seen)}) as registry:
                    url = registry.url.replace("://", "://" + user_info)
                    _, written = self.add(url, secrets=[TOKEN, "s3cret", "t3am", "p@ss"],
                                          **variables)
                self.assertEqual(seen, [expected])
                self.assertEqual(written, SERVED if expected else template("ui/badge.tsx"))

    def test_the_default_registry_gets_none_however_it_comes_to_be_used(self):
        # What init writes: the default registry of this build.
        init_dir = tempfile.mkdtemp(dir=self.dir)
        self.assertEqual(run_quarn(["init"], init_dir, env=self.env()).returncode, 0)
        with open(os.path.join(init_dir, "quarn.json"), encoding="utf-8") as f:
            default = json.load(f)["registry_url"]
        scheme, rest = default.split("://", 1)
        host, path = rest.split("/", 1)
        self.write_home_netrc("machine %s login alice password s3cret\n"
                              "default login alice password s3cret\n" % host)
        # Every request stays on this machine: the proxies are a closed local port.
        closed = "http://127.0.0.1:%d" % free_port()
        seen = []
        with Registry({"/ui/badge.tsx": guarded("Bearer " + TOKEN, seen)}) as own:
            own_config = {"style_dir": "lib/utils.ts", "components_dir": "components/quarn",
                          "registry_url": own.url}
            cases = [
                # (label, quarn.json here, quarn.json in the folder above, whose is the registry)
                ("named in quarn.json", {**own_config, "registry_url": default}, None, "default"),
                ("spelled otherwise, a login in it",
                 {**own_config, "registry_url": "%s://alice:s3cret@%s:443/%s/"
                  % (scheme.upper(), host.upper(), path)}, None, "default"),
                ("no quarn.json", None, None, "default"),
                ("a quarn.json that cannot be used", '{"style_dir": "lib/utils.ts",}', None,
                 "default"),
                ("the project's quarn.json in the folder above", None, own_config, "default"),
                ("a registry of the user's own", own_config, None, "own"),
            ]
            for label, here, above, whose in cases:
                with self.subTest(label):
                    project = tempfile.mkdtemp(dir=self.dir)
                    work = os.path.join(project, "app")
                    os.mkdir(work)
                    for folder, config in ((work, here), (project, above)):
                        if config is not None:
                            with open(os.path.join(folder, "quarn.json"), "w") as f:
                                f.write(config if isinstance(config, str) else json.dumps(config))
                    result = run_quarn(["add", "badge"], work, env=self.env(
                        QUARN_REGISTRY_TOKEN=TOKEN, QUARN_DEBUG="1", https_proxy=closed,
                        http_proxy=closed))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    stderr = result.stderr.decode()
                    if whose == "own":
                        self.assertIn("quarn: debug: credentials: token from QUARN_REGISTRY_TOKEN",
                                      stderr)
                        self.assertEqual(seen, ["Bearer " + TOKEN])
                        continue
                    self.assertIn("quarn: debug: credentials: none (quarn's public default "
                                  "registry gets none)", stderr)
                    # To the closed proxy, and from there nowhere: the built-in copy, silently.
                    self.assertRegex(stderr, r"(?m)^quarn: debug: GET (?i:%s)[^ ]*/ui/badge\.tsx, "
                                     r"proxy: %s$" % (re.escape(scheme + "://"), re.escape(closed)))
                    self.assertNotIn("could not be used", result.stdout.decode())
                    self.assertIn(ADDED, result.stdout.decode())
                    with open(os.path.join(work, "components", "quarn", "badge.tsx"), "rb") as f:
                        self.assertEqual(f.read(), template("ui/badge.tsx"))
                    for secret in (TOKEN, "s3cret", "alice"):
                        self.assertNotIn(secret, stderr + result.stdout.decode())

    def test_token_over_https(self):
        seen = []
        routes = {"/ui/badge.tsx": guarded("Bearer " + TOKEN, seen)}
        with TlsRegistry(certificates, "server", routes) as registry:
            _, written = self.add(registry.url, secrets=[TOKEN], QUARN_REGISTRY_TOKEN=TOKEN,
                                  NODE_EXTRA_CA_CERTS=certificates.path("ca.pem"))
        self.assertEqual((seen, written), (["Bearer " + TOKEN], SERVED))

    def test_nothing_goes_to_another_origin_after_a_redirect(self):
        self.write_home_netrc("machine 127.0.0.1 login alice password s3cret\n")
        cases = [
            ("the token", {"QUARN_REGISTRY_TOKEN": TOKEN}, "Bearer " + TOKEN),
            # The entry names the other server's host too: another port is another origin.
            ("~/.netrc", {}, basic("alice", "s3cret")),
        ]
        for label, variables, credential in cases:
            with self.subTest(label):
                other_seen, registry_seen = [], []
                with Registry({"/ui/badge.tsx": guarded(None, other_seen)}) as other, \
                        Registry({"/ui/badge.tsx": (302, {"Location": other.url + "/ui/badge.tsx"},
                                                    b"moved"),
                                  "/ui/card.tsx": (307, {"Location": "/private/card.tsx"}, b""),
                                  "/private/card.tsx": guarded(credential, registry_seen)}
                                 ) as registry:
                    _, written = self.add(registry.url, **variables)
                    self.assertEqual(other_seen, [None])
                    self.assertEqual(written, SERVED)
                    # A redirect within the registry's origin keeps the credential.
                    _, written = self.add(registry.url, "card", **variables)
                    self.assertEqual(registry_seen, [credential])
                    self.assertEqual(written, SERVED)

    def test_nothing_over_plain_http_beyond_loopback(self):
        self.write_home_netrc("default login alice password s3cret\n")
        # The proxy stand-in sees the request that would go to the network, and refuses it.
        with RecordingProxy() as proxy:
            far = "http://192.0.2.10:8080"
            _, written = self.add(far, http_proxy=proxy.url, QUARN_REGISTRY_TOKEN=TOKEN)
            self.assertEqual(written, template("ui/badge.tsx"))
            self.assertEqual(proxy.requests, [("GET", far + "/ui/badge.tsx")])
            self.assertEqual(proxy.authorizations, [None])
            _, written = self.add(far, http_proxy=proxy.url)
            self.assertEqual(proxy.authorizations, [None, None])
            # What the URL itself carries goes as ever: the proxy would have seen the others.
            with Registry(ROUTES) as registry:
                url = registry.url.replace("127.0.0.1", "bob:p%40ss@" + PROXIED_HOST)
                _, written = self.add(url, http_proxy=proxy.url, QUARN_REGISTRY_TOKEN=TOKEN)
            self.assertEqual(written, SERVED)
            self.assertEqual(proxy.authorizations, [None, None, basic("bob", "p@ss")])

    def test_loopback_registry_is_never_reached_through_a_proxy(self):
        # The credentials for this machine's own registry stay on it: a proxy would get
        # them (over plain http in the clear) and could not reach the registry anyway.
        self.write_home_netrc("machine localhost login alice password s3cret\n"
                              "machine 127.0.0.1 login alice password s3cret\n")
        alice = basic("alice", "s3cret")
        with RecordingProxy("127.0.0.2") as proxy:
            p = proxy.url
            every_proxy = {"http_proxy": p, "https_proxy": p, "ALL_PROXY": p,
                           "no_proxy": "example.org"}
            cases = [
                # (scheme, credential variables, Authorization expected)
                ("http", {}, alice),
                ("http", {"QUARN_REGISTRY_TOKEN": TOKEN}, "Bearer " + TOKEN),
                ("https", {"QUARN_REGISTRY_TOKEN": TOKEN}, "Bearer " + TOKEN),
            ]
            for scheme, variables, expected in cases:
                for host in ("localhost", "127.0.0.1"):
                    with self.subTest(scheme=scheme, host=host, variables=variables):
                        seen = []
                        routes = {"/ui/badge.tsx": guarded(expected, seen)}
                        with (Registry(routes) if scheme == "http" else
                              TlsRegistry(certificates, "server", routes)) as registry:
                            url = registry.url.replace("127.0.0.1", host)
                            _, written = self.add(url, secrets=[TOKEN, "s3cret"],
                                                  NODE_EXTRA_CA_CERTS=certificates.path("ca.pem"),
                                                  **every_proxy, **variables)
                        self.assertEqual((seen, written), ([expected], SERVED))
                        self.assertEqual(proxy.requests, [])


if __name__ == "__main__":
    unittest.main()
