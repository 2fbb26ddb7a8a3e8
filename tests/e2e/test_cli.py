"""The quarn command line through the real binary: help and usage errors, their streams and
exit statuses, and that none of them touches the working directory."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env,  # noqa: E402
                           free_port, run_quarn, template, write_config,
                           write_stand_in_npm)

ABOUT = "High-performance Quarn aesthetic component injector"
INIT_ABOUT = "Initialize Quarn in your project"
ADD_ABOUT = "Add a component to your project"
COMPONENT_HELP = "Name of the component (e.g., button, card)"
OVERWRITE_HELP = "Overwrite existing files"

# Help requests: arguments and a text the help of that level must show.
HELP_REQUESTS = [
    (["-h"], ABOUT),
    (["--help"], ABOUT),
    (["help"], ABOUT),
    (["init", "-h"], INIT_ABOUT),
    (["init", "--help"], INIT_ABOUT),
    (["help", "init"], INIT_ABOUT),
    (["add", "-h"], COMPONENT_HELP),
    (["add", "--help"], COMPONENT_HELP),
    (["add", "button", "--help"], COMPONENT_HELP),
    (["help", "add"], COMPONENT_HELP),
]

# Usage errors: arguments and a word the parser's message must mention.
USAGE_ERRORS = [
    (["ad", "button"], "ad"),
    (["initialize"], "initialize"),
    (["-V"], "-V"),
    (["--version"], "--version"),
    (["add", "-x", "button"], "-x"),
    (["add"], "COMPONENT"),
    (["add", "-o"], "COMPONENT"),
    (["add", "button", "card"], "card"),
    (["init", "now"], "now"),
    (["add", "button", "-o", "-o"], "overwrite"),
    (["add", "-o", "--overwrite", "button"], "overwrite"),
    (["add", "--overwrite=true", "button"], "overwrite"),
    (["add", b"\xff\xfe"], "UTF-8"),
    (["help", "ad"], "ad"),
]


def subcommand_line(help_text, name):
    """The help line whose first word is `name`, or None."""
    for line in help_text.splitlines():
        words = line.split()
        if words and words[0] == name:
            return line
    return None


class CommandLineTest(unittest.TestCase):

    def run_in_empty_dir(self, args):
        """Runs quarn in a fresh empty directory and checks it is still empty afterwards."""
        directory = tempfile.mkdtemp(prefix="quarn-cli-")
        self.addCleanup(shutil.rmtree, directory, True)
        result = run_quarn(args, directory)
        self.assertEqual(os.listdir(directory), [], "the working directory was touched")
        return result

    def help_of(self, *args):
        result = self.run_in_empty_dir(list(args))
        self.assertEqual(result.returncode, 0)
        return result.stdout.decode()

    def test_no_arguments_prints_top_level_help_on_stderr_with_status_2(self):
        result = self.run_in_empty_dir([])
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertIn(ABOUT, result.stderr.decode())
        self.assertNotIn("Error: ", result.stderr.decode())
        self.assertEqual(result.stderr.decode(), self.help_of("--help"))

    def test_help_requests_print_on_stdout_with_status_0(self):
        for args, expected in HELP_REQUESTS:
            with self.subTest(args=args):
                result = self.run_in_empty_dir(args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertIn(expected, result.stdout.decode())

    def test_each_level_has_one_help_text(self):
        top = self.help_of("--help")
        self.assertEqual(self.help_of("-h"), top)
        self.assertEqual(self.help_of("help"), top)
        add = self.help_of("add", "--help")
        self.assertEqual(self.help_of("add", "-h"), add)
        self.assertEqual(self.help_of("help", "add"), add)
        init = self.help_of("init", "--help")
        self.assertEqual(self.help_of("help", "init"), init)
        self.assertEqual(len({top, add, init}), 3)

    def test_usage_errors_print_on_stderr_with_status_2(self):
        for args, mentioned in USAGE_ERRORS:
            with self.subTest(args=args):
                result = self.run_in_empty_dir(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                err = result.stderr.decode(errors="replace")
                self.assertIn(mentioned, err)
                self.assertFalse(err.startswith("Error: "), "usage errors are not error reports")

    def test_top_level_help_lists_init_add_help_in_order(self):
        top = self.help_of("--help")
        lines = [subcommand_line(top, name) for name in ("init", "add", "help")]
        self.assertNotIn(None, lines, top)
        self.assertIn(INIT_ABOUT, lines[0])
        self.assertIn(ADD_ABOUT, lines[1])
        positions = [top.index(line) for line in lines]
        self.assertEqual(positions, sorted(positions))
        self.assertNotIn("--version", top)
        self.assertNotIn("-V", top)

    def test_add_help_shows_component_and_overwrite(self):
        for args in (["add", "--help"], ["help", "add"]):
            with self.subTest(args=args):
                help_text = self.help_of(*args)
                self.assertIn(ADD_ABOUT, help_text)
                component = [line for line in help_text.splitlines() if COMPONENT_HELP in line]
                self.assertEqual(len(component), 1, help_text)
                self.assertIn("COMPONENT", component[0])
                overwrite = [line for line in help_text.splitlines() if OVERWRITE_HELP in line]
                self.assertEqual(len(overwrite), 1, help_text)
                self.assertIn("-o", overwrite[0])
                self.assertIn("--overwrite", overwrite[0])

    def test_usage_line_names_the_program_as_started(self):
        directory = tempfile.mkdtemp(prefix="quarn-cli-")
        self.addCleanup(shutil.rmtree, directory, True)
        renamed = os.path.join(directory, "qn")
        os.symlink(os.path.abspath(QUARN), renamed)
        result = subprocess.run([renamed, "add", "--help"], cwd=directory, env=clean_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0)
        self.assertIn("qn add", result.stdout.decode())


class HttpLibraryLoadingTest(ProjectTestCase):
    """libcurl is loaded on the first registry request only, and a libcurl that cannot be
    loaded is one more reason to fall back to the embedded copy, silently."""

    def setUp(self):
        super().setUp()
        self.tools = self.path("tools")
        os.mkdir(self.tools)
        write_stand_in_npm(self.tools)
        self.project = self.path("project")

    def libraries_searched(self, args, registry_url=None):
        """Runs quarn with `args` in a fresh project (a quarn.json naming `registry_url`
        for add) and returns what the dynamic loader's log of quarn itself says."""
        shutil.rmtree(self.project, ignore_errors=True)
        os.mkdir(self.project)
        if args[:1] == ["add"]:
            write_config(self.project, registry_url=registry_url)
        log = self.path("loader")
        env = clean_env(PATH=self.tools + ":/usr/bin:/bin", LD_DEBUG="libs",
                        LD_DEBUG_OUTPUT=log)
        process = subprocess.Popen([QUARN, *args], cwd=self.project, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.wait(timeout=60)
        # One log per process: quarn's carries its process number.
        with open("%s.%d" % (log, process.pid)) as f:
            return f.read()

    def test_commands_without_a_request_never_load_libcurl(self):
        for args in (["init"], ["--help"], ["help", "add"], [], ["ad", "button"], ["add"],
                     ["add", "button"]):
            with self.subTest(args=args):
                log = self.libraries_searched(args)
                self.assertIn("calling init:", log, "the loader's log is missing")
                self.assertNotIn("libcurl", log)
        # The log does show libcurl once a request is made.
        closed = "http://127.0.0.1:%d" % free_port()
        self.assertIn("libcurl", self.libraries_searched(["add", "card"], closed))

    def test_unloadable_libcurl_falls_back_and_says_why(self):
        unloadable = self.path("lib")
        os.mkdir(unloadable)
        with open(os.path.join(unloadable, "libcurl.so.4"), "wb") as f:
            f.write(b"not a shared library\n" * 64)
        with Registry({"/ui/card.tsx": (200, {}, b"from the registry")}) as registry:
            write_config(self.dir, registry_url=registry.url)
            result = subprocess.run([QUARN, "add", "card"], cwd=self.dir,
                                    env=clean_env(LD_LIBRARY_PATH=unloadable),
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # The registry is the user's own: its built-in stand-in is named, with the cause.
        self.assertRegex(result.stdout.decode(), r"\A📥 Fetching card\.\.\.\n"
                         r"⚠ %s could not be used \(Failed to load libcurl\.so\.4: .+\): "
                         r"the built-in copy of card was written\.\n"
                         r"✔ Added card to components/quarn/card\.tsx\n\Z"
                         % re.escape(registry.url))
        self.assertEqual(registry.requests, [])
        self.assertEqual(self.read("components", "quarn", "card.tsx"), template("ui/card.tsx"))


if __name__ == "__main__":
    unittest.main()
