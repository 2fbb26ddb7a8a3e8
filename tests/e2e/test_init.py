"""quarn init in temporary directories: exact output, files, statuses and failures."""

import json
import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (  # noqa: E402
    ProjectTestCase, QUARN, clean_env, shown, template, write_config)
from other_user_testing import as_nobody, reachable_copy, reachable_dir  # noqa: E402

START = "🚀 Initializing Quarn...\n"
CONFIG_CREATED = "✔ Created quarn.json\n"
ALREADY = "ℹ Quarn is already initialized.\n"
DONE = "\n✨ Quarn initialized successfully!\n"
KEPT = "ℹ %s already exists and was left untouched"
ADD_CN = ": add quarn's cn helper to it (see the README).\n"
# The sheet create-next-app writes (the browser test's project keeps it as made): the
# project's own, with its own --color-* theme variables but without quarn's tokens.
SHEET_FROM_CREATE_NEXT_APP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                          "browser", "fixtures", "root-app", "app",
                                          "globals.css")
with open(SHEET_FROM_CREATE_NEXT_APP, "rb") as sheet:
    PROJECT_SHEET = sheet.read()


def helper_line(path):
    return "✔ Created %s\n" % shown(path)


def sheet_line(path):
    return "✔ Created %s (Quarn Design Tokens)\n" % shown(path)


SHEET_CREATED = sheet_line("app/globals.css")


def unimportable_notice(style_dir):
    return ("⚠ %s: components cannot import a file without a script extension (.ts, .tsx, "
            ".js, .jsx, .mjs).\n" % style_dir)


def sheet_notice(path):
    return ("ℹ %s already exists and was left untouched: merge Quarn's design tokens into it "
            "(see the README).\n" % shown(path))


class InitTest(ProjectTestCase):

    def default_config_text(self):
        with open(self.path("quarn.json"), encoding="utf-8") as f:
            return f.read()

    def test_empty_directory_gets_config_helper_and_style_sheet(self):
        previous_mask = os.umask(0o027)  # inherited by quarn
        try:
            result = self.quarn("init")
        finally:
            os.umask(previous_mask)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout.decode(), START + CONFIG_CREATED + helper_line(
            "lib/utils.ts") + SHEET_CREATED + DONE)
        self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
        self.assertEqual(self.read("app", "globals.css"), template("base/globals.css"))
        text = self.default_config_text()
        self.assertTrue(text.startswith('{\n  "style_dir": "lib/utils.ts",\n'
                                        '  "components_dir": "components/quarn",\n'
                                        '  "registry_url": "https://'), text)
        self.assertTrue(text.endswith('/quarn/registry/main"\n}'), text)
        self.assertFalse(os.path.exists(self.path("components")))
        for name in ("quarn.json", "lib/utils.ts", "app/globals.css"):
            self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), 0o640, name)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("lib")).st_mode), 0o750)

    def test_second_run_changes_nothing(self):
        self.assertEqual(self.quarn("init").returncode, 0)
        with open(self.path("app", "globals.css"), "w") as f:
            f.write("/* mine */\n")
        before = {name: (self.read(name), os.stat(self.path(name)).st_ino)
                  for name in ("quarn.json", "lib/utils.ts", "app/globals.css")}
        result = self.quarn("init")
        self.assertEqual(result.returncode, 0)
        # quarn's own helper gets its usual line, and is not even rewritten.
        self.assertEqual(result.stdout.decode(), START + ALREADY + helper_line(
            "lib/utils.ts") + sheet_notice("app/globals.css") + DONE)
        self.assertEqual({name: (self.read(name), os.stat(self.path(name)).st_ino)
                          for name in before}, before)

    def test_a_helper_module_that_is_not_quarns_is_kept(self):
        own = template("base/utils.ts")
        with_cn = (b"export function formatDate(d: Date) {\n  return d.toISOString()\n}\n\n"
                   + own)
        kept = KEPT % shown("src/utils/cn.ts")
        cases = [
            # (what is at the helper's path, line printed for it)
            ("nothing", None, helper_line("src/utils/cn.ts")),
            ("quarn's own helper", own, helper_line("src/utils/cn.ts")),
            ("the project's module with cn", with_cn, kept + ".\n"),
            ("an export list naming cn", b"const cn = (...c: string[]) => c.join(' ')\n"
                                         b"export { cn }\n", kept + ".\n"),
            ("the project's module without cn", b"export const answer = 42;\n",
             kept + ADD_CN),
            ("an empty file", b"", kept + ADD_CN),
            ("the helper less its last line feed", own[:-1], kept + ".\n"),
        ]
        for name, content, line in cases:
            with self.subTest(name):
                self.setUp()
                write_config(self.dir, style_dir="src/utils/cn.ts")
                if content is not None:
                    os.makedirs(self.path("src", "utils"))
                    with open(self.path("src", "utils", "cn.ts"), "wb") as f:
                        f.write(content)
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.stdout.decode(),
                                 START + ALREADY + line + SHEET_CREATED + DONE)
                self.assertEqual(self.read("src", "utils", "cn.ts"),
                                 own if content is None else content)

    def test_kept_helper_line_is_one_yellow_line(self):
        os.mkdir(self.path("lib"))
        with open(self.path("lib", "utils.ts"), "w") as f:
            f.write("export const x = 1\n")
        result = self.quarn("init", env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("\n\x1b[33m" + KEPT % "lib/utils.ts" + ADD_CN[:-1] + "\x1b[0m\n\x1b[32m",
                      result.stdout.decode())

    def test_existing_sheet_is_kept_and_a_notice_says_when_it_lacks_the_tokens(self):
        # Theme variables of its own must not pass for quarn's tokens.
        self.assertIn(b"@theme inline {\n  --color-background:", PROJECT_SHEET)
        merged = PROJECT_SHEET + template("base/globals.css")
        cases = [
            # (what is at app/globals.css, notice expected)
            ("quarn's own sheet", template("base/globals.css"), False),
            ("quarn's tokens merged into the project's", merged, False),
            ("the project's own sheet", PROJECT_SHEET, True),
            ("an empty file", b"", True),
            ("a directory, which cannot be read", None, True),
        ]
        for name, content, notice in cases:
            with self.subTest(name):
                self.setUp()
                os.makedirs(self.path("app", "globals.css" if content is None else ""))
                if content is not None:
                    with open(self.path("app", "globals.css"), "wb") as f:
                        f.write(content)
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), START + CONFIG_CREATED + helper_line(
                    "lib/utils.ts") + (sheet_notice("app/globals.css") if notice else "") + DONE)
                if content is not None:
                    self.assertEqual(self.read("app", "globals.css"), content)
                else:
                    self.assertEqual(os.listdir(self.path("app", "globals.css")), [])

    def test_sheet_notice_is_one_yellow_line(self):
        os.mkdir(self.path("app"))
        with open(self.path("app", "globals.css"), "wb") as f:
            f.write(PROJECT_SHEET)
        result = self.quarn("init", env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 0, result.stderr)
        notice = "\x1b[33m" + sheet_notice("app/globals.css")[:-1] + "\x1b[0m\n"
        self.assertIn("\n" + notice + "\n\x1b[92m✨", result.stdout.decode())

    def test_configured_helper_paths(self):
        cases = [
            # (style_dir, the helper written there, whether components can import it)
            ("src/deep/er/cn.ts", "base/utils.ts", True),  # two missing levels
            ("utils.ts", "base/utils.ts", True),            # no directory part
            ("lib/utils.tsx", "base/utils.ts", True),
            # A JavaScript project's helper has no type syntax.
            ("lib/utils.js", "base/utils.js", True),
            ("lib/utils.jsx", "base/utils.js", True),
            ("lib/utils.mjs", "base/utils.js", True),
            # Written where it says, with a line saying no import reaches it.
            ("src/lib", "base/utils.ts", False),
            ("lib/utils.cjs", "base/utils.ts", False),
        ]
        for style_dir, helper, importable in cases:
            with self.subTest(style_dir=style_dir):
                self.setUp()
                with open(self.path("quarn.json"), "w") as f:
                    json.dump({"style_dir": style_dir, "components_dir": "c"}, f)
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                notice = "" if importable else unimportable_notice(style_dir)
                self.assertEqual(result.stdout.decode(), START + ALREADY + helper_line(
                    style_dir) + notice + SHEET_CREATED + DONE)
                self.assertEqual(self.read(style_dir), template(helper))
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted({"quarn.json", "app", style_dir.split("/")[0]}))
                # Run again, quarn's own helper is recognised as such: no "already exists".
                again = self.quarn("init")
                self.assertEqual(again.stdout.decode(), START + ALREADY + helper_line(
                    style_dir) + notice + DONE)

    def test_unimportable_helper_notice_is_one_yellow_line(self):
        write_config(self.dir, style_dir="src/lib")
        result = self.quarn("init", env=clean_env(CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("\x1b[33m%s\x1b[0m\n" % unimportable_notice("src/lib")[:-1],
                      result.stdout.decode())

    def test_unreadable_config_is_kept_and_defaults_are_used(self):
        for name, make, reason in [
                ("invalid json", lambda p: open(p, "w").write("{not json"),
                 "JSON syntax error at line 1, column 3"),
                ("directory", os.mkdir, "not a regular file")]:
            with self.subTest(name):
                self.setUp()
                make(self.path("quarn.json"))
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                warning = "⚠ quarn.json is not valid (%s): using the defaults.\n" % reason
                self.assertEqual(result.stdout.decode(), warning + START + ALREADY + helper_line(
                    "lib/utils.ts") + SHEET_CREATED + DONE)
                self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
                if name == "invalid json":
                    self.assertEqual(self.read("quarn.json"), b"{not json")

    def test_src_layout_puts_everything_under_src(self):
        # create-next-app --src-dir: src/app with the project's sheet, no root app/.
        os.makedirs(self.path("src", "app"))
        with open(self.path("src", "app", "globals.css"), "wb") as f:
            f.write(PROJECT_SHEET)
        result = self.quarn("init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), START + CONFIG_CREATED + helper_line(
            "src/lib/utils.ts") + sheet_notice("src/app/globals.css") + DONE)
        self.assertTrue(self.default_config_text().startswith(
            '{\n  "style_dir": "src/lib/utils.ts",\n'
            '  "components_dir": "src/components/quarn",\n  "registry_url": "https://'))
        self.assertEqual(self.read("src", "lib", "utils.ts"), template("base/utils.ts"))
        self.assertEqual(self.read("src", "app", "globals.css"), PROJECT_SHEET)
        self.assertEqual(sorted(os.listdir(self.dir)), ["quarn.json", "src"])

        # With the project's sheet deleted, quarn's own goes to src/app.
        os.remove(self.path("src", "app", "globals.css"))
        result = self.quarn("init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), START + ALREADY + helper_line(
            "src/lib/utils.ts") + sheet_line("src/app/globals.css") + DONE)
        self.assertEqual(self.read("src", "app", "globals.css"), template("base/globals.css"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["quarn.json", "src"])

    def test_javascript_project_gets_the_javascript_helper(self):
        # create-next-app --js writes jsconfig.json in place of tsconfig.json; a project with
        # both compiles TypeScript and keeps the TypeScript helper.
        cases = [
            # (files made first, helper expected at, its template, the layout's folder)
            (["jsconfig.json"], "lib/utils.js", "base/utils.js", ""),
            (["src/app/", "jsconfig.json"], "src/lib/utils.js", "base/utils.js", "src/"),
            (["jsconfig.json", "tsconfig.json"], "lib/utils.ts", "base/utils.ts", ""),
            (["src/app/", "jsconfig.json", "tsconfig.json"], "src/lib/utils.ts",
             "base/utils.ts", "src/"),
        ]
        for entries, helper, helper_template, root in cases:
            with self.subTest(entries=entries):
                self.setUp()
                for entry in entries:
                    if entry.endswith("/"):
                        os.makedirs(self.path(entry))
                    else:
                        with open(self.path(entry), "w", encoding="utf-8") as f:
                            f.write('{"compilerOptions": {"paths": {"@/*": ["./%s*"]}}}\n' % root)
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), START + CONFIG_CREATED + helper_line(
                    helper) + sheet_line(root + "app/globals.css") + DONE)
                self.assertTrue(self.default_config_text().startswith(
                    '{\n  "style_dir": "%s",\n  "components_dir": "%scomponents/quarn",\n'
                    % (helper, root)), self.default_config_text())
                self.assertEqual(self.read(helper), template(helper_template))
                # A component (built in: no registry) reaches that helper through the alias,
                # its import unchanged.
                write_config(self.dir, style_dir=helper,
                             components_dir=root + "components/quarn")
                result = self.quarn("add", "badge")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read(root + "components/quarn/badge.tsx"),
                                 template("ui/badge.tsx"))

    def test_layout_decides_the_sheet_and_an_existing_config_the_helper(self):
        cases = [
            # (directories made first, sheet expected at, root entries afterwards)
            (["src/app"], "src/app/globals.css", ["lib", "quarn.json", "src"]),
            (["src/app", "app"], "app/globals.css", ["app", "lib", "quarn.json", "src"]),
            (["src"], "app/globals.css", ["app", "lib", "quarn.json", "src"]),
        ]
        for directories, sheet, entries in cases:
            with self.subTest(directories=directories):
                self.setUp()
                for directory in directories:
                    os.makedirs(self.path(directory))
                write_config(self.dir)  # lib/utils.ts and components/quarn, as it was
                result = self.quarn("init")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), START + ALREADY + helper_line(
                    "lib/utils.ts") + sheet_line(sheet) + DONE)
                self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
                self.assertEqual(self.read(sheet), template("base/globals.css"))
                self.assertEqual(sorted(os.listdir(self.dir)), entries)

    def test_dangling_link_counts_as_missing_config(self):
        os.symlink("elsewhere.json", self.path("quarn.json"))
        result = self.quarn("init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.decode().startswith(START + CONFIG_CREATED))
        # Written through the link to the file it names.
        self.assertTrue(os.path.islink(self.path("quarn.json")))
        self.assertTrue(self.read("elsewhere.json").startswith(b'{\n  "style_dir"'))

    def test_failures_are_reported_with_the_os_error(self):
        cases = [
            # (style_dir, set-up, expected stdout after the first lines, error)
            ("", None, "", "No such file or directory (os error 2)"),
            ("lib", lambda: os.mkdir(self.path("lib")), "", "Is a directory (os error 21)"),
            ("lib/utils.ts", lambda: open(self.path("app"), "w").close(),
             helper_line("lib/utils.ts"), "File exists (os error 17)"),
            # Reading a FIFO would wait for a writer: it is neither read nor replaced.
            ("lib/fifo.ts",
             lambda: (os.mkdir(self.path("lib")), os.mkfifo(self.path("lib", "fifo.ts"))),
             "", "lib/fifo.ts is not a regular file"),
        ]
        for style_dir, prepare, middle, error in cases:
            with self.subTest(style_dir=style_dir, error=error):
                self.setUp()
                with open(self.path("quarn.json"), "w") as f:
                    json.dump({"style_dir": style_dir, "components_dir": "c"}, f)
                if prepare:
                    prepare()
                result = self.quarn("init")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), START + ALREADY + middle)
                self.assertEqual(result.stderr.decode(), "Error: %s\n" % error)
                if style_dir == "lib/fifo.ts":
                    self.assertTrue(stat.S_ISFIFO(os.stat(self.path(style_dir)).st_mode))

    def test_read_only_directory_fails_right_after_the_start_line(self):
        # Run as user nobody where the test runs as root, so both the program and the
        # project must lie where that user can reach them, wherever the clone is.
        prefix = as_nobody()
        program = reachable_copy(self, QUARN) if prefix else QUARN
        project = reachable_dir(self) if prefix else self.dir
        os.chmod(project, 0o555)
        self.addCleanup(os.chmod, project, 0o755)
        result = subprocess.run(prefix + [program, "init"], cwd=project, env=clean_env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.decode(), START)
        self.assertEqual(result.stderr.decode(), "Error: Permission denied (os error 13)\n")
        self.assertEqual(os.listdir(project), [])

if __name__ == "__main__":
    unittest.main()
