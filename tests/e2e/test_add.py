"""quarn add without a registry: embedded components, the existence check, target paths
and the package table, with a stand-in npm that records its arguments."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (ProjectTestCase, clean_env, components, free_port,  # noqa: E402
                           package_table, template, write_config, write_stand_in_npm)

# Every embedded component with the packages that adding it installs.
COMPONENTS = {name: package_table().get(name, []) for name in components()}
# What every Next.js project already has, so no component needs it installed.
PROJECT_PACKAGES = ("react", "react-dom", "next")
IMPORT = re.compile(r"""\b(?:from|import)\s*["']([^"']+)["']""")


def imported_packages(source):
    """The npm packages that a TypeScript source imports, outside the project itself (./,
    ../ and the @/ alias) and PROJECT_PACKAGES."""
    packages = set()
    for specifier in IMPORT.findall(source.decode()):
        if specifier.startswith((".", "@/")):
            continue
        parts = specifier.split("/")
        name = "/".join(parts[:2]) if specifier.startswith("@") else parts[0]
        if name not in PROJECT_PACKAGES:
            packages.add(name)
    return packages


class AddTest(ProjectTestCase):

    def setUp(self):
        super().setUp()
        self.bin = tempfile.mkdtemp(prefix="quarn-npm-")
        self.addCleanup(shutil.rmtree, self.bin, True)
        self.npm_log = os.path.join(self.bin, "calls")
        write_stand_in_npm(self.bin, 'for a in "$@"; do printf "%%s\\n" "$a"; done >> %s\n'
                           'echo ---- >> %s\n' % (self.npm_log, self.npm_log))
        # Anything that still tries the default registry goes to a closed local port.
        closed = "http://127.0.0.1:%d" % free_port()
        self.env = clean_env(PATH=self.bin + ":/usr/bin:/bin", https_proxy=closed,
                             http_proxy=closed)

    def add(self, *args):
        return self.quarn("add", *args, env=self.env)

    def npm_calls(self):
        if not os.path.exists(self.npm_log):
            return []
        with open(self.npm_log) as f:
            return [call.split("\n")[:-1] for call in f.read().split("----\n")[:-1]]

    def test_every_embedded_component_offline(self):
        write_config(self.dir, registry_url=None)
        for name, packages in COMPONENTS.items():
            with self.subTest(name):
                result = self.add(name)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                target = "components/quarn/%s.tsx" % name
                expected = "📥 Fetching %s...\n✔ Added %s to %s\n" % (name, name, target)
                if packages:
                    expected += "📦 Installing dependencies: %s...\n" % ", ".join(packages)
                self.assertEqual(result.stdout.decode(), expected)
                self.assertEqual(self.read(target), template("ui/%s.tsx" % name))
        self.assertEqual(self.npm_calls(), [["install", *p] for p in COMPONENTS.values() if p])
        self.assertEqual(sorted(os.listdir(self.dir)), ["components", "quarn.json"])

    def test_package_table_installs_what_each_template_imports(self):
        # The table may name more (button's row is documented so), never less.
        table = package_table()
        self.assertLessEqual(set(table), set(components()), "rows for unknown components")
        for name in components():
            with self.subTest(name):
                imported = imported_packages(template("ui/%s.tsx" % name))
                self.assertEqual(imported - set(table.get(name, [])), set())

    def test_existing_target_is_kept_without_overwrite(self):
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        with open(self.path("components", "quarn", "button.tsx"), "w") as f:
            f.write("mine")
        result = self.add("button")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode(),
                         "📥 Fetching button...\n✖ Error: components/quarn/button.tsx already "
                         "exists. Use --overwrite to replace it.\n")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(self.read("components", "quarn", "button.tsx"), b"mine")
        self.assertEqual(self.npm_calls(), [])

        for flag in ("--overwrite", "-o"):
            with self.subTest(flag):
                result = self.add(flag, "button")
                self.assertEqual(result.returncode, 0)
                self.assertIn("✔ Added button to components/quarn/button.tsx\n",
                              result.stdout.decode())
                self.assertEqual(self.read("components", "quarn", "button.tsx"),
                                 template("ui/button.tsx"))
        self.assertEqual(len(self.npm_calls()), 2)

    def test_dangling_link_counts_as_missing(self):
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        os.symlink("../../real-card.tsx", self.path("components", "quarn", "card.tsx"))
        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("✔ Added card", result.stdout.decode())
        self.assertTrue(os.path.islink(self.path("components", "quarn", "card.tsx")))
        self.assertEqual(self.read("real-card.tsx"), template("ui/card.tsx"))

    def test_unknown_component_fails_without_creating_anything(self):
        write_config(self.dir, registry_url=None)
        for name in ("nosuch", "Button", "forms/input"):
            with self.subTest(name):
                result = self.add(name)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), "📥 Fetching %s...\n" % name)
                self.assertEqual(result.stderr.decode(), "Error: Component '%s' not found in "
                                 "registry or local cache.\n" % name)
                self.assertEqual(os.listdir(self.dir), ["quarn.json"])
        self.assertEqual(self.npm_calls(), [])

    def test_components_dir_forms(self):
        cases = [("", "card.tsx"), ("ui/", "ui/card.tsx"), ("ui", "ui/card.tsx"),
                 ("a/b/c", "a/b/c/card.tsx")]
        for directory, target in cases:
            with self.subTest(directory=directory):
                self.setUp()
                write_config(self.dir, components_dir=directory, registry_url=None)
                result = self.add("card")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode().splitlines()[-1],
                                 "✔ Added card to %s" % target)
                self.assertEqual(self.read(target), template("ui/card.tsx"))

    def test_no_config_uses_defaults_and_creates_none(self):
        # The default registry is unreachable here (a closed local proxy), so the embedded
        # copy serves.
        result = self.add("badge")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components", "quarn", "badge.tsx"), template("ui/badge.tsx"))
        self.assertFalse(os.path.exists(self.path("quarn.json")))

    def test_write_failures_report_the_os_error(self):
        write_config(self.dir, components_dir="blocked", registry_url=None)
        open(self.path("blocked"), "w").close()
        result = self.add("card")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(), "📥 Fetching card...\n")
        self.assertEqual(result.stderr.decode(), "Error: File exists (os error 17)\n")

        os.remove(self.path("blocked"))
        os.makedirs(self.path("blocked", "card.tsx"))
        result = self.add("--overwrite", "card")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "Error: Is a directory (os error 21)\n")


if __name__ == "__main__":
    unittest.main()
