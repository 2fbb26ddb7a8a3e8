"""The project's own package manager: which one `quarn add` runs (packageManager field, then
lockfiles, then npm), with which arguments and in which directory, how its exit status and a
failed start are reported, and `quarn init`'s notice about the helper's packages.

Stand-in scripts named npm, pnpm, yarn and bun record how they were run; PATH holds nothing
else, so a real manager installed on the machine is never started."""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from quarn_testing import (ProjectTestCase, clean_env, run_quarn,  # noqa: E402
                           write_config)

MANAGERS = ("npm", "pnpm", "yarn", "bun")
SUBCOMMAND = {"npm": "install", "pnpm": "add", "yarn": "add", "bun": "add"}
ANNOUNCE = "📦 Installing dependencies: next-themes, lucide-react..."
WARNING = "⚠ Failed to install some dependencies. Please install them manually."

# Records its arguments (one a line) and working directory under its own name, then ends
# with the status the test asks for.
STAND_IN = """#!/bin/sh
rec="$QUARN_TEST_RECORD/${0##*/}"
: > "$rec.args"
for arg in "$@"; do printf '%s\\n' "$arg" >> "$rec.args"; done
pwd -P > "$rec.cwd"
exit "${QUARN_TEST_EXIT:-0}"
"""


def package_json(**fields):
    """A manifest that lists react, as every Next.js project does, so that adding a component
    names no package it imports."""
    return json.dumps({"name": "app", "version": "1.0.0", "private": True,
                       "dependencies": {"react": "19.2.0"}, **fields})


class ManagerTestCase(ProjectTestCase):
    def setUp(self):
        super().setUp()
        tools = tempfile.mkdtemp(prefix="quarn-managers-")
        self.addCleanup(shutil.rmtree, tools, True)
        self.bin = os.path.join(tools, "bin")
        self.record = os.path.join(tools, "record")
        os.mkdir(self.bin)
        os.mkdir(self.record)
        for name in MANAGERS:
            self.install(name)

    def install(self, name):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(STAND_IN)
        os.chmod(path, 0o755)

    def make(self, files):
        """Creates each relative path of `files` ({path: text}) under the project."""
        for relative, text in files.items():
            path = self.path(relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    def run_in(self, relative, *args, exit_status=0):
        for name in os.listdir(self.record):
            os.remove(os.path.join(self.record, name))
        env = clean_env(PATH=self.bin, QUARN_TEST_RECORD=self.record,
                        QUARN_TEST_EXIT=str(exit_status))
        return run_quarn(list(args), self.path(relative), env=env)

    def runs(self):
        """{manager: (arguments, working directory)} of every stand-in that ran."""
        ran = {}
        for name in MANAGERS:
            args = os.path.join(self.record, name + ".args")
            if os.path.exists(args):
                with open(args) as f, open(os.path.join(self.record, name + ".cwd")) as g:
                    ran[name] = (f.read().splitlines(), g.read().strip())
        return ran


class ManagerChoiceTest(ManagerTestCase):
    def test_field_then_nearest_lockfile_then_npm(self):
        manifest = package_json()
        cases = [
            # (files, where quarn runs, manager expected)
            ({}, ".", "npm"),
            ({"package.json": manifest}, ".", "npm"),
            ({"package-lock.json": "{}"}, ".", "npm"),
            ({"npm-shrinkwrap.json": "{}"}, ".", "npm"),
            ({"pnpm-lock.yaml": ""}, ".", "pnpm"),
            ({"yarn.lock": ""}, ".", "yarn"),
            ({"bun.lock": "{}"}, ".", "bun"),
            ({"bun.lockb": ""}, ".", "bun"),
            # Several kinds in one directory: pnpm, yarn, bun, npm.
            ({"package-lock.json": "{}", "yarn.lock": ""}, ".", "yarn"),
            ({"package-lock.json": "{}", "bun.lock": "{}"}, ".", "bun"),
            ({"bun.lock": "{}", "yarn.lock": ""}, ".", "yarn"),
            ({"yarn.lock": "", "bun.lockb": "", "pnpm-lock.yaml": ""}, ".", "pnpm"),
            ({"npm-shrinkwrap.json": "{}", "bun.lockb": ""}, ".", "bun"),
            # The packageManager field beats any lockfile, wherever it stands upward.
            ({"package.json": package_json(packageManager="pnpm@10.2.0"), "yarn.lock": ""},
             ".", "pnpm"),
            ({"package.json": package_json(packageManager="yarn@4.5.1+sha512.0123abcd")},
             ".", "yarn"),
            ({"package.json": package_json(packageManager="bun@1.2.0")}, ".", "bun"),
            ({"package.json": package_json(packageManager="npm@11.0.0"),
              "pnpm-lock.yaml": ""}, ".", "npm"),
            ({"package.json": package_json(packageManager="yarn@1.22.22"),
              "web/package.json": manifest, "web/bun.lock": "{}"}, "web", "yarn"),
            # The nearest package.json that has the field wins.
            ({"package.json": package_json(packageManager="yarn@1.22.22"),
              "web/package.json": package_json(packageManager="bun@1.2.0")}, "web", "bun"),
            # A field naming another manager, or a manifest that is not JSON, says nothing.
            ({"package.json": package_json(packageManager="deno@2.1.0"), "yarn.lock": ""},
             ".", "yarn"),
            ({"package.json": '{"packageManager": "pnpm@10.2.0",', "yarn.lock": ""},
             ".", "yarn"),
            # The nearest directory with a lockfile wins, whatever its parent holds.
            ({"pnpm-lock.yaml": "", "web/package.json": manifest, "web/bun.lock": "{}"},
             "web", "bun"),
            ({"yarn.lock": "", "web/package.json": manifest}, "web", "yarn"),
            ({"bun.lockb": "", "a/b/package.json": manifest}, "a/b", "bun"),
        ]
        for files, where, expected in cases:
            with self.subTest(files=files, where=where):
                self.setUp()
                self.make(files)
                os.makedirs(self.path(where), exist_ok=True)
                write_config(self.path(where), registry_url=None)
                result = self.run_in(where, "add", "theme-toggle")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(self.runs(), {expected: (
                    [SUBCOMMAND[expected], "next-themes", "lucide-react"],
                    os.path.realpath(self.path(where)))})
                self.assertEqual(result.stdout.decode().splitlines()[2:], [ANNOUNCE])

    def test_workspace_member_gets_the_packages_in_its_own_directory(self):
        self.make({
            "package.json": package_json(),
            "pnpm-workspace.yaml": "packages:\n  - apps/*\n",
            "pnpm-lock.yaml": "lockfileVersion: '9.0'\n",
            "apps/web/package.json": package_json(name="web"),
        })
        write_config(self.path("apps", "web"), registry_url=None)
        result = self.run_in("apps/web", "add", "button")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.runs(), {"pnpm": (
            ["add", "@radix-ui/react-slot"], os.path.realpath(self.path("apps", "web")))})
        self.assertTrue(os.path.exists(self.path("apps", "web", "components", "quarn",
                                                 "button.tsx")))

    def test_exit_status_of_each_manager(self):
        lockfile = {"npm": "package-lock.json", "pnpm": "pnpm-lock.yaml", "yarn": "yarn.lock",
                    "bun": "bun.lock"}
        for manager in MANAGERS:
            for status, warned in ((0, False), (1, True), (127, True)):
                with self.subTest(manager=manager, status=status):
                    self.setUp()
                    self.make({lockfile[manager]: ""})
                    write_config(self.dir, registry_url=None)
                    result = self.run_in(".", "add", "theme-toggle", exit_status=status)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(list(self.runs()), [manager])
                    command = "  %s %s next-themes lucide-react" % (manager,
                                                                    SUBCOMMAND[manager])
                    self.assertEqual(result.stdout.decode().splitlines()[2:],
                                     [ANNOUNCE] + ([WARNING, command] if warned else []))

    def test_a_manager_that_cannot_start_is_named_in_the_error(self):
        for manager, lockfile in (("pnpm", "pnpm-lock.yaml"), ("yarn", "yarn.lock"),
                                  ("bun", "bun.lockb"), ("npm", "package-lock.json")):
            with self.subTest(manager):
                self.setUp()
                os.remove(os.path.join(self.bin, manager))
                self.make({lockfile: ""})
                write_config(self.dir, registry_url=None)
                result = self.run_in(".", "add", "theme-toggle")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), (
                    "Error: Failed to run %s %s\n\nCaused by:\n"
                    "    No such file or directory (os error 2)\n" % (manager,
                                                                      SUBCOMMAND[manager])))
                self.assertEqual(result.stdout.decode().splitlines()[1:], [
                    "✔ Added theme-toggle to components/quarn/theme-toggle.tsx", ANNOUNCE,
                    "⚠ Could not start %s. Please install the dependencies manually." % manager,
                    "  %s %s next-themes lucide-react" % (manager, SUBCOMMAND[manager])])
                # No other manager stands in for the missing one.
                self.assertEqual(self.runs(), {})


class InitNoticeTest(ManagerTestCase):
    START = "🚀 Initializing Quarn...\n✔ Created quarn.json\n✔ Created %s\n"
    END = "✔ Created app/globals.css (Quarn Design Tokens)\n\n✨ Quarn initialized successfully!\n"

    def init(self):
        result = self.run_in(".", "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        # It names the command; it never runs it.
        self.assertEqual(self.runs(), {})
        return result.stdout.decode()

    def test_notice_names_the_missing_packages_and_the_projects_command(self):
        lockfile = {"npm": None, "pnpm": "pnpm-lock.yaml", "yarn": "yarn.lock",
                    "bun": "bun.lockb"}
        cases = [
            # (dependencies, devDependencies, what the notice names or None)
            ({}, {}, "clsx and tailwind-merge"),
            ({"next": "16.0.0", "react": "19.0.0"}, {"typescript": "^5"},
             "clsx and tailwind-merge"),
            ({"clsx": "^2.1.1"}, {}, "tailwind-merge"),
            ({}, {"tailwind-merge": "^3.0.0"}, "clsx"),
            ({"tailwind-merge": "^3.0.0"}, {"clsx": "^2.1.1"}, None),
            ({}, {"clsx": "^2.1.1", "tailwind-merge": "^3.0.0"}, None),
        ]
        for manager in MANAGERS:
            for dependencies, dev_dependencies, missing in cases:
                with self.subTest(manager=manager, dependencies=dependencies,
                                  dev_dependencies=dev_dependencies):
                    self.setUp()
                    self.make({"package.json": package_json(
                        dependencies=dependencies, devDependencies=dev_dependencies)})
                    if lockfile[manager]:
                        self.make({lockfile[manager]: ""})
                    notice = ""
                    if missing:
                        notice = "ℹ lib/utils.ts needs %s: run %s %s %s\n" % (
                            missing, manager, SUBCOMMAND[manager],
                            missing.replace(" and ", " "))
                    self.assertEqual(self.init(), self.START % "lib/utils.ts" + notice + self.END)

    def test_the_exact_line_for_a_fresh_npm_project(self):
        self.make({"package.json": package_json(dependencies={"next": "16.0.0"}),
                   "package-lock.json": "{}"})
        self.assertEqual(self.init(), self.START % "lib/utils.ts"
                         + "ℹ lib/utils.ts needs clsx and tailwind-merge: run npm install clsx "
                         "tailwind-merge\n" + self.END)

    def test_no_package_json_no_notice(self):
        self.make({"yarn.lock": ""})
        self.assertEqual(self.init(), self.START % "lib/utils.ts" + self.END)

    def test_nearest_package_json_and_the_configured_helper_path(self):
        # A workspace member: its own manifest counts, the root's lockfile names the manager.
        self.make({"package.json": package_json(dependencies={"clsx": "2", "tailwind-merge": "3"}),
                   "pnpm-lock.yaml": "", "apps/web/package.json": package_json(),
                   "apps/web/src/app/layout.tsx": ""})
        self.dir = self.path("apps", "web")
        result = self.run_in(".", "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[3],
                         "ℹ src/lib/utils.ts needs clsx and tailwind-merge: run pnpm add clsx "
                         "tailwind-merge")

    def test_a_kept_helper_gets_the_notice_only_when_it_lacks_cn(self):
        kept = "ℹ lib/utils.ts already exists and was left untouched"
        notice = ("ℹ lib/utils.ts needs clsx and tailwind-merge: run npm install clsx "
                  "tailwind-merge\n")
        cases = [
            # (the project's lib/utils.ts, its line and what follows it)
            ("export function cn(...c: string[]) { return c.join(' ') }\n", kept + ".\n"),
            ("export const answer = 42\n",
             kept + ": add quarn's cn helper to it (see the README).\n" + notice),
        ]
        for helper, lines in cases:
            with self.subTest(helper=helper):
                self.setUp()
                self.make({"package.json": package_json(), "lib/utils.ts": helper})
                self.assertEqual(self.init(), "🚀 Initializing Quarn...\n✔ Created quarn.json\n"
                                 + lines + self.END)

    def test_notice_is_one_yellow_line(self):
        self.make({"package.json": package_json()})
        env = clean_env(PATH=self.bin, QUARN_TEST_RECORD=self.record, CLICOLOR_FORCE="1")
        result = run_quarn(["init"], self.dir, env=env)
        self.assertIn("\x1b[32m✔ Created\x1b[0m lib/utils.ts\n\x1b[33mℹ lib/utils.ts needs clsx "
                      "and tailwind-merge: run npm install clsx tailwind-merge\x1b[0m\n",
                      result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
