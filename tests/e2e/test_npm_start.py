"""How `quarn add` starts npm: the signal state npm starts with, whatever quarn inherited,
and how npm is found on the search path. A stand-in `npm` shell script plays npm."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from quarn_testing import (QUARN, ProjectTestCase, clean_env, template,  # noqa: E402
                           write_config, write_stand_in_npm)

RAN = "npm-stand-in: ran"
WARNING = "⚠ Failed to install some dependencies. Please install them manually."

# Copies the signal lines of its own /proc status (blocked and ignored signals, as hex
# masks) into the file the test names, with the shell's built-ins only.
SIGNAL_RECORDER = """
while IFS= read -r line; do
  case $line in SigBlk:*|SigIgn:*) printf '%s\\n' "$line" ;; esac
done < /proc/$$/status > "$QUARN_TEST_RECORD"
"""

# Runs the rest of its command line with SIGTERM blocked and SIGINT ignored, as a parent
# that hands on its own signal state would start quarn. Python itself ignores SIGPIPE and
# SIGXFSZ, and those stay ignored through the exec too.
WITH_SIGNALS_HELD = ("import os, signal, sys; "
                     "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM}); "
                     "signal.signal(signal.SIGINT, signal.SIG_IGN); "
                     "os.execv(sys.argv[1], sys.argv[1:])")


def signal_lines(mask_blocked, mask_ignored):
    return ["SigBlk:\t%016x" % mask_blocked, "SigIgn:\t%016x" % mask_ignored]


def bit(signal_number):
    return 1 << (signal_number - 1)


class NpmStartTestCase(ProjectTestCase):
    def setUp(self):
        super().setUp()
        write_config(self.dir, registry_url=None)
        self.tools = tempfile.mkdtemp(prefix="quarn-npm-start-")
        self.addCleanup(shutil.rmtree, self.tools, True)
        self.record = os.path.join(self.tools, "record")

    def bin_dir(self, name):
        path = os.path.join(self.tools, name)
        os.makedirs(path, exist_ok=True)
        return path

    def add_button(self, path, prefix=()):
        return subprocess.run([*prefix, QUARN, "add", "button"], cwd=self.dir,
                              env=clean_env(PATH=path, QUARN_TEST_RECORD=self.record),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)


# Linux shows a process's signal state in /proc; other systems have no such file.
@unittest.skipUnless(sys.platform.startswith("linux"), "reads the signal state from /proc")
class SignalStateTest(NpmStartTestCase):
    def test_npm_starts_with_no_signal_blocked_or_ignored(self):
        bin_dir = self.bin_dir("bin")
        write_stand_in_npm(bin_dir, SIGNAL_RECORDER)
        launch = [sys.executable, "-c", WITH_SIGNALS_HELD]

        # What the launcher hands on, read by the same recorder: the case is only as good
        # as this state is unusual.
        shell = os.path.join(self.tools, "recorder.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\n" + SIGNAL_RECORDER)
        os.chmod(shell, 0o755)
        subprocess.run([*launch, shell], env=clean_env(QUARN_TEST_RECORD=self.record),
                       check=True, timeout=60)
        with open(self.record) as f:
            inherited = f.read().splitlines()
        held_ignored = bit(2) | bit(13) | bit(25)  # SIGINT, SIGPIPE, SIGXFSZ
        self.assertEqual(inherited, signal_lines(bit(15), held_ignored))  # SIGTERM blocked

        os.remove(self.record)
        result = self.add_button(bin_dir, prefix=launch)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(WARNING, result.stdout.decode())
        with open(self.record) as f:
            self.assertEqual(f.read().splitlines(), signal_lines(0, 0))


class SearchPathTest(NpmStartTestCase):
    """npm is looked up on PATH as exec does it: candidates that cannot be executed are
    passed over, and only when none runs does the start fail: "Permission denied" when
    one was found but could not be executed, else "No such file or directory". An npm
    that runs and exits with 127 (a shell's status for a failed exec) has failed on its
    own: a warning, as for any other status."""

    def test_search_path_cases(self):
        def runs(directory):
            write_stand_in_npm(directory, 'echo "%s"\n' % RAN)

        def not_executable(directory):
            runs(directory)
            os.chmod(os.path.join(directory, "npm"), 0o644)

        def a_directory(directory):
            os.mkdir(os.path.join(directory, "npm"))

        def failing_with_127(directory):
            write_stand_in_npm(directory, 'echo "%s"\nexit 127\n' % RAN)

        missing = "missing"
        permission = "Error: Failed to run npm install\n\nCaused by:\n    " \
                     "Permission denied (os error 13)\n"
        not_found = "Error: Failed to run npm install\n\nCaused by:\n    " \
                    "No such file or directory (os error 2)\n"
        cases = [
            # (what each PATH entry holds, in order; the outcome: stdout tail or stderr)
            ([runs], ("ran", "")),
            ([not_executable, runs], ("ran", "")),
            ([a_directory, runs], ("ran", "")),
            ([missing, not_executable, missing, runs], ("ran", "")),
            ([failing_with_127], ("warning", "")),
            ([not_executable, failing_with_127], ("warning", "")),
            ([missing], ("failed", not_found)),
            ([not_executable], ("failed", permission)),
            ([a_directory], ("failed", permission)),
            ([not_executable, missing], ("failed", permission)),
            ([missing, a_directory, missing], ("failed", permission)),
        ]
        for number, (entries, (outcome, stderr)) in enumerate(cases):
            names = [e if e == missing else e.__name__ for e in entries]
            with self.subTest(" : ".join(names)):
                path = []
                for index, entry in enumerate(entries):
                    directory = os.path.join(self.tools, "case%d" % number, str(index))
                    path.append(directory)
                    if entry != missing:
                        os.makedirs(directory)
                        entry(directory)
                shutil.rmtree(self.path("components"), ignore_errors=True)
                result = self.add_button(":".join(path))
                self.assertEqual(result.stderr.decode(), stderr)
                lines = result.stdout.decode().splitlines()
                tail = {"failed": ["📦 Installing dependencies: @radix-ui/react-slot...",
                                   "⚠ Could not start npm. Please install the dependencies "
                                   "manually.", "  npm install @radix-ui/react-slot"],
                        "warning": [WARNING, "  npm install @radix-ui/react-slot"]}.get(
                            outcome, [RAN])
                self.assertEqual(lines[-len(tail):], tail)
                self.assertEqual(result.returncode, 1 if outcome == "failed" else 0)
                self.assertEqual(self.read("components", "quarn", "button.tsx"),
                                 template("ui/button.tsx"))


if __name__ == "__main__":
    unittest.main()
