"""What every package's user document must hold: the texts quarn's own messages send the
user to ("see the README": the cn helper's lines, the steps for merging the design tokens)
and the settings a user looks up (quarn.json's fields, the company-network variables,
QUARN_DEBUG). The expected texts come from the templates and the man page, so a new token,
helper line or variable there reaches every package's document or fails this check."""

import os
import re

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TEMPLATES = os.path.join(ROOT, "src", "assets", "templates")


def _read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def helper_lines():
    """The non-empty lines of the cn helper that init writes."""
    return [line for line in _read(TEMPLATES, "base", "utils.ts").splitlines() if line.strip()]


def design_token_names():
    """What the merge steps must name: each at-rule kind of quarn's sheet and each utility."""
    sheet = _read(TEMPLATES, "base", "globals.css")
    names = ["@custom-variant dark", "@theme", "@layer base", '@import "tailwindcss"']
    names += re.findall(r"^@utility ([\w-]+)", sheet, re.M)
    return names


def documented_variables():
    """The environment variables the man page's ENVIRONMENT section lists."""
    page = _read("doc", "quarn.1.in")
    section = page.split(".SH ENVIRONMENT", 1)[1].split("\n.SH ", 1)[0]
    return sorted(set(re.findall(r"\b(?:[A-Z][A-Z0-9]*_)+[A-Z0-9]+\b|\bCLICOLOR\b|\bNETRC\b",
                                 section)))


PROXY_VARIABLES = ["https_proxy", "http_proxy", "no_proxy"]
CONFIG_FIELDS = ["style_dir", "components_dir", "registry_url"]


def missing_user_texts(document):
    """The expected texts that `document` (a package's README as text) lacks."""
    flat = " ".join(document.replace("\r\n", "\n").split())
    wanted = [" ".join(line.split()) for line in helper_lines()]
    wanted += design_token_names() + CONFIG_FIELDS + PROXY_VARIABLES
    wanted += documented_variables() + ["QUARN_DEBUG"]
    return [text for text in wanted if text not in flat]
