"""`quarn add` running `npm install` for a component's packages: the announcement, the
arguments npm receives, what it inherits, how its exit status or a failed start is
reported, and Ctrl-C while it runs.

Most cases put a stand-in `npm` shell script first on PATH; one case runs the real npm."""

import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from quarn_testing import (QUARN, ProjectTestCase, clean_env, package_table,  # noqa: E402
                           template, unavailable, write_config)

ANNOUNCE = "📦 Installing dependencies: "
WARNING = "⚠ Failed to install some dependencies. Please install them manually."
NOT_STARTED = "⚠ Could not start npm. Please install the dependencies manually."
MARKER = "npm-stand-in: ran"
# The only outside programs the stand-ins run; the shell comes through its #! line.
STAND_IN_TOOLS = ("yes", "head", "sleep")

# Records its arguments (one per line), working directory, first line of standard input
# and how `yes` ended when its reader went away (141 = killed by SIGPIPE, which is what
# an inherited ignored SIGPIPE would prevent); then prints a marker on each stream and ends
# the way the test asks.
STAND_IN = """#!/bin/sh
rec="$QUARN_TEST_NPM_RECORD"
: > "$rec/args"
for arg in "$@"; do printf '%s\\n' "$arg" >> "$rec/args"; done
pwd -P > "$rec/cwd"
IFS= read -r line || true
printf '%s\\n' "$line" > "$rec/stdin"
(yes; echo $? > "$rec/yes_status") | head -n 1 > /dev/null
echo "npm-stand-in: ran"
echo "npm-stand-in: stderr" >&2
{ending}
"""


class InstallerTestCase(ProjectTestCase):
    def setUp(self):
        super().setUp()
        write_config(self.dir, registry_url=None)
        tools = tempfile.mkdtemp(prefix="quarn-npm-")
        self.addCleanup(shutil.rmtree, tools, True)
        self.bin = os.path.join(tools, "bin")
        self.system_bin = os.path.join(tools, "system-bin")
        self.record = os.path.join(tools, "record")
        for directory in (self.bin, self.system_bin, self.record):
            os.mkdir(directory)
        # PATH holds the stand-in's directory and these links only, so a real npm installed
        # on the machine can never be found.
        for tool in STAND_IN_TOOLS:
            os.symlink(shutil.which(tool), os.path.join(self.system_bin, tool))

    def install_npm(self, ending="exit 0", mode=0o755):
        path = os.path.join(self.bin, "npm")
        with open(path, "w") as f:
            f.write(STAND_IN.format(ending=ending))
        os.chmod(path, mode)

    def env(self, **overrides):
        return clean_env(PATH=self.bin + ":" + self.system_bin, QUARN_TEST_NPM_RECORD=self.record,
                         **overrides)

    def add(self, component, input=b"", **env_overrides):
        """Runs `quarn add component` afresh: no earlier component file, nothing recorded."""
        shutil.rmtree(self.path("components"), ignore_errors=True)
        for name in os.listdir(self.record):
            os.remove(os.path.join(self.record, name))
        return subprocess.run([QUARN, "add", component], cwd=self.dir,
                              env=self.env(**env_overrides), input=input,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def recorded(self, name):
        with open(os.path.join(self.record, name), encoding="utf-8") as f:
            return f.read().splitlines()

    def npm_ran(self):
        return os.path.exists(os.path.join(self.record, "args"))


class StandInNpmTest(InstallerTestCase):
    def test_packages_of_each_component_are_announced_and_passed_as_arguments(self):
        self.install_npm()
        for component, packages in package_table().items():
            with self.subTest(component=component):
                result = self.add(component)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.recorded("args"), ["install", *packages])
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[2:], [ANNOUNCE + ", ".join(packages) + "...", MARKER])
                self.assertEqual(result.stderr, b"npm-stand-in: stderr\n")

    def test_theme_toggle_runs_npm_once_after_the_announcement(self):
        self.install_npm()
        result = self.add("theme-toggle", input=b"typed by the user\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), "".join(line + "\n" for line in [
            "📥 Fetching theme-toggle...",
            "✔ Added theme-toggle to components/quarn/theme-toggle.tsx",
            "📦 Installing dependencies: next-themes, lucide-react...",
            MARKER,
        ]))
        self.assertEqual(self.read("components/quarn/theme-toggle.tsx"),
                         template("ui/theme-toggle.tsx"))
        self.assertEqual(self.recorded("args"), ["install", "next-themes", "lucide-react"])
        # Shared working directory, environment (the record path came through it) and
        # standard input.
        self.assertEqual(self.recorded("cwd"), [os.path.realpath(self.dir)])
        self.assertEqual(self.recorded("stdin"), ["typed by the user"])

    def test_npm_gets_default_signal_dispositions(self):
        # quarn itself ignores SIGPIPE; npm's own pipelines must still die of it.
        self.install_npm()
        result = self.add("button")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded("yes_status"), ["141"])

    def test_unsuccessful_npm_earns_a_warning_and_the_command_to_run(self):
        endings = {
            "exit status 1": "exit 1",
            # 127 from a running npm is its own failure, not a failed start.
            "exit status 127": "exit 127",
            "killed by SIGKILL": "kill -KILL $$\necho survived\nexit 0",
            "killed by SIGTERM": "kill -TERM $$\necho survived\nexit 0",
        }
        for name, ending in endings.items():
            with self.subTest(name):
                self.install_npm(ending)
                result = self.add("theme-provider")
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[2:], [ANNOUNCE + "next-themes...", MARKER, WARNING,
                                             "  npm install next-themes"])
                self.assertEqual(result.stderr, b"npm-stand-in: stderr\n")

    def test_npm_that_cannot_start_fails_the_command(self):
        def missing():
            pass

        def not_executable():
            self.install_npm(mode=0o644)

        def directory():
            os.mkdir(os.path.join(self.bin, "npm"))

        cases = [
            (missing, "No such file or directory (os error 2)"),
            (not_executable, "Permission denied (os error 13)"),
            (directory, "Permission denied (os error 13)"),
        ]
        for prepare, cause in cases:
            with self.subTest(prepare.__name__):
                npm = os.path.join(self.bin, "npm")
                if os.path.isdir(npm):
                    os.rmdir(npm)
                elif os.path.exists(npm):
                    os.remove(npm)
                prepare()
                result = self.add("button")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(),
                                 "Error: Failed to run npm install\n\nCaused by:\n    "
                                 + cause + "\n")
                # What to run once npm can start, before the report.
                self.assertEqual(result.stdout.decode().splitlines()[1:], [
                    "✔ Added button to components/quarn/button.tsx",
                    ANNOUNCE + "@radix-ui/react-slot...",
                    NOT_STARTED,
                    "  npm install @radix-ui/react-slot",
                ])
                self.assertEqual(self.read("components/quarn/button.tsx"),
                                 template("ui/button.tsx"))

    def test_component_without_packages_does_not_run_npm(self):
        self.install_npm()
        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(self.npm_ran())
        self.assertNotIn("📦", result.stdout.decode())
        self.assertEqual(result.stderr, b"")

    def test_colours_of_the_announcement_and_the_warning(self):
        self.install_npm("exit 1")
        result = self.add("theme-toggle", CLICOLOR_FORCE="1")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[2:], [
            "\x1b[94m📦 Installing dependencies:\x1b[0m next-themes, lucide-react...",
            MARKER,
            "\x1b[33m" + WARNING + "\x1b[0m",
            "  npm install next-themes lucide-react",
        ])
        os.remove(os.path.join(self.bin, "npm"))
        result = self.add("theme-toggle", CLICOLOR_FORCE="1")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().splitlines()[3:], [
            "\x1b[33m" + NOT_STARTED + "\x1b[0m", "  npm install next-themes lucide-react"])


# Says it started (and draws a frame of its spinner, as npm does in a terminal), then waits for
# Ctrl-C; `trap` is what it does then (nothing: it dies of the signal, as a program without a
# handler does).
INTERRUPTED_STAND_IN = """#!/bin/sh
{trap}
echo "npm-stand-in: started"
{spinner}
: > "$QUARN_TEST_NPM_RECORD/started"
while :; do sleep 0.05; done
"""
# A manager that traps SIGINT, cleans up until the test has seen what quarn says at the
# interrupt (the file "go"; a minute at most), has a last word and exits.
LAST_WORDS = "npm-stand-in: cleaned up"
SPINNER = "\u2839"
NOTICE = "ℹ Interrupted: waiting for npm to end..."


def trap(ending, spinner=""):
    return ("trap 'i=0; while [ ! -e \"$QUARN_TEST_NPM_RECORD/go\" ] && [ $i -lt 600 ]; do "
            "sleep 0.1; i=$((i+1)); done; echo \"%s\"; %s%s' INT"
            % (LAST_WORDS, "printf \"%s\"; " % spinner if spinner else "", ending))


class InterruptTest(InstallerTestCase):
    """Ctrl-C while the manager runs: the terminal sends SIGINT to the foreground process
    group, quarn and the manager alike. Here quarn runs in a process group (and session) of
    its own, as a shell starts a job, and the test sends SIGINT to that group, or, in a
    terminal of its own, types Ctrl-C."""

    def start(self, trap_line, spinner="", **popen):
        path = os.path.join(self.bin, "npm")
        with open(path, "w", encoding="utf-8") as f:
            f.write(INTERRUPTED_STAND_IN.format(
                trap=trap_line, spinner="printf '%s'" % spinner if spinner else ""))
        os.chmod(path, 0o755)
        shutil.rmtree(self.path("components"), ignore_errors=True)
        for name in os.listdir(self.record):
            os.remove(os.path.join(self.record, name))
        # As a shell with job control starts a job: SIGINT and SIGQUIT at their defaults,
        # whatever the test runner left ignored.
        process = subprocess.Popen(
            [QUARN, "add", "theme-toggle"], cwd=self.dir, stderr=subprocess.PIPE,
            start_new_session=True, **popen)
        self.addCleanup(self.end, process)
        started = os.path.join(self.record, "started")
        deadline = time.monotonic() + 60
        while not os.path.exists(started):
            self.assertIsNone(process.poll(), "quarn ended before npm started")
            self.assertLess(time.monotonic(), deadline, "npm did not start")
            time.sleep(0.02)
        return process

    @staticmethod
    def end(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    @staticmethod
    def read_until(fd, text, output):
        """Reads `fd` into `output` until it holds `text` or the end comes (a minute at
        most)."""
        deadline = time.monotonic() + 60
        while text.encode() not in output and time.monotonic() < deadline:
            if not select.select([fd], [], [], 0.1)[0]:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # a terminal whose last writer has gone
                chunk = b""
            if not chunk:
                break
            output += chunk
        return output

    def let_the_manager_clean_up(self):
        open(os.path.join(self.record, "go"), "w").close()

    def interrupt(self, trap_line):
        process = self.start(
            trap_line, env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL)
                                for s in (signal.SIGINT, signal.SIGQUIT)])
        os.killpg(process.pid, signal.SIGINT)
        # What quarn says at the interrupt comes while the manager still cleans up.
        out = self.read_until(process.stdout.fileno(), NOTICE, bytearray())
        self.let_the_manager_clean_up()
        rest, err = process.communicate(timeout=60)
        return process.returncode, (bytes(out) + rest).decode().splitlines(), err.decode()

    def test_quarn_waits_for_the_manager_then_advises_and_ends_as_interrupted(self):
        cases = [
            # (what the manager does on SIGINT, its last line if any)
            (trap("exit 130"), [LAST_WORDS]),
            (trap("exit 1"), [LAST_WORDS]),
            ("", []),  # no handler: SIGINT ends it
        ]
        for trap_line, last in cases:
            with self.subTest(trap_line or "killed by SIGINT"):
                status, lines, err = self.interrupt(trap_line)
                # quarn says at once what it waits for, and its lines come after the
                # manager's last one: it waited for its end.
                self.assertEqual(lines[2:], [
                    ANNOUNCE + "next-themes, lucide-react...", "npm-stand-in: started", NOTICE,
                    *last, WARNING, "  npm install next-themes lucide-react"])
                self.assertEqual(err, "")
                self.assertEqual(status, 130)
                self.assertEqual(self.read("components/quarn/theme-toggle.tsx"),
                                 template("ui/theme-toggle.tsx"))

    def test_a_manager_that_finishes_all_the_same_ends_the_run_well(self):
        status, lines, err = self.interrupt(trap("exit 0"))
        self.assertEqual(lines[2:], [ANNOUNCE + "next-themes, lucide-react...",
                                     "npm-stand-in: started", NOTICE, LAST_WORDS])
        self.assertEqual((status, err), (0, ""))

    def test_in_a_terminal_what_quarn_says_starts_on_a_line_of_its_own(self):
        # A terminal of its own, as a shell's job has: Ctrl-C typed there reaches quarn and
        # the manager, whose spinner and the echoed ^C leave the cursor within a line.
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)

        def own_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            for s in (signal.SIGINT, signal.SIGQUIT):
                signal.signal(s, signal.SIG_DFL)

        try:
            process = self.start(trap("exit 130", SPINNER), SPINNER, env=self.env(NO_COLOR="1"),
                                 stdin=terminal, stdout=terminal, preexec_fn=own_terminal)
        finally:
            os.close(terminal)
        os.write(controller, b"\x03")
        output = self.read_until(controller, NOTICE, bytearray())
        self.let_the_manager_clean_up()
        output = self.read_until(controller, "  npm install next-themes lucide-react\r\n", output)
        _, err = process.communicate(timeout=60)
        self.assertEqual(bytes(output).decode().replace("\r\n", "\n").split("\n")[2:], [
            ANNOUNCE + "next-themes, lucide-react...", "npm-stand-in: started",
            SPINNER + "^C", NOTICE, LAST_WORDS, SPINNER, WARNING,
            "  npm install next-themes lucide-react", ""])
        self.assertEqual((process.returncode, err), (130, b""))


class RealNpmTest(InstallerTestCase):
    def setUp(self):
        if shutil.which("npm") is None:
            raise unavailable("npm is not installed")
        super().setUp()

    def test_real_npm_offline_with_empty_cache_fails_into_the_warning(self):
        # Offline with an empty cache, npm cannot resolve the package and fails fast without
        # touching the network; its output has to come between the two quarn lines.
        with open(self.path("package.json"), "w") as f:
            f.write('{"name": "quarn-installer-test", "version": "1.0.0", "private": true,\n'
                    ' "dependencies": {"react": "19.2.0"}}\n')
        cache = tempfile.mkdtemp(prefix="quarn-npm-cache-")
        self.addCleanup(shutil.rmtree, cache, True)
        env = clean_env(npm_config_offline="true", npm_config_cache=cache,
                        npm_config_audit="false", npm_config_fund="false",
                        npm_config_update_notifier="false")
        result = subprocess.run([QUARN, "add", "button"], cwd=self.dir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120)
        output = result.stdout.decode()
        self.assertEqual(result.returncode, 0, output)
        announce = ANNOUNCE + "@radix-ui/react-slot...\n"
        self.assertIn(announce, output)
        ending = WARNING + "\n  npm install @radix-ui/react-slot\n"
        self.assertTrue(output.endswith(ending), output)
        npm_output = output[output.index(announce) + len(announce):-len(ending)]
        self.assertIn("ENOTCACHED", npm_output)
        self.assertEqual(self.read("components/quarn/button.tsx"), template("ui/button.tsx"))
        self.assertFalse(os.path.exists(self.path("node_modules", "@radix-ui", "react-slot")))


if __name__ == "__main__":
    unittest.main()
