"""scripts/wine-run.sh, which runs every Windows test program under wine: a failure of
wine's own, or a program that ends badly without a word, comes with wine's exit status and
what wine wrote; a program's own output and status pass through untouched; a killed
launcher leaves no program running. Needs QUARN_RUNNER (the launcher and its prefix)."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))

import wine_relay  # noqa: E402
from other_user_testing import NOBODY  # noqa: E402
from quarn_testing import RUNNER, unavailable  # noqa: E402

WINEDEBUG = "err+all,fixme-all"


class SplitterTest(unittest.TestCase):
    def test_wine_lines_are_held_back_and_the_programs_pass_whole(self):
        tid_line = b"0024:err:module:import_dll Library X.dll not found\n"
        early_line = b"err:virtual:virtual_alloc_first_teb wine: failed to map: c0000018\n"
        cases = [
            # (chunks as read, wine's lines held back, what passes, wine's messages)
            ([b"Error: err:x: is the program's\n"], [], b"Error: err:x: is the program's\n", 0),
            ([tid_line, early_line], [tid_line, early_line], b"", 0),
            ([b"0020:0024:fixme:ntdll:f x\n"], [b"0020:0024:fixme:ntdll:f x\n"], b"", 0),
            ([b'wine: failed to open "a.exe": c0000135\n', b"wine client error:0: read\n"],
             [b'wine: failed to open "a.exe": c0000135\n', b"wine client error:0: read\n"],
             b"", 2),
            # Reads cut lines anywhere; the last part has no line end.
            ([b"hel", b"lo\n0024:err:x:y z\nta", b"il"], [b"0024:err:x:y z\n"], b"hello\ntail", 0),
        ]
        for chunks, held, passed, messages in cases:
            with self.subTest(chunks=chunks):
                written = []
                splitter = wine_relay.StderrSplitter(written.append, hold=True)
                for chunk in chunks:
                    splitter.feed(chunk)
                splitter.flush()
                self.assertEqual(splitter.wine_lines, held)
                self.assertEqual(b"".join(written), passed)
                self.assertEqual(splitter.program_wrote, bool(passed))
                self.assertEqual(splitter.wine_messages, messages)

    def test_a_caller_that_sets_winedebug_gets_everything(self):
        written = []
        splitter = wine_relay.StderrSplitter(written.append, hold=False)
        splitter.feed(b"0024:trace:file:f x\nwine: note\nmine\n")
        splitter.flush()
        self.assertEqual(b"".join(written), b"0024:trace:file:f x\nwine: note\nmine\n")
        self.assertEqual(splitter.wine_lines, [])


class LauncherTestCase(unittest.TestCase):
    def setUp(self):
        if len(RUNNER) != 2 or not RUNNER[0].endswith("wine-run.sh"):
            raise unavailable("QUARN_RUNNER must be the wine launcher and its prefix")
        self.dir = tempfile.mkdtemp(prefix="quarn-launcher-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def launch(self, *args, prefix=None):
        env = {k: v for k, v in os.environ.items() if k != "WINEDEBUG"}
        return subprocess.run([RUNNER[0], prefix or RUNNER[1], *args], cwd=self.dir, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


class ReportTest(LauncherTestCase):
    def test_wine_says_why_when_the_program_fails_without_a_word(self):
        missing = os.path.join(self.dir, "missing.exe")
        silent = ("wine-run.sh: wine ended with status {} and {} wrote nothing.\n"
                  "wine-run.sh: wine wrote nothing of its own either (WINEDEBUG=%s).\n"
                  % WINEDEBUG)
        cases = [
            # (arguments, status, standard output, standard error: bytes or a pattern)
            ([missing], None, b"",
             re.compile(r"wine-run\.sh: wine ended with status (\d+) and missing\.exe wrote "
                        r"nothing\.\nwine-run\.sh: what wine wrote \(WINEDEBUG=%s\):\n"
                        r"    wine: failed to open .*missing\.exe.*\n$" % re.escape(WINEDEBUG))),
            (["cmd.exe", "/c", "exit 3"], 3, b"", silent.format(3, "cmd.exe").encode()),
            # A program's own word, or output alone, is enough: no report.
            (["cmd.exe", "/c", "echo why>&2& exit 4"], 4, b"", b"why\r\n"),
            (["cmd.exe", "/c", "echo out& exit 5"], 5, b"out\r\n", b""),
            # A line that ends without a line end still passes, and a good run has no report.
            (["cmd.exe", "/c", "echo out& <nul set /p=part>&2"], 0, b"out\r\n", b"part"),
        ]
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                result = self.launch(*args)
                self.assertEqual(result.stdout, stdout)
                if isinstance(stderr, bytes):
                    self.assertEqual(result.stderr, stderr)
                    self.assertEqual(result.returncode, status)
                else:
                    match = stderr.fullmatch(result.stderr.decode())
                    self.assertIsNotNone(match, result.stderr)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertEqual(int(match.group(1)), result.returncode)

    def test_a_broken_prefix_shows_what_the_wineserver_said(self):
        if os.geteuid() != 0:
            self.skipTest("making a prefix that another user owns needs root")
        prefix = os.path.join(self.dir, "prefix")
        os.mkdir(prefix)
        os.chown(prefix, NOBODY, NOBODY)
        result = self.launch("cmd.exe", "/c", "exit 0", prefix=prefix)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode().splitlines(), [
            "wine-run.sh: starting wine for %s failed with status 1; its log:" % prefix,
            "    wineserver: %s is not owned by you" % prefix])


class RunningProgramTest(LauncherTestCase):
    def test_the_program_starts_through_the_preloader_and_dies_with_the_launcher(self):
        launcher = subprocess.Popen([*RUNNER, "cmd.exe", "/c", "pause"], cwd=self.dir,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
        for stream in (launcher.stdin, launcher.stdout, launcher.stderr):
            self.addCleanup(stream.close)
        # cmd.exe asks for a key once it runs, long after wine has set the process up.
        self.assertEqual(os.read(launcher.stdout.fileno(), 100), b"Press any key to continue... ")
        program = self.child_of(launcher.pid)
        # The loader that wine runs the program with reserved Windows' address ranges first.
        self.assertRegex(os.readlink("/proc/%d/exe" % program), r"/wine(64)?-preloader")
        launcher.kill()  # stdin stays open: pause would end at its end
        self.assertEqual(launcher.wait(timeout=60), -signal.SIGKILL)
        deadline = time.monotonic() + 30
        while os.path.exists("/proc/%d" % program) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertFalse(os.path.exists("/proc/%d" % program))

    def child_of(self, pid):
        """The one child of the relay that the launcher became: the wine process."""
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            self.assertIn(b"wine_relay.py", f.read())
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = f.read().split()
        self.assertEqual(len(children), 1)
        return int(children[0])


if __name__ == "__main__":
    unittest.main()
