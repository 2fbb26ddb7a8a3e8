"""The man page quarn(1) as `cmake --install` puts it: man renders it without warnings, finds
it under the prefix, and it names every command, option, exit status, environment variable,
configuration key and built-in component."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from packaging_testing import install_build, project_version, require_program, run  # noqa: E402
from quarn_testing import components, environment_variables  # noqa: E402


def sections(page):
    """The rendered page as {heading: body text}; headings stand at the left margin."""
    found, heading = {}, None
    for line in page.splitlines():
        if line and not line[0].isspace():
            heading = line.strip()
            found.setdefault(heading, "")
        elif heading is not None:
            found[heading] += line + "\n"
    return found


def tags(body):
    """The tags of a section's tagged paragraphs. A tag stands at indent 7 and its paragraph
    at indent 14: on the next line, or on the same line when the tag is short."""
    lines = body.splitlines() + [""]
    found = []
    for line, following in zip(lines, lines[1:]):
        if not re.match(r"^ {7}\S", line):
            continue
        short = re.match(r"^ {7}(\S(?:.*?\S)?) {2,}(?=\S)", line)
        if short and short.end() == 14:
            found.append(short.group(1))
        elif re.match(r"^ {14}\S", following):
            found.append(line.strip())
    return found


class ManPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-man-")
        cls.prefix = install_build(os.path.join(cls.tmp, "prefix"))
        cls.page_file = os.path.join(cls.prefix, "share", "man", "man1", "quarn.1")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def render(self):
        require_program(self, "man")
        # The C locale gives plain ASCII; man strips the bold when writing to a pipe.
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C", LANG="C")
        env.pop("MAN_KEEP_FORMATTING", None)
        # groff's warning class "w" is every warning ("all" leaves out undefined macros).
        return run(["man", "--warnings=w", "-l", self.page_file], env=env)

    def test_renders_without_warnings(self):
        rendered = self.render()
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        self.assertRegex(rendered.stdout, r"^QUARN\(1\)")
        self.assertIn("quarn %s" % project_version(), rendered.stdout.splitlines()[-1])

    def test_man_finds_the_installed_page(self):
        require_program(self, "man")
        found = run(["man", "-M", os.path.join(self.prefix, "share", "man"), "-w", "quarn"])
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertEqual(found.stdout.strip(), self.page_file)

    def test_names_every_command_option_status_and_variable(self):
        page = sections(self.render().stdout)
        synopsis = " ".join(page.get("SYNOPSIS", "").split())
        for usage in ("quarn init", "quarn add [-o|--overwrite] COMPONENT",
                      "quarn help [init|add]", "-h|--help"):
            self.assertIn(usage, synopsis)
        expected_tags = [
            ("COMMANDS", ["init", "add COMPONENT", "help [init|add]"]),
            ("OPTIONS", ["-o, --overwrite", "-h, --help"]),
            ("CONFIGURATION", ["style_dir", "components_dir", "registry_url"]),
            ("EXIT STATUS", ["0", "1", "2", "101", "130"]),
        ]
        for heading, expected in expected_tags:
            with self.subTest(section=heading):
                self.assertIn(heading, page)
                self.assertEqual(tags(page[heading]), expected)
        # Every setting in quarn's table of the variables it reads, and nothing else: a
        # diagnostic switch may be named or not, the system's own (HOME, PATH) are not tags.
        self.assertIn("ENVIRONMENT", page)
        named = [name for tag in tags(page["ENVIRONMENT"]) for name in tag.split(", ")]
        self.assertEqual(sorted(set(named) - set(environment_variables("kDiagnostic"))),
                         sorted(environment_variables("kSetting")))
        self.assertEqual(len(named), len(set(named)), named)
        # The list comes from the template directory at build time.
        listed = re.findall(r"[a-z][a-z-]*", page["COMPONENTS"].partition(":")[2]
                            .partition(".")[0])
        self.assertEqual(listed, components())
        for name in ("quarn.json", "app/globals.css", "lib/utils.ts"):
            self.assertIn(name, page["FILES"])


if __name__ == "__main__":
    unittest.main()
