"""Every relative link in README.md, CONTRIBUTING.md and docs/ leads somewhere: the file or
folder exists, and an anchor (`page.md#section`) names a heading of that page as GitHub makes
its anchors. Reads files only: no quarn run."""

import glob
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import ROOT  # noqa: E402

FENCE = re.compile(r"^ {0,3}(```|~~~).*?^ {0,3}\1[^\n]*$", re.M | re.S)
INLINE_CODE = re.compile(r"`+[^`]*`+")
# [text](target "title"), ![alt](target), [text]: target, <img src="..."> and <a href="...">.
INLINE_LINK = re.compile(r"\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", re.M)
HTML_LINK = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)=\"([^\"]*)\"", re.I)
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$", re.M)
HTML_ANCHOR = re.compile(r"<a\b[^>]*?\b(?:name|id)=\"([^\"]+)\"", re.I)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def without_code(text):
    """The text with fenced blocks and inline code spans blanked: links and headings there
    are examples, not links."""
    text = FENCE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    return INLINE_CODE.sub(lambda m: " " * len(m.group(0)), text)


def github_anchor(heading):
    """The anchor GitHub gives a heading: its text as rendered (links as their text, code and
    emphasis marks dropped), lower case, without characters other than letters, digits, `_`,
    `-` and spaces, spaces as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "").replace("*", "")
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


def anchors_of(path):
    """The anchors a Markdown page offers: its headings' (a repeated one as GitHub numbers it,
    -1, -2, ...) and the names and ids of its HTML anchors."""
    text = read(path)
    found = set(HTML_ANCHOR.findall(text))
    counts = {}
    for _level, heading in HEADING.findall(FENCE.sub("", text)):
        anchor = github_anchor(heading)
        found.add(anchor if anchor not in counts else "%s-%d" % (anchor, counts[anchor]))
        counts[anchor] = counts.get(anchor, 0) + 1
    return found


def links_of(text):
    text = without_code(text)
    return INLINE_LINK.findall(text) + REFERENCE.findall(text) + HTML_LINK.findall(text)


def broken_links(paths, root):
    """(page, link, why) for each relative link of the Markdown files `paths` that leads
    nowhere; page as relative to `root`."""
    broken = []
    for path in paths:
        for link in links_of(read(path)):
            if not link or re.match(r"^[a-z][a-z0-9+.-]*:", link, re.I) or link.startswith("//"):
                continue  # a web address (https:, mailto:), not a file of the repository
            target, _, anchor = link.partition("#")
            page = os.path.normpath(os.path.join(os.path.dirname(path), target)) if target else path
            why = None
            if not os.path.exists(page):
                why = "no such file"
            elif anchor and not page.endswith(".md"):
                why = "an anchor into a file that is not Markdown"
            elif anchor and anchor not in anchors_of(page):
                why = "no heading with this anchor in %s" % os.path.relpath(page, root)
            if why:
                broken.append((os.path.relpath(path, root), link, why))
    return broken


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
