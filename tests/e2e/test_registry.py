"""`quarn add` against a real registry on 127.0.0.1: what is asked for, which answers are
taken, how bodies are decoded, and when the embedded copy serves instead."""

import os
import re
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env, free_port,  # noqa: E402
                           run_quarn, shown, template, unavailable, write_config,
                           write_stand_in_npm)
from ftp_testing import FtpServer  # noqa: E402
from large_body_testing import (chunked, declared, endless, large_body,  # noqa: E402
                                run_measured, until_close)

EURO = "€".encode()
REPLACEMENT = "\ufffd".encode()
MIB = 1 << 20
# The registry limits quarn applies: connection set-up, silence, body size.
CONNECT_LIMIT = 10
STALL_LIMIT = 30
# How much later than its limit a fallback may come: starting quarn and loading libcurl,
# the library's checks about once a second, and five runs at once under the sanitizers on
# two busy cores take a few seconds. Kept under the connect limit, so that a limit
# doubled shows.
LIMIT_MARGIN = 8
BODY_CAP = 16 * MIB


def cut_short_by_length(handler):
    """Declares more body than it sends, then closes the connection cleanly."""
    handler.send_response(200)
    handler.send_header("Content-Length", "1000")
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(b"export const Partial = 1;\n")
    handler.close_connection = True


def reset_mid_body(handler):
    """A body delimited by the end of the connection, which ends in a reset instead."""
    handler.send_response(200)
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(b"export const Partial = 1;\n" * 100)
    handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    handler.connection.close()
    handler.close_connection = True


def closed_cleanly_mid_stream(handler):
    """The same body ended by an orderly close: complete, as far as HTTP can tell."""
    handler.send_response(200)
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(b"export const Whole = 1;\n")
    handler.close_connection = True


class HangingServers:
    """Registries that hold a request, released when the test ends."""

    def __init__(self, test):
        self.released = threading.Event()
        test.addCleanup(self.released.set)

    def never_answers(self, handler):
        self.released.wait(300)
        handler.close_connection = True

    def head_then_silence(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Length", "100")
        handler.end_headers()
        handler.wfile.flush()
        self.never_answers(handler)


def slow_but_steady(lines, interval):
    """A route sending one line every `interval` seconds."""
    body = [b"// line %02d of a slow registry\n" % i for i in range(lines)]

    def route(handler):
        handler.send_response(200)
        handler.send_header("Content-Length", str(sum(map(len, body))))
        handler.end_headers()
        for line in body:
            handler.wfile.write(line)
            handler.wfile.flush()
            time.sleep(interval)
    return route, b"".join(body)


def full_backlog_listener(test):
    """A listening socket whose accept queue is full: the kernel drops further connection
    attempts, so connecting to it hangs until the client gives up. Returns the socket and
    the connection that fills its queue."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    queued = socket.create_connection(listener.getsockname())
    test.addCleanup(listener.close)
    test.addCleanup(queued.close)
    return listener, queued


def url_of(listener):
    return "http://127.0.0.1:%d" % listener.getsockname()[1]


def slow_to_connect_then_silent(test, connect_seconds, silent_seconds, body):
    """A registry whose queue is full for `connect_seconds`: a client's connection is set
    up with the first SYN it resends after that (Linux resends after 1, 3 and 7 s, or each
    second with linear time-outs, so 5 s gives 5 to 7 s). It then keeps silent for
    `silent_seconds` after the request and answers with `body`. Returns its URL."""
    listener, queued = full_backlog_listener(test)

    def serve():
        time.sleep(connect_seconds)
        listener.accept()[0].close()  # the queue's filler: room for the waiting client
        connection = listener.accept()[0]
        with connection:
            connection.recv(65536)
            time.sleep(silent_seconds)
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n"
                               b"Connection: close\r\n\r\n%s" % (len(body), body))

    threading.Thread(target=serve, daemon=True).start()
    return url_of(listener)



class RegistryTestCase(ProjectTestCase):
    def setUp(self):
        super().setUp()
        # `add button` runs npm: a stand-in that succeeds keeps the real one out.
        bin_dir = tempfile.mkdtemp(prefix="quarn-npm-")
        self.addCleanup(shutil.rmtree, bin_dir, True)
        write_stand_in_npm(bin_dir)
        self.env = clean_env(PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))

    def add(self, name, registry_url, env=None):
        """Runs `add name` where the project lacks the file; asserts exit status 0."""
        write_config(self.dir, registry_url=registry_url)
        target = self.path("components", "quarn", name + ".tsx")
        if os.path.lexists(target):
            os.remove(target)
        result = self.quarn("add", name, env=env or self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def component(self, name):
        return self.read("components", "quarn", name + ".tsx")

    def assert_embedded_copy_silently(self, name, result):
        self.assertEqual(self.component(name), template("ui/%s.tsx" % name))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode(), "📥 Fetching %s...\n✔ Added %s to %s\n"
                         % (name, name, shown("components/quarn/%s.tsx" % name)))

    def assert_embedded_copy_named(self, name, result, registry_url, problem):
        """The built-in copy written, after one yellow line that names the registry of
        quarn.json and `problem` (a regular expression: the clients' texts differ)."""
        self.assertEqual(self.component(name), template("ui/%s.tsx" % name))
        self.assertEqual(result.stderr, b"")
        self.assertRegex(result.stdout.decode(), r"\A📥 Fetching %s\.\.\.\n"
                         r"⚠ %s could not be used \(%s\): the built-in copy of %s was written\.\n"
                         r"✔ Added %s to %s\n\Z"
                         % (name, re.escape(registry_url), problem, name, name,
                            re.escape(shown("components/quarn/%s.tsx" % name))))


class RegistryAnswers(RegistryTestCase):
    def test_successful_body_is_written_verbatim(self):
        bodies = {
            "source": b"export const Card = () => null;\r\n\ttrailing  ",
            "html only further down": b"// renders <!DOCTYPE html>\nexport const Card = 1;\n",
            "one character": b";",
        }
        for label, body in bodies.items():
            with self.subTest(label), Registry({"/ui/card.tsx": (200, {}, body)}) as registry:
                self.add("card", registry.url)
                self.assertEqual(self.component("card"), body)

    def test_other_success_statuses_are_taken(self):
        with Registry({"/ui/card.tsx": (203, {}, b"non-authoritative")}) as registry:
            self.add("card", registry.url)
        self.assertEqual(self.component("card"), b"non-authoritative")

    def test_failure_statuses_fall_back_to_the_embedded_copy(self):
        for status in (404, 403, 500, 304):
            with self.subTest(status), Registry(
                    {"/ui/card.tsx": (status, {}, b"registry error page")}) as registry:
                result = self.add("card", registry.url)
                self.assertEqual(registry.requests, ["/ui/card.tsx"])
                self.assert_embedded_copy_named("card", result, registry.url,
                                                "HTTP status %d" % status)

    def test_redirect_is_followed(self):
        routes = {"/ui/card.tsx": (302, {"Location": "/moved/card.tsx"}, b"see elsewhere"),
                  "/moved/card.tsx": (200, {}, b"export const Moved = 1;\n")}
        with Registry(routes) as registry:
            self.add("card", registry.url)
        self.assertEqual(registry.requests, ["/ui/card.tsx", "/moved/card.tsx"])
        self.assertEqual(self.component("card"), b"export const Moved = 1;\n")

    def test_endless_redirects_give_up_and_fall_back(self):
        loop = (302, {"Location": "/ui/card.tsx"}, b"")
        with Registry({"/ui/card.tsx": loop}) as registry:
            result = self.add("card", registry.url)
        self.assertEqual(len(registry.requests), 11)  # the first request and 10 redirects
        self.assert_embedded_copy_named("card", result, registry.url, "Too many redirects")

    def test_only_the_final_response_declares_the_charset(self):
        # The redirect's charset must not be applied to the UTF-8 body that follows it.
        body = "export const Price = '€';\n".encode()
        routes = {"/ui/card.tsx": (302, {"Location": "/moved/card.tsx",
                                         "Content-Type": "text/plain; charset=windows-1252"},
                                   b"see elsewhere"),
                  "/moved/card.tsx": (200, {}, body)}
        with Registry(routes) as registry:
            self.add("card", registry.url)
        self.assertEqual(registry.requests, ["/ui/card.tsx", "/moved/card.tsx"])
        self.assertEqual(self.component("card"), body)

    def test_redirect_to_another_protocol_falls_back(self):
        local = self.path("elsewhere", "card.tsx")
        os.mkdir(os.path.dirname(local))
        with open(local, "wb") as f:
            f.write(b"export const FromTheDisk = 1;\n")
        served = b"export const OverFtp = 1;\n"
        with FtpServer(served) as ftp:
            # The FTP server does serve, so the refusal below is quarn's. libcurl follows
            # redirects to FTP unless told otherwise.
            direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
            self.assertEqual(direct.open(ftp.url + "/ui/card.tsx", timeout=30).read(), served)
            ftp.commands.clear()
            for location in ("file://" + local, ftp.url + "/ui/card.tsx"):
                with self.subTest(location), Registry(
                        {"/ui/card.tsx": (302, {"Location": location}, b"")}) as registry:
                    result = self.add("card", registry.url)
                    self.assertEqual(registry.requests, ["/ui/card.tsx"])
                    self.assert_embedded_copy_named(
                        "card", result, registry.url,
                        "Redirect to a protocol other than HTTP or HTTPS: " + re.escape(location))
            # Refused before any contact: not even a login.
            self.assertEqual(ftp.commands, [])

    def test_registry_of_another_protocol_is_never_contacted(self):
        served = b"export const OverFtp = 1;\n"
        with FtpServer(served) as ftp:
            # The FTP server does serve, so the refusal below is quarn's: libcurl speaks
            # FTP unless told otherwise.
            direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
            self.assertEqual(direct.open(ftp.url + "/ui/card.tsx", timeout=30).read(), served)
            ftp.commands.clear()
            result = self.add("card", ftp.url)
            self.assert_embedded_copy_named("card", result, ftp.url, ".+")
            # Refused before any contact: not even a login.
            self.assertEqual(ftp.commands, [])

    def test_closed_port_falls_back(self):
        url = "http://127.0.0.1:%d" % free_port()
        result = self.add("card", url)
        self.assert_embedded_copy_named("card", result, url, ".+")

    def test_name_only_the_registry_has(self):
        with Registry({"/ui/extra.tsx": (200, {}, b"export const Extra = 1;\n")}) as registry:
            self.add("extra", registry.url)
        self.assertEqual(self.component("extra"), b"export const Extra = 1;\n")


class RequestUrl(RegistryTestCase):
    def test_request_path_is_formed_from_the_name(self):
        with Registry({"/ui/button.tsx": (200, {}, b"from registry")}) as registry:
            self.add("button", registry.url)
        self.assertEqual(registry.requests, ["/ui/button.tsx"])
        self.assertEqual(self.component("button"), b"from registry")

    def test_base_url_with_trailing_slash_gives_a_double_slash(self):
        # Python's server folds a leading "//" in the path it reports, so the request
        # line is read as sent.
        request_lines = []

        def answer(handler):
            request_lines.append(handler.requestline)
            handler.send_response(200)
            handler.send_header("Content-Length", "12")
            handler.end_headers()
            handler.wfile.write(b"double slash")

        with Registry({"/ui/button.tsx": answer}) as registry:
            self.add("button", registry.url + "/")
        self.assertEqual(request_lines, ["GET //ui/button.tsx HTTP/1.1"])
        self.assertEqual(self.component("button"), b"double slash")

    def test_base_url_path_is_kept(self):
        with Registry({"/quarn/registry/main/ui/card.tsx": (200, {}, b"nested")}) as registry:
            self.add("card", registry.url + "/quarn/registry/main")
        self.assertEqual(self.component("card"), b"nested")

    def test_no_registry_configured_sends_nothing(self):
        with Registry({"/ui/card.tsx": (200, {}, b"never asked")}) as registry:
            result = self.add("card", None)
        self.assertEqual(registry.requests, [])
        self.assert_embedded_copy_silently("card", result)

    def test_base_url_without_scheme_is_not_guessed(self):
        with Registry({"/ui/card.tsx": (200, {}, b"guessed")}) as registry:
            result = self.add("card", registry.url[len("http://"):])
        self.assertEqual(registry.requests, [])
        self.assert_embedded_copy_named("card", result, registry.url[len("http://"):],
                                        "Invalid URL .+")

    def test_proxy_from_the_environment_is_used(self):
        target = "http://registry.invalid/ui/card.tsx"
        with Registry({target: (200, {}, b"through the proxy")}) as proxy:
            self.add("card", "http://registry.invalid", env=dict(self.env, http_proxy=proxy.url))
        self.assertEqual(proxy.requests, [target])
        self.assertEqual(self.component("card"), b"through the proxy")


class BodyDecoding(RegistryTestCase):
    CASES = [
        ("UTF-8 byte-order mark removed", {}, b"\xef\xbb\xbfexport const A = '\xc3\xa9';",
         "export const A = 'é';".encode()),
        ("UTF-16LE with byte-order mark", {}, b"\xff\xfe" + "const é = '€';".encode("utf-16-le"),
         "const é = '€';".encode()),
        ("UTF-16BE with byte-order mark", {}, b"\xfe\xff" + "const 😀 = 1;".encode("utf-16-be"),
         "const 😀 = 1;".encode()),
        ("windows-1252 charset", {"Content-Type": "text/plain; charset=windows-1252"},
         b"price \x80 5", b"price " + EURO + b" 5"),
        ("latin1 label means windows-1252", {"Content-Type": "text/plain; charset=latin1"},
         b"\x80\xe9", EURO + "é".encode()),
        ("unknown charset decodes as UTF-8", {"Content-Type": "text/plain; charset=x-nonsense"},
         EURO, EURO),
        ("malformed UTF-8 becomes U+FFFD", {}, b"a\xffb\xe2\x82c",
         b"a" + REPLACEMENT + b"b" + REPLACEMENT + b"c"),
        ("byte-order mark wins over charset",
         {"Content-Type": "text/plain; charset=windows-1252"}, b"\xef\xbb\xbf" + EURO, EURO),
    ]

    def test_bodies_are_decoded_to_utf8(self):
        for label, headers, body, expected in self.CASES:
            with self.subTest(label), Registry({"/ui/card.tsx": (200, headers, body)}) as registry:
                self.add("card", registry.url)
                self.assertEqual(self.component("card"), expected)


PAGE = b"<!DOCTYPE html><html><head><title>App</title></head><body></body></html>\n"


class HtmlPages(RegistryTestCase):
    """A host that answers every path with its web page (a single-page app, a captive
    portal) serves no component: by media type or by how the decoded text starts."""

    PAGES = [
        ("text/html", {"Content-Type": "text/html"}, b"export const Looks = 'like source';\n"),
        ("text/html with parameters, any case",
         {"Content-Type": "Text/HTML ; charset=ISO-8859-1"}, b"<p>portal</p>"),
        ("application/xhtml+xml", {"Content-Type": "application/xhtml+xml"},
         b'<?xml version="1.0"?>\n<html xmlns="http://www.w3.org/1999/xhtml"></html>'),
        ("doctype, no type", {}, PAGE),
        ("doctype as text/plain", {"Content-Type": "text/plain"}, b"<!doctype HTML>\n<p>x</p>"),
        ("<html> after a byte-order mark and white space",
         {"Content-Type": "application/octet-stream"}, b"\xef\xbb\xbf \r\n\t<HTML lang=en>"),
        ("UTF-16 page", {}, b"\xff\xfe" + "\n<!DOCTYPE html>".encode("utf-16-le")),
    ]

    def test_page_falls_back_to_the_embedded_copy(self):
        for label, headers, body in self.PAGES:
            with self.subTest(label), Registry({"/ui/card.tsx": (200, headers, body)}) as registry:
                result = self.add("card", registry.url)
                self.assertEqual(registry.requests, ["/ui/card.tsx"])
                self.assert_embedded_copy_named("card", result, registry.url,
                                                "The registry answered with an HTML page")

    def test_page_for_a_name_not_embedded_fails_with_the_cause(self):
        for label, headers, body in self.PAGES:
            # A project of its own each: what one page leaves behind cannot fail the next.
            project = tempfile.mkdtemp(dir=self.dir)
            with self.subTest(label), Registry({}, default=(200, headers, body)) as registry:
                write_config(project, registry_url=registry.url)
                result = run_quarn(["add", "fancy-table"], project, env=self.env)
                self.assertEqual(registry.requests, ["/ui/fancy-table.tsx"])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), "📥 Fetching fancy-table...\n")
                self.assertEqual(result.stderr.decode(), "Error: Component 'fancy-table' could "
                                 "not be fetched: %s could not be used (The registry answered "
                                 "with an HTML page).\n" % registry.url)
                self.assertEqual(sorted(os.listdir(project)), ["quarn.json"])

    def test_source_under_any_other_type_is_written(self):
        source = (b'"use client";\n// Served with <html> around it.\n'
                  b"export const Page = () => <html><body /></html>;\n")
        types = ["text/plain", "text/plain; charset=utf-8", "application/octet-stream",
                 "text/typescript", "video/mp2t", "application/javascript", None]
        for content_type in types:
            headers = {} if content_type is None else {"Content-Type": content_type}
            with self.subTest(content_type), Registry(
                    {"/ui/page.tsx": (200, headers, source)}) as registry:
                self.add("page", registry.url)
                self.assertEqual(self.component("page"), source)

    def test_host_answering_every_path_with_its_page(self):
        # add form asks for form and the two components it imports: all embedded copies.
        with Registry({}, default=(200, {"Content-Type": "text/html; charset=utf-8"},
                                   PAGE)) as registry:
            result = self.add("form", registry.url)
        self.assertEqual(registry.requests, ["/ui/form.tsx", "/ui/button.tsx", "/ui/input.tsx"])
        for name in ("form", "button", "input"):
            self.assertEqual(self.component(name), template("ui/%s.tsx" % name))
        # One line for each file, none echoing the page.
        self.assertEqual(result.stdout.decode().count(
            "⚠ %s could not be used (The registry answered with an HTML page): the built-in "
            "copy of " % registry.url), 3)
        self.assertNotIn(b"<html", result.stdout.lower())


class NonComponentAnswers(RegistryTestCase):
    """A 2xx answer that is empty, or an API's JSON, holds no component: the embedded copy
    serves a new file, or the name fails with the cause, and a file --overwrite was to
    replace stays."""

    EMPTY = "The registry answered with an empty body"
    JSON = "The registry answered with a JSON body"
    ANSWERS = [
        ("empty", {}, b"", EMPTY),
        ("white space only", {"Content-Type": "text/plain"}, b" \r\n\t\n", EMPTY),
        ("byte-order mark only", {}, b"\xef\xbb\xbf\n", EMPTY),
        ("JSON error", {"Content-Type": "application/json"}, b'{"error": "not found"}', JSON),
        ("JSON with parameters, any case", {"Content-Type": "Application/JSON; charset=utf-8"},
         b"export const Looks = 'like source';\n", JSON),
        ("problem+json", {"Content-Type": "application/problem+json"},
         b'{"title": "Not Found", "status": 404}', JSON),
    ]

    def test_embedded_copy_serves_a_new_file_and_overwrite_keeps_an_old_one(self):
        mine = b"export const MyCard = () => null; // edited by hand\r\n"
        target = self.path("components", "quarn", "card.tsx")
        for label, headers, body, problem in self.ANSWERS:
            with self.subTest(label), Registry({"/ui/card.tsx": (200, headers, body)}) as registry:
                result = self.add("card", registry.url)
                self.assert_embedded_copy_named("card", result, registry.url, re.escape(problem))
                # The file may be the registry's own card: never swapped for another.
                with open(target, "wb") as f:
                    f.write(mine)
                result = self.quarn("add", "card", "--overwrite", env=self.env)
                self.assertEqual(registry.requests, ["/ui/card.tsx"] * 2)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.component("card"), mine)
                self.assertEqual(result.stdout.decode(), "📥 Fetching card...\n⚠ %s could not be "
                                 "used (%s): %s was kept as it is.\n"
                                 % (registry.url, problem, shown("components/quarn/card.tsx")))
                self.assertEqual(result.stderr.decode(), "Error: %s was not replaced. To take the "
                                 "built-in copy instead, delete it and run quarn add card again.\n"
                                 % shown("components/quarn/card.tsx"))

    def test_name_not_embedded_fails_with_the_cause_and_nothing_changes(self):
        mine = b"export const Fancy = 1; // the user's own\n"
        for label, headers, body, problem in self.ANSWERS:
            project = tempfile.mkdtemp(dir=self.dir)
            with self.subTest(label), Registry({}, default=(200, headers, body)) as registry:
                write_config(project, registry_url=registry.url)
                target = os.path.join(project, "components", "quarn", "fancy-table.tsx")
                os.makedirs(os.path.dirname(target))
                with open(target, "wb") as f:
                    f.write(mine)
                result = run_quarn(["add", "fancy-table", "--overwrite"], project, env=self.env)
                self.assertEqual(registry.requests, ["/ui/fancy-table.tsx"])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), "📥 Fetching fancy-table...\n")
                self.assertEqual(result.stderr.decode(), "Error: Component 'fancy-table' could "
                                 "not be fetched: %s could not be used (%s).\n"
                                 % (registry.url, problem))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), mine)
                self.assertEqual(os.listdir(os.path.dirname(target)), ["fancy-table.tsx"])


class RegistryLimits(RegistryTestCase):
    """Registries that stall, are slow or send too much. The stall cases wait out the real
    limits, all at once, so the suite pays for the longest of them only."""

    def run_in_project(self, registry_url):
        """Runs `add card` in a fresh project of its own; returns (seconds, result,
        component bytes)."""
        project = tempfile.mkdtemp(dir=self.dir)
        write_config(project, registry_url=registry_url)
        started = time.monotonic()
        result = run_quarn(["add", "card"], project, env=self.env, timeout=180)
        took = time.monotonic() - started
        with open(os.path.join(project, "components", "quarn", "card.tsx"), "rb") as f:
            return took, result, f.read()

    def test_stalls_fall_back_and_a_slow_but_steady_registry_is_kept(self):
        hanging = HangingServers(self)
        slow_route, slow_body = slow_but_steady(lines=36, interval=1)  # 35 s in all
        routes = {"/never/ui/card.tsx": hanging.never_answers,
                  "/head/ui/card.tsx": hanging.head_then_silence,
                  "/slow/ui/card.tsx": slow_route}
        with Registry(routes) as registry:
            registry.server.handle_error = lambda *args: None
            cases = {"never answers": registry.url + "/never",
                     "head, then silence": registry.url + "/head",
                     "slow but steady": registry.url + "/slow",
                     "connection never set up": url_of(full_backlog_listener(self)[0]),
                     # Silence counts from when the connection is ready: 5 to 7 s to
                     # connect, then 27 s of silence, 32 s or more in all, is kept.
                     "slow to connect, then silent": slow_to_connect_then_silent(
                         self, connect_seconds=5, silent_seconds=27, body=slow_body)}
            with ThreadPoolExecutor(len(cases)) as pool:
                runs = {label: pool.submit(self.run_in_project, url)
                        for label, url in cases.items()}
                outcomes = {label: run.result() for label, run in runs.items()}
        embedded = template("ui/card.tsx")
        for label, (took, result, written) in outcomes.items():
            with self.subTest(label, seconds=round(took, 1)):
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                if label.startswith("slow"):
                    self.assertEqual(written, slow_body)
                    continue
                self.assertEqual(written, embedded)
                # quarn's clock starts after this one: it cannot give up early. Without
                # a connect time-out the silence limit, or the system's minutes, would
                # end the connection that is never set up.
                limit = CONNECT_LIMIT if label == "connection never set up" else STALL_LIMIT
                self.assertGreaterEqual(took, limit)
                self.assertLess(took, limit + LIMIT_MARGIN)

    def test_body_up_to_the_cap_is_written_and_one_byte_more_falls_back(self):
        at_cap = large_body(BODY_CAP)
        over_cap = at_cap + b"\n"
        framings = {"declared length": declared, "chunked": chunked,
                    "ended by close": until_close}
        with Registry() as registry:
            registry.server.handle_error = lambda *args: None  # refused mid-body
            for framing, route in framings.items():
                for body, expected in ((at_cap, at_cap), (over_cap, template("ui/card.tsx"))):
                    with self.subTest(framing, size=len(body)):
                        registry.routes["/ui/card.tsx"] = route(body)
                        result = self.add("card", registry.url)
                        if body is over_cap:
                            self.assertIn("could not be used (HTTP response larger than %d bytes)"
                                          % BODY_CAP, result.stdout.decode())
                        written = self.component("card")
                        self.assertEqual(len(written), len(expected))
                        self.assertTrue(written == expected)

    def test_endless_body_falls_back(self):
        with Registry({"/ui/card.tsx": endless}) as registry:
            registry.server.handle_error = lambda *args: None
            write_config(self.dir, registry_url=registry.url)
            status, peak, _ = run_measured([QUARN, "add", "card"], self.dir, self.env)
        self.assertEqual(status, 0)
        self.assertEqual(self.component("card"), template("ui/card.tsx"))
        # Reported, not judged: the figure belongs to bench/. The bound, about five times
        # the figure of a sanitizer build, only tells a capped body from an unbounded one.
        sys.stderr.write("\n    endless body: peak resident memory %.1f MiB\n" % (peak / MIB))
        self.assertLess(peak, 256 * MIB)


class BrokenTransfers(RegistryTestCase):
    def test_body_that_breaks_off_falls_back(self):
        for label, route in (("Content-Length longer than the body", cut_short_by_length),
                             ("connection reset mid-body", reset_mid_body)):
            with self.subTest(label), Registry({"/ui/card.tsx": route}) as registry:
                registry.server.handle_error = lambda *args: None
                result = self.add("card", registry.url)
                self.assertEqual(registry.requests, ["/ui/card.tsx"])
                self.assert_embedded_copy_named("card", result, registry.url, ".+")

    def test_body_ended_by_orderly_close_is_whole(self):
        with Registry({"/ui/card.tsx": closed_cleanly_mid_stream}) as registry:
            self.add("card", registry.url)
        self.assertEqual(self.component("card"), b"export const Whole = 1;\n")

    def test_untrusted_certificate_is_refused(self):
        if not shutil.which("openssl"):
            raise unavailable("needs the openssl command")
        key = self.path("key.pem")
        cert = self.path("cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                        "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        registry = Registry({"/ui/card.tsx": (200, {}, b"over untrusted TLS")})
        registry.server.socket = context.wrap_socket(registry.server.socket, server_side=True)
        registry.server.handle_error = lambda *args: None
        url = registry.url.replace("http://", "https://")
        with registry:
            result = self.add("card", url)
        self.assertEqual(registry.requests, [])
        self.assert_embedded_copy_named("card", result, url, ".+")


if __name__ == "__main__":
    unittest.main()
