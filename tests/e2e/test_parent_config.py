"""Run below the project: with no quarn.json in the working directory but one in a folder
above, both commands say where it is, first, and then work in the working directory with the
defaults as everywhere else."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import (ProjectTestCase, clean_env, free_port, run_quarn,  # noqa: E402
                           template, write_config)

NOTICE = "ℹ No quarn.json here: %s has one. Run quarn there to use it.\n"
INIT = ("🚀 Initializing Quarn...\n✔ Created quarn.json\n✔ Created lib/utils.ts\n"
        "✔ Created app/globals.css (Quarn Design Tokens)\n\n✨ Quarn initialized successfully!\n")
ADD = "📥 Fetching badge...\n✔ Added badge to components/quarn/badge.tsx\n"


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
                    self.assertEqual(lines, NOTICE % above + output)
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
            "\x1b[33m" + (NOTICE % "..")[:-1] + "\x1b[0m\n\x1b[96m📥 Fetching\x1b[0m"),
            result.stdout)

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
