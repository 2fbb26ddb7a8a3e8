"""A registry of one's own: components that quarn does not carry, and copies of its own names,
served by a loopback registry and by Debian's nginx with TLS and a login. quarn writes what is
served, installs only what its own table names and names the packages a written file imports
that package.json does not list. Stand-in package managers record what they are asked."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import (ProjectTestCase, Registry, clean_env, components,  # noqa: E402
                           package_table, run_quarn, shown, template, write_config)
from nginx_testing import Nginx, nginx_unavailable  # noqa: E402
from quarn_testing import unavailable  # noqa: E402
from tls_testing import Certificates, openssl_unavailable  # noqa: E402

# Records each run as one line of its name and arguments, then ends with the status asked.
STAND_IN = """#!/bin/sh
printf '%s\\n' "${0##*/} $*" >> "$QUARN_TEST_RECORD"
exit "${QUARN_TEST_EXIT:-0}"
"""
MANAGERS = ("npm", "pnpm", "yarn", "bun")
# What create-next-app lists.
NEXT_PACKAGES = {"react": "19.2.0", "react-dom": "19.2.0", "next": "16.0.0"}

DATA_TABLE = b"""\"use client\"
// import { legacy } from "commented-out"
/* export * from "block-commented" */
import * as React from "react"
import { flexRender, type ColumnDef } from "@tanstack/react-table"
import { format } from 'date-fns/format'
import { readFileSync } from "node:fs"
import { Button } from "./button"
import { cn } from "@/lib/utils"
export type { Row } from "@tanstack/react-table"

const hint = "import x from 'in-a-string'"
const help = `see ${"import('in-a-template')"}`

export function DataTable({ columns }: { columns: ColumnDef<unknown>[] }) {
  const Chart = React.lazy(() => import("recharts"))
  return <div className={cn("border-4")}>{format(new Date(), "yyyy")} it's {hint}{help}</div>
}
"""
DATA_TABLE_NOTICE = ("ℹ %s imports @tanstack/react-table, date-fns, recharts, which "
                     "package.json does not list." % shown("components/quarn/data-table.tsx"))


def package_json(**fields):
    return json.dumps({"name": "app", "private": True, **fields})


class RecordingProject(ProjectTestCase):
    """A project whose PATH leads with stand-in managers that record their runs."""

    def setUp(self):
        super().setUp()
        tools = tempfile.mkdtemp(prefix="quarn-managers-")
        self.addCleanup(shutil.rmtree, tools, True)
        self.bin = os.path.join(tools, "bin")
        self.record = os.path.join(tools, "runs")
        os.mkdir(self.bin)
        for name in MANAGERS:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(STAND_IN)
            os.chmod(path, 0o755)
        # The helper where quarn.json puts it, as after `quarn init`.
        os.makedirs(self.path("lib"))
        with open(self.path("lib", "utils.ts"), "wb") as f:
            f.write(template("base/utils.ts"))

    def make(self, files):
        for relative, text in files.items():
            os.makedirs(os.path.dirname(self.path(relative)) or self.dir, exist_ok=True)
            with open(self.path(relative), "w", encoding="utf-8") as f:
                f.write(text)

    def add(self, *args, exit_status=0, **variables):
        # The stand-ins come first; the rest of PATH stays for a runner such as wine's.
        env = clean_env(PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                        QUARN_TEST_RECORD=self.record,
                        QUARN_TEST_EXIT=str(exit_status), **variables)
        return run_quarn(["add", *args], self.dir, env=env)

    def serve(self, files):
        """A registry on 127.0.0.1 serving `files` ({name: source}) for this test, named in
        quarn.json."""
        registry = Registry({"/ui/%s.tsx" % name: (200, {"Content-Type": "text/plain"}, body)
                             for name, body in files.items()})
        registry.__enter__()
        self.addCleanup(registry.__exit__, None, None, None)
        write_config(self.dir, registry_url=registry.url)
        return registry

    def runs(self):
        """Each manager run so far, as "pnpm add next-themes" lines."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return f.read().splitlines()


class OwnComponentsTest(RecordingProject):
    """A loopback registry serving components of its own and copies of built-in names."""

    def test_the_packages_an_own_component_imports_are_named_not_installed(self):
        self.serve({"data-table": DATA_TABLE})
        # The project has the button it imports.
        self.make({"package.json": package_json(packageManager="pnpm@10.2.0",
                                                dependencies=NEXT_PACKAGES),
                   "components/quarn/button.tsx": "export const Button = () => null\n"})
        result = self.add("data-table")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components/quarn/data-table.tsx"), DATA_TABLE)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "📥 Fetching data-table...",
            "✔ Added data-table to " + shown("components/quarn/data-table.tsx"),
            DATA_TABLE_NOTICE,
            "  pnpm add @tanstack/react-table date-fns recharts",
        ])
        self.assertEqual(self.runs(), [])

    def test_a_package_listed_in_any_dependency_field_is_not_named(self):
        self.serve({"data-table": DATA_TABLE})
        for field in ("dependencies", "devDependencies", "peerDependencies",
                      "optionalDependencies"):
            with self.subTest(field=field):
                self.make({"package.json": package_json(**{
                    "dependencies": NEXT_PACKAGES,
                    field: {**(NEXT_PACKAGES if field == "dependencies" else {}),
                            "@tanstack/react-table": "8", "date-fns": "4", "recharts": "3"}})})
                result = self.add("data-table", "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("ℹ", result.stdout.decode())

    def test_path_aliases_and_a_missing_package_json(self):
        source = (b'import { Grid } from "ui-kit/grid"\nimport { x } from "@/lib/x"\n'
                  b'import { y } from "lodash/fp"\nexport const G = Grid\n')
        self.serve({"grid": source})
        self.make({"tsconfig.json": json.dumps({"compilerOptions": {
            "paths": {"@/*": ["./*"], "ui-kit/*": ["./vendor/ui-kit/*"]}}})})
        result = self.add("grid")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("ℹ", result.stdout.decode(), "nothing to compare with")
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES)})
        result = self.add("grid", "--overwrite")
        self.assertEqual(result.stdout.decode().splitlines()[2:], [
            "ℹ %s imports lodash, which package.json does not list."
            % shown("components/quarn/grid.tsx"),
            "  npm install lodash",
        ])
        self.assertEqual(self.runs(), [])

    def test_a_served_built_in_name_installs_only_the_table(self):
        toggle = template("ui/theme-toggle.tsx").replace(
            b'import { useTheme } from "next-themes"',
            b'import { useTheme } from "next-themes"\nimport { motion } from "framer-motion"')
        self.assertIn(b"framer-motion", toggle)
        self.serve({"theme-toggle": toggle})
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES), "yarn.lock": ""})
        result = self.add("theme-toggle")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components/quarn/theme-toggle.tsx"), toggle)
        self.assertEqual(self.runs(), ["yarn add next-themes lucide-react"])
        self.assertEqual(result.stdout.decode().splitlines()[-2:], [
            "ℹ components/quarn/theme-toggle.tsx imports framer-motion, which package.json "
            "does not list.",
            "  yarn add framer-motion",
        ])

    def test_after_a_failed_install_both_commands_are_given(self):
        toggle = template("ui/theme-toggle.tsx") + b'\nimport "sonner"\n'
        self.serve({"theme-toggle": toggle})
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES),
                   "pnpm-lock.yaml": ""})
        result = self.add("theme-toggle", exit_status=1)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[2:], [
            "📦 Installing dependencies: next-themes, lucide-react...",
            "⚠ Failed to install some dependencies. Please install them manually.",
            "  pnpm add next-themes lucide-react",
            "ℹ components/quarn/theme-toggle.tsx imports sonner, which package.json does not "
            "list.",
            "  pnpm add sonner",
        ])

    def test_the_companions_form_brings_are_read_too(self):
        button = template("ui/button.tsx").replace(
            b'import React from "react";',
            b'import React from "react";\nimport { cva } from "class-variance-authority";')
        self.assertIn(b"class-variance-authority", button)
        self.serve({"button": button})
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES)})
        result = self.add("form")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components/quarn/button.tsx"), button)
        self.assertEqual(self.runs(), ["npm install @radix-ui/react-slot"])
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[-2:], [
            "ℹ components/quarn/button.tsx imports class-variance-authority, which "
            "package.json does not list.",
            "  npm install class-variance-authority",
        ])
        self.assertEqual(sum(line.startswith("ℹ") for line in lines), 1, lines)

    def test_names_that_are_no_package_are_never_offered_to_a_shell(self):
        source = (b'import a from "evil;touch pwned"\nimport b from "$(touch pwned)"\n'
                  b'import c from "\x1b[2Jclear"\nimport d from "ok-pkg"\n')
        self.serve({"odd": source})
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES)})
        result = self.add("odd")
        self.assertEqual(result.stdout.decode().splitlines()[2:], [
            "ℹ components/quarn/odd.tsx imports ok-pkg, which package.json does not list.",
            "  npm install ok-pkg",
        ])

    def test_built_in_copies_in_a_next_project_say_nothing(self):
        write_config(self.dir)  # no registry: the built-in copies
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES)})
        for name in components():
            with self.subTest(name=name):
                result = self.add(name, "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("ℹ", result.stdout.decode())


def refusing(handler):
    """A registry that takes the connection and closes it without a word."""
    handler.close_connection = True


class FailingRegistryTest(RecordingProject):
    """A registry of the user's own that fails: each add says so in one yellow line, and a
    file --overwrite was to replace stays as it is."""

    # (label, route of every path, the cause quarn names: a regular expression)
    FAILURES = [
        ("a login refused", (401, {"WWW-Authenticate": 'Basic realm="corp"'}, b"log in"),
         r"HTTP status 401"),
        ("a server error", (503, {}, b"down"), r"HTTP status 503"),
        ("a sign-in page", (200, {"Content-Type": "text/html"}, b"<html>Sign in</html>"),
         r"The registry answered with an HTML page"),
        ("a connection closed unanswered", refusing, r".+"),
    ]

    def test_each_failure_is_named_and_the_teams_file_is_kept(self):
        team_form = b'import { Button } from "./button"\r\nexport const Form = "the team\'s"\r\n'
        target = "components/quarn/form.tsx"
        for label, route, cause in self.FAILURES:
            with self.subTest(label), Registry({}, default=route) as registry:
                registry.server.handle_error = lambda *args: None
                shutil.rmtree(self.path("components"), ignore_errors=True)
                # The user and password in registry_url are never shown.
                url = registry.url.replace("://", "://alice:s3cret@")
                write_config(self.dir, registry_url=url)
                self.make({target: team_form.decode()})
                result = self.add("form", "--overwrite")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.read(target), team_form)
                self.assertRegex(result.stdout.decode(), r"\A📥 Fetching form\.\.\.\n⚠ %s could "
                                 r"not be used \(%s\): %s was kept as it is\.\n\Z"
                                 % (re.escape(registry.url), cause, target))
                self.assertEqual(result.stderr.decode(), "Error: %s was not replaced. To take "
                                 "the built-in copy instead, delete it and run quarn add form "
                                 "again.\n" % target)
                # Nothing else written for it: not the components it imports either.
                self.assertEqual(os.listdir(self.path("components/quarn")), ["form.tsx"])
                self.assertNotIn(b"s3cret", result.stdout + result.stderr)
                # Where there is no file to keep, the built-in copy comes, and is named.
                os.remove(self.path(target))
                result = self.add("form", "--overwrite")
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.decode().splitlines()
                self.assertEqual(lines[0], "📥 Fetching form...")
                self.assertRegex(lines[1], r"\A⚠ %s could not be used \(%s\): the built-in copy "
                                 r"of form was written\.\Z" % (re.escape(registry.url), cause))
                self.assertEqual(lines[2], "✔ Added form to " + target)
                self.assertEqual(self.read(target), template("ui/form.tsx"))
        self.assertEqual(self.runs(), ["npm install @radix-ui/react-slot"] * len(self.FAILURES))

    def test_a_name_without_a_built_in_copy_fails_with_the_cause(self):
        for label, route, cause in self.FAILURES:
            with self.subTest(label), Registry({}, default=route) as registry:
                registry.server.handle_error = lambda *args: None
                write_config(self.dir, registry_url=registry.url + "/")
                result = self.add("avatar")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), "📥 Fetching avatar...\n")
                self.assertRegex(result.stderr.decode(), r"\AError: Component 'avatar' could not "
                                 r"be fetched: %s/ could not be used \(%s\)\.\n\Z"
                                 % (re.escape(registry.url), cause))
        # A plain 404 says what it always said.
        with Registry() as registry:
            write_config(self.dir, registry_url=registry.url)
            result = self.add("avatar")
        self.assertEqual(result.stderr.decode(), "Error: Component 'avatar' not found in registry "
                         "or local cache.\n")
        self.assertFalse(os.path.exists(self.path("components")))


class SiblingComponentsTest(RecordingProject):
    """A component brings the components of its folder that it imports, from the registry or
    built in; what cannot be had is named, with what to do."""

    def test_imports_come_along_each_once_and_the_rest_is_named(self):
        data_table = (b'"use client"\nimport * as React from "react"\n'
                      b'import { Avatar } from "./avatar"\nimport { Button } from "./button"\n'
                      b'import { Badge } from "./badge"\nimport { Ghost } from "./ghost"\n'
                      b'import { X } from "../x"\nimport { Y } from "./sub/y"\n'
                      b'import { Red } from "./\x1b[31mred"\nimport { cn } from "@/lib/utils"\n'
                      b"export const DataTable = () => cn()\n")
        # A cycle back to data-table, and ghost again.
        avatar = (b'import { DataTable } from "./data-table"\nimport { Ghost } from "./ghost"\n'
                  b'import { Spinner } from "./spinner"\nexport const Avatar = 1\n')
        registry = self.serve({"data-table": data_table, "avatar": avatar})
        self.make({"package.json": package_json(packageManager="pnpm@10.2.0",
                                                dependencies=NEXT_PACKAGES),
                   "components/quarn/badge.tsx": "export const Badge = 'the team\'s'\n"})
        result = self.add("data-table")
        self.assertEqual(result.returncode, 0, result.stderr)
        built_in = ("⚠ %s could not be used (HTTP status 404): the built-in copy of %%s was "
                    "written." % registry.url)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "📥 Fetching data-table...",
            "✔ Added data-table to components/quarn/data-table.tsx",
            "📥 Fetching avatar...",
            "✔ Added avatar to components/quarn/avatar.tsx",
            "📥 Fetching ghost...",
            "📥 Fetching spinner...",
            built_in % "spinner",
            "✔ Added spinner to components/quarn/spinner.tsx",
            "📥 Fetching button...",
            built_in % "button",
            "✔ Added button to components/quarn/button.tsx",
            "📥 Fetching \\x1B[31mred...",
            "📦 Installing dependencies: @radix-ui/react-slot...",
            "ℹ components/quarn/avatar.tsx imports ./ghost, which quarn could not add.",
            "  quarn add ghost",
            "ℹ components/quarn/data-table.tsx imports ../x, ./sub/y, ./\\x1B[31mred, which "
            "quarn could not add.",
            "  quarn cannot add ../x, ./sub/y, ./\\x1B[31mred: add them by hand.",
        ])
        self.assertEqual(registry.requests, ["/ui/data-table.tsx", "/ui/avatar.tsx",
                                             "/ui/ghost.tsx", "/ui/spinner.tsx", "/ui/button.tsx",
                                             "/ui/%1B%5B31mred.tsx"])
        self.assertEqual(sorted(os.listdir(self.path("components/quarn"))),
                         ["avatar.tsx", "badge.tsx", "button.tsx", "data-table.tsx", "spinner.tsx"])
        self.assertEqual(self.read("components/quarn/avatar.tsx"), avatar)
        self.assertEqual(self.read("components/quarn/badge.tsx"),
                         b"export const Badge = 'the team's'\n")
        self.assertEqual(self.read("components/quarn/spinner.tsx"), template("ui/spinner.tsx"))
        self.assertEqual(self.runs(), ["pnpm add @radix-ui/react-slot"])

    def test_at_most_32_components_a_run(self):
        def chain(handler):
            number = int(handler.path[len("/ui/c"):-len(".tsx")])
            body = b'import { Next } from "./c%d"\nexport const C = %d\n' % (number + 1, number)
            handler.send_response(200)
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            handler.wfile.write(body)
        with Registry({}, default=chain) as registry:
            write_config(self.dir, registry_url=registry.url)
            result = self.add("c0")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(registry.requests, ["/ui/c%d.tsx" % n for n in range(32)])
            self.assertEqual(len(os.listdir(self.path("components/quarn"))), 32)
            self.assertEqual(result.stdout.decode().splitlines()[-2:], [
                "ℹ %s imports ./c32, which quarn could not add."
                % shown("components/quarn/c31.tsx"),
                "  quarn add c32",
            ])
            # The next run goes on where this one stopped.
            result = self.add("c32")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(registry.requests[32:34], ["/ui/c32.tsx", "/ui/c33.tsx"])

    def test_adding_again_completes_what_a_failed_run_left_out(self):
        form = (b'import { Card } from "./card"\nimport { Field } from "./field"\n'
                b"export const Form = 1\n")
        field = b"export const Field = 1\n"
        routes = {"/ui/form.tsx": (200, {}, form), "/ui/field.tsx": (503, {}, b"down")}
        with Registry(routes) as registry:
            write_config(self.dir, registry_url=registry.url)
            result = self.add("form")
            self.assertEqual(result.returncode, 0, result.stderr)
            lines = result.stdout.decode().splitlines()
            self.assertIn("⚠ %s could not be used (HTTP status 503): field was not added."
                          % registry.url, lines)
            self.assertEqual(lines[-2:], [
                "ℹ %s imports ./field, which quarn could not add."
                % shown("components/quarn/form.tsx"),
                "  quarn add field",
            ])
            self.assertFalse(os.path.exists(self.path("components/quarn/field.tsx")))
            # The registry is back: the kept form is read, not asked for again.
            registry.routes["/ui/field.tsx"] = (200, {}, field)
            registry.requests.clear()
            result = self.add("form")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "📥 Fetching form...",
            "✖ Error: %s already exists. Use --overwrite to replace it."
            % shown("components/quarn/form.tsx"),
            "📥 Fetching field...",
            "✔ Added field to " + shown("components/quarn/field.tsx"),
        ])
        self.assertEqual(registry.requests, ["/ui/field.tsx"])
        self.assertEqual(self.read("components/quarn/field.tsx"), field)
        self.assertEqual(self.read("components/quarn/form.tsx"), form)
        self.assertEqual(self.read("components/quarn/card.tsx"), template("ui/card.tsx"))

    def test_undeclared_packages_are_named_once_for_all_files(self):
        write_config(self.dir)  # no registry: the built-in copies
        self.make({"package.json": package_json(dependencies={"next": "16.0.0"})})
        result = self.add("form")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[-3:], [
            "📦 Installing dependencies: @radix-ui/react-slot...",
            "ℹ components/quarn/form.tsx, components/quarn/button.tsx, components/quarn/input.tsx "
            "import react, which package.json does not list.",
            "  npm install react",
        ])


# The own component of the nginx registry: a package quarn's table does not know.
KANBAN = b"""\"use client"
import * as React from "react"
import { DndContext } from "@dnd-kit/core"
import { cn } from "@/lib/utils"

export function Kanban({ className }: { className?: string }) {
  return <DndContext><div className={cn("border-4", className)} /></DndContext>
}
"""
MARK = b"// served by the company's nginx\n"


class NginxRegistryTest(RecordingProject):
    """The nginx example of docs/own-registry.md, TLS and login included, on 127.0.0.1: the
    thirteen names and one of its own, fetched with the credentials of ~/.netrc and the
    company's CA."""

    @classmethod
    def setUpClass(cls):
        for reason in (nginx_unavailable(), openssl_unavailable()):
            if reason:
                raise unavailable(reason)
        cls.served = tempfile.mkdtemp(prefix="quarn-nginx-")
        cls.addClassCleanup(shutil.rmtree, cls.served, True)
        certificates = Certificates(tempfile.mkdtemp(prefix="certs", dir=cls.served))
        cls.ca = certificates.path("ca.pem")
        root = os.path.join(cls.served, "srv", "quarn")
        os.makedirs(os.path.join(root, "ui"))
        cls.bodies = {name: MARK + template("ui/%s.tsx" % name) for name in components()}
        cls.bodies["kanban"] = KANBAN
        for name, body in cls.bodies.items():
            with open(os.path.join(root, "ui", name + ".tsx"), "wb") as f:
                f.write(body)
        htpasswd = os.path.join(cls.served, "quarn.htpasswd")
        hashed = subprocess.run(["openssl", "passwd", "-apr1", "s3cret"], check=True,
                                capture_output=True, timeout=60).stdout.decode().strip()
        with open(htpasswd, "w") as f:
            f.write("alice:%s\n" % hashed)
        location = """
            location /quarn/ {
                alias %s/;
                types { text/plain tsx; }
                charset utf-8;
                auth_basic "quarn registry";
                auth_basic_user_file %s;
            }""" % (root, htpasswd)
        cls.nginx = Nginx(os.path.join(cls.served, "nginx"), location,
                          certificate=certificates.path("server.pem"),
                          key=certificates.path("server.key"))
        cls.addClassCleanup(cls.nginx.stop)

    def setUp(self):
        super().setUp()
        home = self.path("home")
        os.mkdir(home)
        with open(os.path.join(home, ".netrc"), "w") as f:
            f.write("machine 127.0.0.1 login alice password s3cret\n")
        self.variables = {"HOME": home, "NODE_EXTRA_CA_CERTS": self.ca}
        write_config(self.dir, registry_url=self.nginx.url + "/quarn")
        self.make({"package.json": package_json(dependencies=NEXT_PACKAGES),
                   "tsconfig.json": json.dumps({"compilerOptions": {"paths": {"@/*": ["./*"]}}})})

    def test_every_add_writes_the_served_copy_and_installs_only_the_table(self):
        table = package_table()
        for name in sorted(self.bodies):
            with self.subTest(name=name):
                result = self.add(name, "--overwrite", **self.variables)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("components/quarn/%s.tsx" % name), self.bodies[name])
                notices = [line for line in result.stdout.decode().splitlines()
                           if line.startswith("ℹ")]
                if name == "kanban":
                    self.assertEqual(result.stdout.decode().splitlines()[-2:], [
                        "ℹ components/quarn/kanban.tsx imports @dnd-kit/core, which "
                        "package.json does not list.",
                        "  npm install @dnd-kit/core",
                    ])
                else:
                    self.assertEqual(notices, [])
        expected = ["npm install " + " ".join(table[name]) for name in sorted(self.bodies)
                    if name in table]
        self.assertEqual(self.runs(), expected)

    def test_without_the_login_every_add_says_why_and_keeps_the_teams_files(self):
        variables = dict(self.variables, HOME=self.path("nobody"))
        os.mkdir(variables["HOME"])
        registry = self.nginx.url + "/quarn"
        result = self.add("badge", **variables)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components/quarn/badge.tsx"), template("ui/badge.tsx"))
        self.assertEqual(result.stdout.decode().splitlines(), [
            "📥 Fetching badge...",
            "⚠ %s could not be used (HTTP status 401): the built-in copy of badge was written."
            % registry,
            "✔ Added badge to components/quarn/badge.tsx",
        ])
        # A name of the team's own: the cause, not "not found".
        result = self.add("kanban", **variables)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "Error: Component 'kanban' could not be "
                         "fetched: %s could not be used (HTTP status 401).\n" % registry)
        self.assertFalse(os.path.exists(self.path("components/quarn/kanban.tsx")))
        # The team's button, added while the login worked, is not swapped for quarn's; a wrong
        # password in registry_url is not shown.
        result = self.add("button", **self.variables)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("components/quarn/button.tsx"), self.bodies["button"])
        write_config(self.dir, registry_url=registry.replace("://", "://alice:wr0ng@"))
        result = self.add("button", "--overwrite", **self.variables)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(self.read("components/quarn/button.tsx"), self.bodies["button"])
        self.assertEqual(result.stdout.decode().splitlines(), [
            "📥 Fetching button...",
            "⚠ %s could not be used (HTTP status 401): components/quarn/button.tsx was kept as "
            "it is." % registry,
        ])
        self.assertEqual(result.stderr.decode(), "Error: components/quarn/button.tsx was not "
                         "replaced. To take the built-in copy instead, delete it and run quarn "
                         "add button again.\n")
        self.assertNotIn(b"wr0ng", result.stdout + result.stderr)
        self.assertEqual(self.runs(), ["npm install @radix-ui/react-slot"])

if __name__ == "__main__":
    unittest.main()
