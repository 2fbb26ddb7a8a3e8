"""Every relative link in README.md, CONTRIBUTING.md and docs/ leads somewhere: the file or
folder exists, and an anchor (`page.md#section`) names a heading of that page as GitHub makes
its anchors. Reads files only: no quarn run."""

import glob
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from doc_links_testing import broken_links, github_anchor, links_of, read  # noqa: E402
from quarn_testing import ROOT  # noqa: E402


def documents(root):
    paths = [os.path.join(root, "README.md"), os.path.join(root, "CONTRIBUTING.md")]
    return paths + sorted(glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True))


class DocLinksTest(unittest.TestCase):
    def test_every_relative_link_resolves(self):
        paths = documents(ROOT)
        self.assertTrue(all(os.path.exists(path) for path in paths), paths)
        self.assertGreater(len(paths), 3, "no pages found in docs/")
        # Read right: the pages hold relative links with and without anchors.
        links = [link for path in paths for link in links_of(read(path))]
        self.assertTrue(any("#" in link and not link.startswith("#") for link in links), links)
        self.assertEqual(broken_links(paths, ROOT), [])

    def test_anchors_are_made_as_github_makes_them(self):
        cases = [
            ("Using quarn", "using-quarn"),
            ("quarn.json", "quarnjson"),
            ("Where the components find `cn`", "where-the-components-find-cn"),
            ("Merging quarn's design tokens", "merging-quarns-design-tokens"),
            ("From the tarballs, until quarn is on the npm registry",
             "from-the-tarballs-until-quarn-is-on-the-npm-registry"),
            ("Windows (x64)", "windows-x64"),
            ("macOS (x86-64 and arm64)", "macos-x86-64-and-arm64"),
            ("Why the built-in copy?", "why-the-built-in-copy"),
            ("**Bold** and [a link](x.md)", "bold-and-a-link"),
            ("style_dir: a key", "style_dir-a-key"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading=heading):
                self.assertEqual(github_anchor(heading), anchor)

    def test_a_broken_link_or_anchor_is_reported(self):
        root = tempfile.mkdtemp(prefix="quarn-doc-links-")
        self.addCleanup(shutil.rmtree, root, True)
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "guide.md"), "w", encoding="utf-8") as f:
            f.write("# Guide\n\n## Twice\n\n## Twice\n\n```md\n## Not a heading\n```\n")
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write("[ok](docs/guide.md#twice) [ok](docs/guide.md#twice-1) [ok](#readme)\n"
                    "# Readme\n"
                    "[gone](docs/gone.md) [no anchor](docs/guide.md#twice-2)\n"
                    "[in a code block](docs/guide.md#not-a-heading)\n"
                    "![picture](docs/missing.png) <img src=\"docs/missing.svg\">\n"
                    "[web](https://example.com/x.md#y) `[code](not/a/link.md)`\n")
        self.assertEqual(broken_links([os.path.join(root, "README.md")], root), [
            ("README.md", "docs/gone.md", "no such file"),
            ("README.md", "docs/guide.md#twice-2", "no heading with this anchor in docs/guide.md"),
            ("README.md", "docs/guide.md#not-a-heading",
             "no heading with this anchor in docs/guide.md"),
            ("README.md", "docs/missing.png", "no such file"),
            ("README.md", "docs/missing.svg", "no such file"),
        ])


if __name__ == "__main__":
    unittest.main()
