"""quarn.exe under wine: the cases of the end-to-end suites that mean the same on Windows,
chosen by name below, and the Windows side of the child process, paths, colour and
concurrent writes. Needs QUARN_BIN (quarn.exe) and QUARN_RUNNER (the wine launcher).

What wine cannot show is left out on purpose and named in CONTRIBUTING.md ("Windows"): a real
console and its code page, arguments that are not UTF-8, POSIX file modes and links."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from quarn_testing import (QUARN_COMMAND, RUNNER, ProjectTestCase, clean_env,  # noqa: E402
                           components, package_table, template, unavailable, write_config)

# The cases of the Linux suites that hold on Windows unchanged. Left out: POSIX file modes,
# symbolic links, Linux's error texts (the Windows texts are checked below), read-only
# directories (root under wine may write anyway), libcurl loading, a pseudo-terminal (wine
# gives the program no console for it), arguments that are not UTF-8 (a Windows command
# line is UTF-16), closed descriptors, the POSIX stand-in npm (a .cmd one is below), and a
# component name with a control character (no file name on Windows: refused, see below).
SHARED_CASES = [
    "test_cli.CommandLineTest.test_no_arguments_prints_top_level_help_on_stderr_with_status_2",
    "test_cli.CommandLineTest.test_help_requests_print_on_stdout_with_status_0",
    "test_cli.CommandLineTest.test_each_level_has_one_help_text",
    "test_cli.CommandLineTest.test_top_level_help_lists_init_add_help_in_order",
    "test_init.InitTest.test_second_run_changes_nothing",
    "test_init.InitTest.test_a_helper_module_that_is_not_quarns_is_kept",
    "test_init.InitTest.test_existing_sheet_is_kept_and_a_notice_says_when_it_lacks_the_tokens",
    "test_init.InitTest.test_sheet_notice_is_one_yellow_line",
    "test_init.InitTest.test_configured_helper_paths",
    "test_init.InitTest.test_unreadable_config_is_kept_and_defaults_are_used",
    "test_init.InitTest.test_src_layout_puts_everything_under_src",
    "test_init.InitTest.test_layout_decides_the_sheet_and_an_existing_config_the_helper",
    "test_add.AddTest.test_unknown_component_fails_without_creating_anything",
    "test_add.AddTest.test_components_dir_forms",
    "test_add.AddTest.test_names_that_are_no_single_file_name_are_refused_before_anything",
    "test_add.AddTest.test_no_config_uses_defaults_and_creates_none",
    "test_add.AddTest.test_components_import_the_helper_from_where_quarn_json_puts_it",
    "test_parent_config.ParentConfigTest.test_each_command_names_the_nearest_folder_above_with_one",
    "test_parent_config.ParentConfigTest"
    ".test_init_below_a_project_without_quarn_json_names_the_project_first",
    "test_parent_config.ParentConfigTest.test_project_notice_is_one_yellow_line_and_init_only",
    "test_output.ColourTest.test_add_lines_with_colour",
    "test_own_registry.OwnComponentsTest."
    "test_the_packages_an_own_component_imports_are_named_not_installed",
    "test_own_registry.OwnComponentsTest.test_path_aliases_and_a_missing_package_json",
    "test_own_registry.FailingRegistryTest"
    ".test_a_name_without_a_built_in_copy_fails_with_the_cause",
    "test_own_registry.SiblingComponentsTest.test_at_most_32_components_a_run",
    "test_own_registry.SiblingComponentsTest"
    ".test_adding_again_completes_what_a_failed_run_left_out",
]

ESC = b"\x1b["
WARNING = "⚠ Failed to install some dependencies. Please install them manually."


def windows_path(path):
    """The name wine gives a Linux path: drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


class WindowsProjectTestCase(ProjectTestCase):
    def setUp(self):
        if not RUNNER or not QUARN_COMMAND[-1].endswith(".exe"):
            raise unavailable("QUARN_BIN must be quarn.exe and QUARN_RUNNER its launcher")
        super().setUp()
        self.bin = tempfile.mkdtemp(prefix="quarn-npm-")
        self.addCleanup(shutil.rmtree, self.bin, True)

    def env(self, **overrides):
        # WINEPATH leads the program's PATH; nothing else on it has an npm.
        return clean_env(WINEPATH=windows_path(self.bin), **overrides)

    def install_npm(self, status):
        """A stand-in npm.cmd that records its command line and ends with `status`."""
        with open(os.path.join(self.bin, "npm.cmd"), "w", newline="") as f:
            f.write('@echo off\r\n>>"%~dp0calls.txt" echo %*\r\nexit /b {}\r\n'.format(status))

    def npm_calls(self):
        calls = os.path.join(self.bin, "calls.txt")
        if not os.path.exists(calls):
            return []
        with open(calls, encoding="ascii") as f:
            return [line.rstrip() for line in f.read().splitlines()]

    def run_in(self, cwd, *args, **env):
        return subprocess.run([*QUARN_COMMAND, *args], cwd=cwd, env=self.env(**env),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)

    def add(self, *args, **env):
        return self.run_in(self.dir, "add", *args, **env)


class InitAndAddTest(WindowsProjectTestCase):
    def test_init_writes_the_project_files_and_its_lines(self):
        result = self.run_in(self.dir, "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode(), (
            "🚀 Initializing Quarn...\n✔ Created quarn.json\n✔ Created lib\\utils.ts\n"
            "✔ Created app\\globals.css (Quarn Design Tokens)\n\n"
            "✨ Quarn initialized successfully!\n"))
        self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
        self.assertEqual(self.read("app", "globals.css"), template("base/globals.css"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["app", "lib", "quarn.json"])

    def test_every_component_runs_the_stand_in_npm_cmd_with_its_packages(self):
        write_config(self.dir, registry_url=None)
        self.install_npm(0)
        table = package_table()
        for name in components():
            with self.subTest(name):
                result = self.add(name, "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("components", "quarn", name + ".tsx"),
                                 template("ui/" + name + ".tsx"))
                self.assertNotIn(WARNING, result.stdout.decode())
        expected = [" ".join(["install", *table[name]]) for name in components() if name in table]
        self.assertEqual(self.npm_calls(), expected)

    def test_failing_npm_earns_the_warning_and_a_missing_one_the_os_error(self):
        write_config(self.dir, registry_url=None)
        self.install_npm(1)
        result = self.add("theme-toggle")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[-3:], [
            "📦 Installing dependencies: next-themes, lucide-react...", WARNING,
            "  npm install next-themes lucide-react"])
        self.assertEqual(self.npm_calls(), ["install next-themes lucide-react"])

        os.remove(os.path.join(self.bin, "npm.cmd"))
        result = self.add("button", "--overwrite")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().splitlines()[-3:], [
            "📦 Installing dependencies: @radix-ui/react-slot...",
            "⚠ Could not start npm. Please install the dependencies manually.",
            "  npm install @radix-ui/react-slot"])
        report = result.stderr.decode()
        self.assertTrue(report.startswith("Error: Failed to run npm install\n\nCaused by:\n    "),
                        report)
        self.assertTrue(report.endswith(" (os error 2)\n"), report)
        self.assertTrue(os.path.exists(self.path("components", "quarn", "button.tsx")))

    def test_existing_target_is_kept_without_overwrite(self):
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        with open(self.path("components", "quarn", "card.tsx"), "wb") as f:
            f.write(b"mine\n")
        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[-1],
                         "✖ Error: components\\quarn\\card.tsx already exists. "
                         "Use --overwrite to replace it.")
        self.assertEqual(self.read("components", "quarn", "card.tsx"), b"mine\n")
        self.assertEqual(self.add("card", "-o").returncode, 0)
        self.assertEqual(self.read("components", "quarn", "card.tsx"), template("ui/card.tsx"))

    def test_write_failure_reports_the_windows_error(self):
        write_config(self.dir, components_dir="blocked", registry_url=None)
        with open(self.path("blocked"), "wb") as f:
            f.write(b"a file where the directory should be\n")
        result = self.add("card")
        self.assertEqual(result.returncode, 1)
        report = result.stderr.decode()
        self.assertTrue(report.startswith("Error: "), report)
        self.assertRegex(report, r" \(os error \d+\)\n$")
        self.assertNotIn("File exists", report)  # the Windows text, not the Linux one


class ComponentNamesTest(WindowsProjectTestCase):
    def test_names_windows_would_open_as_a_device_or_change_are_refused(self):
        write_config(self.dir, registry_url=None)
        device = "Windows reserves it for a device"
        trailing = "it ends with a dot or a space, which Windows drops"
        cases = [("con", device), ("NUL", device), ("Aux", device), ("prn.card", device),
                 ("com1", device), ("LPT9", device), ("com\u00b9", device),
                 ("card.", trailing), ("card ", trailing), ("what?", "it contains '?'"),
                 ("a*b", "it contains '*'"), ("a|b", "it contains '|'")]
        for name, problem in cases:
            with self.subTest(name=name):
                result = self.add(name, "--overwrite")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(), "Error: Invalid component name "
                                 "'%s': %s.\n" % (name, problem))
        # A control character is shown escaped, not sent to the terminal.
        result = self.add("a\x1b[0mb", CLICOLOR_FORCE="1")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(), "Error: Invalid component name 'a\\x1B[0mb': "
                         "it contains a control character.\n")
        self.assertEqual(os.listdir(self.dir), ["quarn.json"])
        # Names that only look like one are files like any other.
        for name in ("console", "com10", "card.nul"):
            with self.subTest(name=name):
                result = self.add(name)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), "Error: Component '%s' not found in "
                                 "registry or local cache.\n" % name)


class PathsTest(WindowsProjectTestCase):
    def test_a_project_under_a_non_ascii_directory(self):
        project = self.path("Zoë", "项目 ✔")
        os.makedirs(project)
        result = self.run_in(project, "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        result = self.run_in(project, "add", "card")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(project, "components", "quarn", "card.tsx"), "rb") as f:
            self.assertEqual(f.read(), template("ui/card.tsx"))

    def test_non_ascii_and_backslashed_paths_in_quarn_json(self):
        write_config(self.dir, style_dir="src\\lib\\ütils.ts", components_dir="ui\\Zoë\\",
                     registry_url=None)
        result = self.run_in(self.dir, "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("✔ Created src\\lib\\ütils.ts\n", result.stdout.decode())
        self.assertEqual(self.read("src", "lib", "ütils.ts"), template("base/utils.ts"))
        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        # The message keeps the path as configured; the import of the helper is a path with
        # forward slashes.
        self.assertIn("✔ Added card to ui\\Zoë\\card.tsx\n", result.stdout.decode())
        self.assertEqual(self.read("ui", "Zoë", "card.tsx"), template("ui/card.tsx").replace(
            b'"@/lib/utils"', '"../../src/lib/ütils"'.encode()))
        self.assertEqual(os.listdir(self.path("ui", "Zoë")), ["card.tsx"])


class MessagePathsTest(WindowsProjectTestCase):
    """Paths in messages with one separator, Windows' own, wherever the path came from; the
    files' contents and the helper's import keep forward slashes."""

    def test_paths_from_quarn_json_in_every_message(self):
        write_config(self.dir, style_dir="src/lib/utils.ts", components_dir="src/ui",
                     registry_url=None)
        with open(self.path("package.json"), "w") as f:
            f.write('{"name": "app", "dependencies": {"clsx": "^2.1.1"}}\n')
        result = self.run_in(self.dir, "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[2:4], [
            "✔ Created src\\lib\\utils.ts",
            "ℹ src\\lib\\utils.ts needs tailwind-merge: run npm install tailwind-merge"])
        with open(self.path("src", "lib", "utils.ts"), "w") as f:
            f.write("export const mine = 1\n")
        with open(self.path("app", "globals.css"), "w") as f:
            f.write("body {}\n")
        result = self.run_in(self.dir, "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[2:5], [
            "ℹ src\\lib\\utils.ts already exists and was left untouched: add quarn's cn "
            "helper to it (see the README).",
            "ℹ src\\lib\\utils.ts needs tailwind-merge: run npm install tailwind-merge",
            "ℹ app\\globals.css already exists and was left untouched: merge Quarn's design "
            "tokens into it (see the README)."])

        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        # package.json lists no react: the notice names the file the same way.
        self.assertEqual(result.stdout.decode(),
                         "📥 Fetching card...\n✔ Added card to src\\ui\\card.tsx\n"
                         "ℹ src\\ui\\card.tsx imports react, which package.json does not list.\n"
                         "  npm install react\n")
        self.assertEqual(self.read("src", "ui", "card.tsx"), template("ui/card.tsx").replace(
            b'"@/lib/utils"', b'"../lib/utils"'))
        result = self.add("card")
        self.assertEqual(result.stdout.decode().splitlines()[-1],
                         "✖ Error: src\\ui\\card.tsx already exists. Use --overwrite to "
                         "replace it.")

        os.makedirs(self.path("src", "ui", "deeper"))
        result = self.run_in(self.path("src", "ui", "deeper"), "add", "badge")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[0],
                         "ℹ No quarn.json here: ..\\..\\.. has one. Run quarn there to use it.")


class InterruptTest(WindowsProjectTestCase):
    """Ctrl-C while the manager runs, as a console control event: the stand-in npm.exe sends
    it to every process of the console, quarn.exe included, which must live on, wait for the
    stand-in's end, advise and end as interrupted. quarn.exe runs in a console of its own
    (tests/win/new_console.cc): wine gives a program started without a terminal none."""

    def test_ctrl_c_reaches_the_manager_and_quarn_ends_after_it_as_interrupted(self):
        stand_in = os.environ.get("QUARN_CTRL_C_STAND_IN")
        new_console = os.environ.get("QUARN_NEW_CONSOLE")
        if not stand_in or not new_console:
            raise unavailable("QUARN_CTRL_C_STAND_IN and QUARN_NEW_CONSOLE must name the "
                              "test helpers' .exe files")
        shutil.copy(stand_in, os.path.join(self.bin, "npm.exe"))
        write_config(self.dir, registry_url=None)
        # A manager that dies of the event is left out: wine's default handling ends it with
        # status 0, not STATUS_CONTROL_C_EXIT (the unit tests read that status).
        # The standard output goes to a file, which the stand-in reads to clean up until
        # quarn has said, at once, what it waits for.
        output = self.path("output.txt")
        for mode, last in (("handle", ["npm-stand-in: cleaned up"]),):
            with self.subTest(mode), open(output, "wb") as stdout:
                result = subprocess.run(
                    [*RUNNER, new_console, windows_path(os.path.abspath(QUARN_COMMAND[-1])),
                     "add", "theme-toggle", "--overwrite"],
                    cwd=self.dir,
                    env=self.env(QUARN_TEST_CTRL_C=mode, QUARN_TEST_OUTPUT=windows_path(output)),
                    stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                    timeout=120)
                with open(output, "rb") as f:
                    lines = f.read().decode().splitlines()
                self.assertEqual(lines[2:], [
                    "📦 Installing dependencies: next-themes, lucide-react...",
                    "npm-stand-in: started", "ℹ Interrupted: waiting for npm to end...", *last,
                    WARNING, "  npm install next-themes lucide-react"])
                self.assertEqual(result.stderr, b"")
                # STATUS_CONTROL_C_EXIT; wine hands on its low byte.
                self.assertEqual(result.returncode, 0xC000013A & 0xFF)


class ColourVariablesTest(WindowsProjectTestCase):
    def test_colour_variables_on_piped_output(self):
        write_config(self.dir, registry_url=None)
        cases = [({}, False), ({"CLICOLOR_FORCE": "1"}, True), ({"NO_COLOR": ""}, False),
                 ({"CLICOLOR_FORCE": "1", "NO_COLOR": "1"}, True),
                 ({"CLICOLOR_FORCE": "0"}, False), ({"CLICOLOR": "0"}, False)]
        for variables, coloured in cases:
            with self.subTest(variables=variables):
                result = self.add("card", "--overwrite", **variables)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(ESC in result.stdout, coloured, result.stdout)
                if coloured:
                    self.assertIn(ESC + b"32m\xe2\x9c\x94 Added" + ESC + b"0m " + ESC + b"1mcard",
                                  result.stdout)


class ConcurrentOverwriteTest(WindowsProjectTestCase):
    def test_concurrent_add_overwrite_leaves_one_whole_file(self):
        write_config(self.dir, registry_url=None)
        processes = [subprocess.Popen([*QUARN_COMMAND, "add", "--overwrite", "card"],
                                      cwd=self.dir, env=self.env(), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                     for _ in range(6)]
        for process in processes:
            out, err = process.communicate(timeout=120)
            self.assertEqual(process.returncode, 0, err)
            self.assertEqual(err, b"")
        self.assertEqual(self.read("components", "quarn", "card.tsx"), template("ui/card.tsx"))
        self.assertEqual(os.listdir(self.path("components", "quarn")), ["card.tsx"])


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    suite.addTests(loader.loadTestsFromNames(SHARED_CASES))
    suite.addTests(tests)
    return suite


if __name__ == "__main__":
    unittest.main()
