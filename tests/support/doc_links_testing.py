"""Relative links of Markdown pages: which lead nowhere (the file or folder is missing, or an
anchor `page.md#section` names no heading of that page as GitHub makes its anchors). Used on
the repository's pages and on the user guide a package installs."""

import glob
import os
import re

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


def user_guide_files(root):
    """The files of root/docs (the user guide), relative to it, with "/", in order."""
    guide = os.path.join(root, "docs")
    return sorted(os.path.relpath(os.path.join(folder, name), guide).replace(os.sep, "/")
                  for folder, _, names in os.walk(guide) for name in names)


# Pages of the repository that the packages do not carry: the contributor guide and what it
# points into. A link from the user guide to one of them leads nowhere in a package, by design.
CONTRIBUTOR_PAGES = ("CONTRIBUTING.md", "bench/", "tests/")


def installed_guide_links_broken(doc_dir, elsewhere=()):
    """The links of an installed README.md and docs/ (as a package puts them in doc_dir) that
    lead nowhere, but those into the contributor pages and those to the files `elsewhere`
    (names relative to doc_dir that the package carries in another form)."""
    paths = [os.path.join(doc_dir, "README.md")]
    paths += sorted(glob.glob(os.path.join(doc_dir, "docs", "**", "*.md"), recursive=True))
    broken = []
    for page, link, why in broken_links(paths, doc_dir):
        target = os.path.normpath(os.path.join(os.path.dirname(page), link.partition("#")[0]))
        target = target.replace(os.sep, "/")
        if not target.startswith(CONTRIBUTOR_PAGES) and target not in elsewhere:
            broken.append((page, link, why))
    return broken
