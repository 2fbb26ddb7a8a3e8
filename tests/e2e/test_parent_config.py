"""Run below the project: with no quarn.json in the working directory but one in a folder
above, both commands say where it is, first, and then work in the working directory with the
defaults as everywhere else. `init` below a project that has no quarn.json yet (a package.json
above, none here) names the project's folder first."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import (ProjectTestCase, clean_env, free_port, run_quarn,  # noqa: E402
                           shown, template, write_config)

NOTICE = "ℹ No quarn.json here: %s has one. Run quarn there to use it.\n"
PROJECT_NOTICE = ("ℹ No package.json here: %s has one. Run quarn there to set up that "
                  "project.\n")
# The helper's packages declared, so that init has nothing to say about them.
MANIFEST = '{"name": "app", "dependencies": {"clsx": "^2.1.1", "tailwind-merge": "^3.0.0"}}\n'
INIT = ("🚀 Initializing Quarn...\n✔ Created quarn.json\n✔ Created %s\n"
        "✔ Created %s (Quarn Design Tokens)\n\n✨ Quarn initialized successfully!\n"
        % (shown("lib/utils.ts"), shown("app/globals.css")))
ADD = "📥 Fetching badge...\n✔ Added badge to %s\n" % shown("components/quarn/badge.tsx")


class ParentConfigTest(ProjectTestCase):
    def setUp(self):
        super().setUp()
        # The default registry, used where no quarn.json is read, goes to a closed port.
        closed = "http://127.0.0.1:%d" % free_port()
        self.env = clean_env(https_proxy=closed, http_proxy=closed)

    def run_in(self, relative, *args):
        return run_quarn(list(args), self.path(relative), env=self.env)

    def test_each_command_names_the_nearest_folder_above_with_one(self):
        cases = [
            # (folders made, folders holding a quarn.json, where quarn runs, notice expected)
            (["app"], ["."], "app", ".."),
            (["app/sub"], ["."], "app/sub", "../.."),
            (["a/b/c"], [".", "a"], "a/b/c", "../.."),
            # At the project root, and where no folder above has one: no notice.
            (["app"], ["."], ".", None),
            (["app"], [], "app", None),
            (["app"], ["app"], "app", None),
        ]
        for folders, configs, where, above in cases:
            for command, output, written in (("init", INIT, "lib/utils.ts"),
                                             ("add", ADD, "components/quarn/badge.tsx")):
                with self.subTest(configs=configs, where=where, command=command):
                    self.setUp()
                    for folder in folders:
                        os.makedirs(self.path(folder))
                    for folder in configs:
                        write_config(self.path(folder), registry_url=None)
                    result = self.run_in(where, command, *(["badge"] if command == "add" else []))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                    lines = result.stdout.decode()
                    if above is None:
                        self.assertNotIn("No quarn.json here", lines)
                        continue
                    # Then exactly as anywhere without a quarn.json: the defaults, here.
                    self.assertEqual(lines, NOTICE % shown(above) + output)
                    self.assertTrue(os.path.isfile(self.path(where, written)))
                    self.assertEqual(os.path.exists(self.path(where, "quarn.json")),
                                     command == "init")

    def test_notice_is_one_yellow_line_before_the_start_line(self):
        write_config(self.dir, registry_url=None)
        os.mkdir(self.path("app"))
        self.env["CLICOLOR_FORCE"] = "1"
        result = self.run_in("app", "add", "badge")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.decode().startswith(
            "\x1b[33m" + (NOTICE % shown(".."))[:-1] + "\x1b[0m\n\x1b[96m📥 Fetching\x1b[0m"),
            result.stdout)

    def test_init_below_a_project_without_quarn_json_names_the_project_first(self):
        cases = [
            # (package.json files, folders holding a quarn.json, where init runs, the folder
            # the notice names)
            (["package.json"], [], "app", ".."),
            (["package.json"], [], "app/sub", "../.."),
            (["package.json", "apps/web/package.json"], [], "apps/web/src", ".."),
            # A workspace member, the project itself, no project anywhere above: no notice.
            (["package.json", "apps/web/package.json"], [], "apps/web", None),
            (["package.json"], [], ".", None),
            ([], [], "app", None),
            # A quarn.json up to the project's folder: its own notice names the set-up project.
            (["package.json"], ["."], "app", None),
            (["package.json"], ["app"], "app/sub", None),
            # One further up belongs to a project around this one: both notices.
            (["apps/web/package.json"], ["."], "apps/web/src", ".."),
        ]
        for manifests, configs, where, above in cases:
            with self.subTest(manifests=manifests, configs=configs, where=where):
                self.setUp()
                os.makedirs(self.path(where), exist_ok=True)
                for manifest in manifests:
                    os.makedirs(os.path.dirname(self.path(manifest)), exist_ok=True)
                    with open(self.path(manifest), "w") as f:
                        f.write(MANIFEST)
                for folder in configs:
                    write_config(self.path(folder), registry_url=None)
                result = self.run_in(where, "init")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                notices = PROJECT_NOTICE % shown(above) if above else ""
                config_above = os.path.relpath(self.path(configs[0]), self.path(where)) \
                    if configs and where != configs[0] else None
                if config_above:
                    notices += NOTICE % shown(config_above)
                # Then as today: quarn's files in the working directory.
                self.assertEqual(result.stdout.decode(), notices + INIT)
                self.assertTrue(os.path.isfile(self.path(where, "quarn.json")))
                self.assertTrue(os.path.isfile(self.path(where, "lib", "utils.ts")))

    def test_project_notice_is_one_yellow_line_and_init_only(self):
        with open(self.path("package.json"), "w") as f:
            f.write(MANIFEST)
        os.mkdir(self.path("app"))
        self.env["CLICOLOR_FORCE"] = "1"
        result = self.run_in("app", "init")
        self.assertEqual(result.returncode, 0, result.stderr)
        notice = "\x1b[33m" + (PROJECT_NOTICE % shown(".."))[:-1] + "\x1b[0m\n"
        self.assertTrue(result.stdout.decode().startswith(notice + "\x1b[96m🚀 Initializing"),
                        result.stdout)
        # add works with what it finds here and has nothing to set up.
        result = self.run_in("app", "add", "badge")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("No package.json here", result.stdout.decode())

    def test_folders_are_those_of_the_path_the_system_gives(self):
        # The working directory reached through a link is the folder linked to: its parents
        # are the ones that count, not those of the link.
        os.makedirs(self.path("project", "app"))
        os.makedirs(self.path("elsewhere", "deeper", "deepest"))
        write_config(self.path("project"), registry_url=None)
        write_config(self.path("elsewhere"), registry_url=None)
        # Through the link, the parent with a quarn.json would be two levels up, or one.
        os.symlink(self.path("project", "app"), self.path("elsewhere", "deeper", "link"))
        os.symlink(self.path("elsewhere", "deeper", "deepest"), self.path("project", "link"))
        for where, notice in (("elsewhere/deeper/link", NOTICE % ".."),
                              ("project/link", NOTICE % "../..")):
            with self.subTest(where):
                result = self.run_in(where, "add", "card")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.decode().startswith(notice + "📥 Fetching card"),
                                result.stdout)
        self.assertEqual(self.read("project", "app", "components", "quarn", "card.tsx"),
                         template("ui/card.tsx"))


if __name__ == "__main__":
    unittest.main()
