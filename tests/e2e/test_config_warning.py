"""A quarn.json that cannot be used: both commands fall back to the defaults and say why in
one yellow line before anything else; a missing file, or extra keys, stay silent."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, clean_env, free_port,  # noqa: E402
                           template)
from other_user_testing import NOBODY, as_nobody, reachable_copy, reachable_dir  # noqa: E402

INIT_REST = ("🚀 Initializing Quarn...\nℹ Quarn is already initialized.\n"
             "✔ Created lib/utils.ts\n✔ Created app/globals.css (Quarn Design Tokens)\n"
             "\n✨ Quarn initialized successfully!\n")
ADD_REST = "📥 Fetching card...\n✔ Added card to components/quarn/card.tsx\n"

VALID = '{\n  "style_dir": "mine/cn.ts",\n  "components_dir": "mine/ui",\n  "registry_url": null\n}'

# (name, bytes of quarn.json, reason in the warning)
BROKEN = [
    ("trailing comma", b'{\n  "style_dir": "a",\n  "components_dir": "b",\n}\n',
     "JSON syntax error at line 4, column 1"),
    ("text after the object", VALID.encode() + b"\n}", "JSON syntax error at line 6, column 1"),
    ("unquoted key", b'{style_dir: "a"}', "JSON syntax error at line 1, column 2"),
    ("comment", b'// mine\n' + VALID.encode(), "JSON syntax error at line 1, column 1"),
    ("empty", b"", "empty file"),
    ("byte-order mark", b"\xef\xbb\xbf" + VALID.encode(), "byte-order mark at the start"),
    ("not UTF-8", b'{"style_dir": "caf\xe9", "components_dir": "b"}',
     "invalid UTF-8 at line 1, column 19"),
    ("registry_url a number",
     b'{"style_dir": "a", "components_dir": "b", "registry_url": 8080}',
     "registry_url must be a string or null"),
    ("registry_url an object",
     b'{"style_dir": "a", "components_dir": "b", "registry_url": {"url": "x"}}',
     "registry_url must be a string or null"),
    ("style_dir null", b'{"style_dir": null, "components_dir": "b"}',
     "style_dir must be a string"),
    ("components_dir a list", b'{"style_dir": "a", "components_dir": ["b"]}',
     "components_dir must be a string"),
    ("components_dir missing", b'{"style_dir": "a", "registry_url": null}',
     "missing key components_dir"),
    ("style_dir miscased", b'{"styleDir": "a", "Style_Dir": "a", "components_dir": "b"}',
     'key "Style_Dir" should read style_dir'),
    ("a duplicate key",
     b'{"style_dir": "a", "components_dir": "b", "registry_url": null, "registry_url": "x"}',
     'duplicate key "registry_url"'),
    ("a string", b'"lib/utils.ts"', "not a JSON object"),
    ("an array of two", b'["a", "b"]', "an array must hold exactly 3 values"),
]




def warning(reason):
    return "⚠ quarn.json is not valid (%s): using the defaults.\n" % reason


class ConfigWarningTest(ProjectTestCase):
    def setUp(self):
        super().setUp()
        # The defaults name a public registry: a closed local proxy keeps it unreached, so the
        # embedded copy serves.
        closed = "http://127.0.0.1:%d" % free_port()
        self.env = clean_env(https_proxy=closed, http_proxy=closed)

    def write(self, content):
        with open(self.path("quarn.json"), "wb") as f:
            f.write(content)

    def check_both_commands(self, make, reason, unprivileged=False):
        """Runs init and add in a project prepared by `make`; both must print the warning
        for `reason` first and then work with the defaults."""
        for command, rest, written in (("init", INIT_REST, "lib/utils.ts"),
                                       ("add", ADD_REST, "components/quarn/card.tsx")):
            with self.subTest(command=command):
                self.setUp()
                # Root reads any file: the unreadable case runs as nobody, who must reach the
                # program and the project even from a clone in a private directory.
                as_other_user = unprivileged and os.geteuid() == 0
                if as_other_user:
                    self.dir = reachable_dir(self)
                make()
                args = ["init"] if command == "init" else ["add", "card"]
                program, prefix = QUARN, []
                if as_other_user:
                    for path in (self.dir, self.path("quarn.json")):
                        os.chown(path, NOBODY, NOBODY)
                    program, prefix = reachable_copy(self, QUARN), as_nobody()
                result = subprocess.run(prefix + [program, *args], cwd=self.dir, env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.stdout.decode(), warning(reason) + rest)
                self.assertTrue(os.path.isfile(self.path(written)))

    def test_broken_files_are_named_and_kept(self):
        for name, content, reason in BROKEN:
            with self.subTest(name):
                self.check_both_commands(lambda: self.write(content), reason)
                self.assertEqual(self.read("quarn.json"), content)

    def test_a_directory(self):
        self.check_both_commands(lambda: os.mkdir(self.path("quarn.json")), "not a regular file")

    def test_a_fifo_is_not_read(self):
        # Reading it would wait for a writer forever.
        self.check_both_commands(lambda: os.mkfifo(self.path("quarn.json")),
                                 "not a regular file")

    def test_an_unreadable_file(self):
        self.check_both_commands(lambda: (self.write(VALID.encode()),
                                          os.chmod(self.path("quarn.json"), 0)),
                                 "Permission denied (os error 13)", unprivileged=True)

    def test_warning_is_one_yellow_line(self):
        self.write(b"{")
        result = self.quarn("add", "card", env=dict(self.env, CLICOLOR_FORCE="1"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.decode().startswith(
            "\x1b[33m⚠ quarn.json is not valid (JSON syntax error at line 1, column 2): using "
            "the defaults.\x1b[0m\n\x1b[96m📥 Fetching"), result.stdout)

    def test_missing_file_extra_keys_and_the_array_form_stay_silent(self):
        usable = {
            "extra keys": ('{"$schema": "x", "style_dir": "mine/cn.ts", "components_dir": '
                           '"mine/ui", "registry_url": null, "aliases": {"ui": [1, {}]}}'),
            "array form": '["mine/cn.ts", "mine/ui", null]',
        }
        for name, text in usable.items():
            with self.subTest(name):
                self.setUp()
                self.write(text.encode())
                result = self.quarn("add", "card", env=self.env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), "📥 Fetching card...\n"
                                 "✔ Added card to mine/ui/card.tsx\n")
                result = self.quarn("init", env=self.env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.decode().startswith("🚀 Initializing Quarn...\n"))
                self.assertEqual(self.read("mine", "cn.ts"), template("base/utils.ts"))
        self.setUp()
        result = self.quarn("add", "card", env=self.env)
        self.assertEqual(result.stdout.decode(), ADD_REST)
        self.assertFalse(os.path.exists(self.path("quarn.json")))


if __name__ == "__main__":
    unittest.main()
