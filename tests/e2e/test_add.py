"""quarn add without a registry: embedded components, the existence check, target paths,
the package table and the components a component imports, with a stand-in npm that records
its arguments."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (ProjectTestCase, Registry, clean_env,  # noqa: E402
                           component_imports, components, free_port, package_table, run_quarn,
                           shown, template, write_config, write_stand_in_npm)

# Every embedded component with the packages that adding it alone installs.
COMPONENTS = {name: package_table().get(name, []) for name in components()}
# What every Next.js project already has, so no component needs it installed.
PROJECT_PACKAGES = ("react", "react-dom", "next")
IMPORT = re.compile(r"""\b(?:from|import)\s*["']([^"']+)["']""")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "fixtures")


def project_tsconfig(fixture):
    """The tsconfig.json that create-next-app wrote for the browser test's fixture."""
    with open(os.path.join(FIXTURES, fixture, "tsconfig.json"), "rb") as f:
        return f.read()


def with_specifier(source, specifier):
    """`source` with the helper imported from `specifier`: the one change quarn makes to it."""
    for quote in (b'"', b"'"):
        written = quote + b"@/lib/utils" + quote
        if written in source:
            return source.replace(written, quote + specifier.encode() + quote)
    return source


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

    def quarn_in(self, directory, *args):
        """quarn in `directory`, with nothing between it and a registry on 127.0.0.1."""
        return run_quarn(list(args), directory, env=clean_env(PATH=self.bin + ":/usr/bin:/bin"))

    def npm_calls(self):
        if not os.path.exists(self.npm_log):
            return []
        with open(self.npm_log) as f:
            return [call.split("\n")[:-1] for call in f.read().split("----\n")[:-1]]

    def added_lines(self, *names):
        return "".join("📥 Fetching %s...\n✔ Added %s to components/quarn/%s.tsx\n"
                       % (name, name, name) for name in names)

    def test_every_embedded_component_offline(self):
        write_config(self.dir, registry_url=None)
        expected_calls = []
        for name in COMPONENTS:
            with self.subTest(name):
                shutil.rmtree(self.path("components"), ignore_errors=True)
                result = self.add(name)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                # The templates import at most one level of siblings.
                written = [name] + component_imports(name)
                packages = []
                for component in written:
                    packages += [p for p in package_table().get(component, [])
                                 if p not in packages]
                expected = self.added_lines(*written)
                if packages:
                    expected += "📦 Installing dependencies: %s...\n" % ", ".join(packages)
                    expected_calls.append(["install", *packages])
                self.assertEqual(result.stdout.decode(), expected)
                for component in written:
                    self.assertEqual(self.read("components", "quarn", component + ".tsx"),
                                     template("ui/%s.tsx" % component))
                self.assertEqual(sorted(os.listdir(self.path("components", "quarn"))),
                                 sorted(c + ".tsx" for c in written))
        self.assertEqual(self.npm_calls(), expected_calls)
        self.assertEqual(sorted(os.listdir(self.dir)), ["components", "quarn.json"])

    def test_form_brings_the_components_it_imports(self):
        self.assertEqual(component_imports("form"), ["button", "input"])
        write_config(self.dir, registry_url=None)
        result = self.add("form")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(),
                         self.added_lines("form", "button", "input")
                         + "📦 Installing dependencies: @radix-ui/react-slot...\n")
        self.assertEqual(result.stderr, b"")
        for name in ("form", "button", "input"):
            self.assertEqual(self.read("components", "quarn", name + ".tsx"),
                             template("ui/%s.tsx" % name))
        self.assertEqual(self.npm_calls(), [["install", "@radix-ui/react-slot"]])

    def test_imported_components_the_project_has_are_kept(self):
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        with open(self.path("components", "quarn", "button.tsx"), "w") as f:
            f.write("my button")
        for args in (["form"], ["--overwrite", "form"]):
            with self.subTest(args=args):
                if os.path.exists(self.path("components", "quarn", "input.tsx")):
                    os.remove(self.path("components", "quarn", "input.tsx"))
                result = self.add(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                # Only what is written is announced and installed: not button's package.
                self.assertEqual(result.stdout.decode(), self.added_lines("form", "input"))
                self.assertEqual(self.read("components", "quarn", "button.tsx"), b"my button")
                self.assertEqual(self.read("components", "quarn", "form.tsx"),
                                 template("ui/form.tsx"))
                self.assertEqual(self.read("components", "quarn", "input.tsx"),
                                 template("ui/input.tsx"))
        with open(self.path("components", "quarn", "input.tsx"), "w") as f:
            f.write("my input")
        result = self.add("--overwrite", "form")
        self.assertEqual(result.stdout.decode(), self.added_lines("form"))
        self.assertEqual(self.read("components", "quarn", "input.tsx"), b"my input")
        self.assertEqual(self.npm_calls(), [])

    def test_an_existing_component_is_kept_and_what_it_imports_still_comes(self):
        # As an interrupted `add form` leaves it: form written, button and input not.
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        kept = "exists. Use --overwrite to replace it.\n"
        cases = [
            # (form.tsx as it is, components added, the folder afterwards)
            (b"my form, importing nothing", [], ["form.tsx"]),
            (template("ui/form.tsx"), ["button", "input"], ["button.tsx", "form.tsx", "input.tsx"]),
            (template("ui/form.tsx"), [], ["button.tsx", "form.tsx", "input.tsx"]),
        ]
        for form, added, folder in cases:
            with self.subTest(form=form[:20], added=added):
                with open(self.path("components", "quarn", "form.tsx"), "wb") as f:
                    f.write(form)
                result = self.add("form")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(),
                                 "📥 Fetching form...\n✖ Error: components/quarn/form.tsx already "
                                 + kept + self.added_lines(*added)
                                 + ("📦 Installing dependencies: @radix-ui/react-slot...\n"
                                    if added else ""))
                self.assertEqual(self.read("components", "quarn", "form.tsx"), form)
                self.assertEqual(sorted(os.listdir(self.path("components", "quarn"))), folder)
        self.assertEqual(self.read("components", "quarn", "button.tsx"), template("ui/button.tsx"))
        self.assertEqual(self.npm_calls(), [["install", "@radix-ui/react-slot"]])

    def test_imports_come_from_the_registry_first(self):
        served_form = (b'import { Button } from "./button";\nimport { Input } from "./input";\n'
                       b"export const Form = 1;\n")
        routes = {"/ui/form.tsx": (200, {}, served_form),
                  "/ui/button.tsx": (200, {"Content-Type": "text/plain"},
                                     b"export const Button = 2;\n")}
        with Registry(routes) as registry:
            write_config(self.dir, registry_url=registry.url)
            # Straight to the registry, not through the closed proxy.
            result = self.quarn("add", "form", env=clean_env(PATH=self.bin + ":/usr/bin:/bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(registry.requests, ["/ui/form.tsx", "/ui/button.tsx", "/ui/input.tsx"])
        # A 404 for input: its embedded copy, which the user is told of.
        self.assertEqual(result.stdout.decode(),
                         self.added_lines("form", "button")
                         + "📥 Fetching input...\n⚠ %s could not be used (HTTP status 404): the "
                         "built-in copy of input was written.\n" % registry.url
                         + "✔ Added input to components/quarn/input.tsx\n"
                         + "📦 Installing dependencies: @radix-ui/react-slot...\n")
        self.assertEqual(self.read("components", "quarn", "form.tsx"), served_form)
        self.assertEqual(self.read("components", "quarn", "button.tsx"),
                         b"export const Button = 2;\n")
        self.assertEqual(self.read("components", "quarn", "input.tsx"), template("ui/input.tsx"))

    def test_components_import_the_helper_from_where_quarn_json_puts_it(self):
        root_alias, src_alias = project_tsconfig("root-app"), project_tsconfig("src-app")
        self.assertIn(b'"@/*": ["./src/*"]', src_alias)
        cases = [
            # (tsconfig.json or None, style_dir, components_dir, specifier written)
            (root_alias, "lib/utils.ts", "components/quarn", "@/lib/utils"),
            (src_alias, "src/lib/utils.ts", "src/components/quarn", "@/lib/utils"),
            (None, "lib/utils.ts", "components/quarn", "@/lib/utils"),
            (root_alias, "utils/cn.ts", "components/quarn", "@/utils/cn"),
            (src_alias, "src/utils/cn.ts", "src/ui", "@/utils/cn"),
            (None, "src/utils/cn.ts", "src/ui", "../utils/cn"),
            (src_alias, "lib/utils.ts", "components/quarn", "../../lib/utils"),
        ]
        for tsconfig, style_dir, components_dir, specifier in cases:
            with self.subTest(tsconfig=tsconfig and tsconfig[:40], style_dir=style_dir,
                              components_dir=components_dir):
                self.setUp()
                write_config(self.dir, style_dir=style_dir, components_dir=components_dir)
                if tsconfig is not None:
                    with open(self.path("tsconfig.json"), "wb") as f:
                        f.write(tsconfig)
                # card: no packages to install, so that the case holds under wine too.
                result = self.add("card")
                self.assertEqual(result.returncode, 0, result.stderr)
                written = self.read(components_dir, "card.tsx")
                self.assertEqual(written, with_specifier(template("ui/card.tsx"), specifier))
                self.assertIn(('from "%s"' % specifier).encode(), written)

    def test_registry_copies_and_brought_components_import_the_helper_from_where_it_is(self):
        # Single quotes and CRLF line ends, as a registry may serve them; input comes from
        # quarn itself.
        served = (b"'use client'\r\nimport { cn } from '@/lib/utils'\r\n"
                  b"import { Button } from './button'\r\nimport { Input } from './input'\r\n"
                  b"export const Form = () => cn('a')\r\n")
        routes = {"/ui/form.tsx": (200, {}, served),
                  "/ui/button.tsx": (200, {}, b'import { cn } from "@/lib/utils";\n')}
        with open(self.path("tsconfig.json"), "wb") as f:
            f.write(project_tsconfig("src-app"))
        with Registry(routes) as registry:
            write_config(self.dir, style_dir="src/utils/cn.ts", components_dir="src/ui",
                         registry_url=registry.url)
            result = self.quarn("add", "form", env=clean_env(PATH=self.bin + ":/usr/bin:/bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("src", "ui", "form.tsx"),
                         served.replace(b"'@/lib/utils'", b"'@/utils/cn'"))
        self.assertEqual(self.read("src", "ui", "button.tsx"),
                         b'import { cn } from "@/utils/cn";\n')
        self.assertEqual(self.read("src", "ui", "input.tsx"),
                         with_specifier(template("ui/input.tsx"), "@/utils/cn"))

    def test_failed_import_fails_the_command_after_the_named_one(self):
        # Where input should go is taken by a dangling link into a file (so it counts as
        # missing) that cannot be created.
        write_config(self.dir, registry_url=None)
        os.makedirs(self.path("components", "quarn"))
        open(self.path("blocker"), "w").close()
        os.symlink("../../blocker/input.tsx", self.path("components", "quarn", "input.tsx"))
        result = self.add("form")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(),
                         self.added_lines("form", "button") + "📥 Fetching input...\n")
        self.assertEqual(result.stderr.decode(), "Error: Not a directory (os error 20)\n")
        self.assertEqual(self.read("components", "quarn", "button.tsx"), template("ui/button.tsx"))
        self.assertEqual(self.npm_calls(), [])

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
        for name in ("nosuch", "Button"):
            with self.subTest(name):
                result = self.add(name)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), "📥 Fetching %s...\n" % name)
                self.assertEqual(result.stderr.decode(), "Error: Component '%s' not found in "
                                 "registry or local cache.\n" % name)
                self.assertEqual(os.listdir(self.dir), ["quarn.json"])
        self.assertEqual(self.npm_calls(), [])

    def test_names_that_are_no_single_file_name_are_refused_before_anything(self):
        # Deep enough that a name climbing out of it would still land inside self.dir.
        project = self.path("a", "b", "c", "d", "project")
        os.makedirs(project)
        cases = [
            ("../../../../evil", "it contains '/'"),
            ("/tmp/quarn-evil-%d" % os.getpid(), "it contains '/'"),
            ("forms/input", "it contains '/'"),
            ("..\\..\\evil", "it contains '\\'"),
            ("c:evil", "it contains ':'"),
            (".", "it names a folder"),
            ("..", "it names a folder"),
            ("", "it is empty"),
        ]
        with Registry({}, default=(200, {}, b"export const Evil = 1;\n")) as registry:
            write_config(project, registry_url=registry.url)
            for name, problem in cases:
                for flags in ([], ["--overwrite"]):
                    with self.subTest(name=name, flags=flags):
                        result = self.quarn_in(project, "add", name, *flags)
                        self.assertEqual(result.returncode, 1)
                        self.assertEqual(result.stdout, b"")
                        self.assertEqual(result.stderr.decode(), "Error: Invalid component name "
                                         "'%s': %s.\n" % (name, problem))
            self.assertEqual(registry.requests, [])
        created = [os.path.relpath(os.path.join(top, name), self.dir)
                   for top, dirs, files in os.walk(self.dir) for name in dirs + files]
        self.assertEqual(sorted(created), ["a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/project",
                                           "a/b/c/d/project/quarn.json"])
        self.assertFalse(os.path.exists("/tmp/quarn-evil-%d.tsx" % os.getpid()))
        self.assertEqual(self.npm_calls(), [])

    def test_other_names_go_to_the_registry_as_one_path_segment(self):
        served = b"export const Odd = 1;\n"
        with Registry({}, default=(200, {}, served)) as registry:
            write_config(self.dir, registry_url=registry.url)
            result = self.quarn_in(self.dir, "add", "odd name?#%")
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(registry.requests, ["/ui/odd%20name%3F%23%25.tsx"])
        self.assertEqual(self.read("components", "quarn", "odd name?#%.tsx"), served)

    def test_helper_without_a_script_extension_earns_a_notice(self):
        write_config(self.dir, style_dir="src/lib", registry_url=None)
        result = self.add("card")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), "⚠ src/lib: components cannot import a file "
                         "without a script extension (.ts, .tsx, .js, .jsx, .mjs).\n"
                         + self.added_lines("card"))

    def test_an_alias_target_that_finds_a_file_first_is_not_the_way_to_the_helper(self):
        # The project's own src/lib/utils.ts is what "@/lib/utils" means to TypeScript here.
        with open(self.path("tsconfig.json"), "w") as f:
            f.write('{"compilerOptions": {"paths": {"@/*": ["./src/*", "./*"]}}}')
        write_config(self.dir, registry_url=None)
        for own_file, specifier in ((None, "@/lib/utils"), ("src/lib/utils.ts", "../../lib/utils")):
            with self.subTest(own_file=own_file):
                if own_file:
                    os.makedirs(self.path(os.path.dirname(own_file)))
                    with open(self.path(own_file), "w") as f:
                        f.write("export const own = 1;\n")
                result = self.add("--overwrite", "card")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("components", "quarn", "card.tsx"),
                                 with_specifier(template("ui/card.tsx"), specifier))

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
                                 "✔ Added card to %s" % shown(target))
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
