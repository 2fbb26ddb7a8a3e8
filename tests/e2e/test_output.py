"""Status-line styling through pipes and a real pseudo-terminal, and commands whose
standard output is closed."""

import os
import pty
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import ProjectTestCase, QUARN, clean_env, shown, template, write_config  # noqa

ESC = "\x1b["
COLOURED_INIT = (
    ESC + "96m🚀 Initializing Quarn..." + ESC + "0m\n" +
    ESC + "32m✔ Created" + ESC + "0m quarn.json\n" +
    ESC + "32m✔ Created" + ESC + "0m lib/utils.ts\n" +
    ESC + "32m✔ Created" + ESC + "0m app/globals.css (Quarn Design Tokens)\n" +
    "\n" + ESC + "92m✨ Quarn initialized successfully!" + ESC + "0m\n")


def run_on_terminal(args, cwd, env):
    """Runs quarn with standard output on a pseudo-terminal; returns (status, output)."""
    master, slave = pty.openpty()
    process = subprocess.Popen([QUARN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    output = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO once the terminal's last writer is gone
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    process.stderr.read()
    process.stderr.close()
    # The terminal turns "\n" into "\r\n".
    return process.wait(timeout=60), output.replace(b"\r\n", b"\n").decode()


class ColourTest(ProjectTestCase):

    def test_colour_switch(self):
        cases = [
            # (environment, on a terminal, coloured)
            ({}, False, False),
            ({}, True, True),
            ({"CLICOLOR_FORCE": "1"}, False, True),
            ({"NO_COLOR": ""}, True, False),
            ({"CLICOLOR_FORCE": "1", "NO_COLOR": "1"}, False, True),
            ({"CLICOLOR_FORCE": "0"}, True, True),
            ({"CLICOLOR": "0"}, True, False),
            ({"CLICOLOR": "1"}, False, False),
        ]
        for variables, terminal, coloured in cases:
            with self.subTest(variables=variables, terminal=terminal):
                self.setUp()
                env = clean_env(**variables)
                if terminal:
                    status, output = run_on_terminal(["init"], self.dir, env)
                else:
                    result = self.quarn("init", env=env)
                    status, output = result.returncode, result.stdout.decode()
                self.assertEqual(status, 0)
                expected = COLOURED_INIT if coloured else COLOURED_INIT.replace(
                    ESC + "0m", "").replace(ESC + "96m", "").replace(ESC + "32m", "").replace(
                    ESC + "92m", "")
                self.assertEqual(output, expected)

    def test_add_lines_with_colour(self):
        write_config(self.dir, registry_url=None)
        result = self.quarn("add", "card", env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(),
                         ESC + "96m📥 Fetching" + ESC + "0m " + ESC + "1mcard" + ESC + "0m...\n" +
                         ESC + "32m✔ Added" + ESC + "0m " + ESC + "1mcard" + ESC + "0m " +
                         ESC + "2mto " + shown("components/quarn/card.tsx") + ESC + "0m\n")
        result = self.quarn("add", "card", env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.stdout.decode().splitlines()[1],
                         ESC + "31m✖ Error:" + ESC + "0m " + shown("components/quarn/card.tsx") +
                         " already exists. Use --overwrite to replace it.")

    def test_control_characters_of_a_name_are_shown_escaped(self):
        # An escape sequence in a name would steer the terminal, or end the name's bold.
        write_config(self.dir, registry_url=None)
        name = "a" + ESC + "0mb\x7f"
        result = self.quarn("add", name, env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(),
                         ESC + "96m📥 Fetching" + ESC + "0m " + ESC + "1ma\\x1B[0mb\\x7F" + ESC +
                         "0m...\n")
        # The error report is never coloured.
        self.assertEqual(result.stderr.decode(), "Error: Component 'a\\x1B[0mb\\x7F' not found "
                         "in registry or local cache.\n")


class ClosedOutputTest(ProjectTestCase):
    """Status lines are informational: a closed standard output must not stop the work."""

    def run_with_closed_stdout(self, args, how):
        if how == "broken pipe":
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                return subprocess.run([QUARN, *args], cwd=self.dir, env=clean_env(),
                                      stdin=subprocess.DEVNULL, stdout=write_end,
                                      stderr=subprocess.PIPE, timeout=60)
            finally:
                os.close(write_end)
        # No standard output at all.
        return subprocess.run(["/bin/sh", "-c", 'exec "$0" "$@" >&-', QUARN, *args],
                              cwd=self.dir, env=clean_env(), stdin=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=60)

    def test_commands_complete_with_stdout_closed(self):
        for how in ("broken pipe", "closed descriptor"):
            with self.subTest(how):
                self.setUp()
                result = self.run_with_closed_stdout(["init"], how)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
                self.assertEqual(self.read("app", "globals.css"), template("base/globals.css"))
                write_config(self.dir, registry_url=None)
                result = self.run_with_closed_stdout(["add", "card"], how)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("components", "quarn", "card.tsx"),
                                 template("ui/card.tsx"))
                # The usual failure status and report still come.
                result = self.run_with_closed_stdout(["add", "nosuch"], how)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"not found in registry", result.stderr)


if __name__ == "__main__":
    unittest.main()
