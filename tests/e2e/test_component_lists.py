"""The hand-written places that name every built-in component follow the template folder
(src/assets/templates/ui/): the README's list, the browser README's count and the browser
test page, which must render each one. Reads files only: no quarn run, no browser."""

import glob
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quarn_testing import ROOT, components  # noqa: E402

BROWSER_DIR = os.path.join(ROOT, "tests", "browser")
# import { Tabs, TabsList as List } from "@/components/quarn/tabs";
IMPORT = re.compile(r"""^import\s*\{([^}]*)\}\s*from\s*["']@/components/quarn/([a-z0-9-]+)["']""",
                    re.M)
NUMBER_WORDS = ("zero one two three four five six seven eight nine ten eleven twelve thirteen "
                "fourteen fifteen sixteen seventeen eighteen nineteen twenty").split()


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def rendered_components(paths):
    """{component: [files]} for each component that a file imports from its place in the
    project and renders: one of the imported names written as a JSX element."""
    found = {}
    for path in paths:
        text = read(path)
        for names, component in IMPORT.findall(text):
            locals_ = [name.split(" as ")[-1].strip() for name in names.split(",") if name.strip()]
            if any(re.search(r"<%s[\s/>]" % re.escape(name), text) for name in locals_):
                found.setdefault(component, []).append(os.path.relpath(path, ROOT))
    return found


class ComponentListsTest(unittest.TestCase):
    def test_the_readme_lists_every_template(self):
        readme = read(os.path.join(ROOT, "README.md"))
        listed = re.search(r"Built-in components:\s+([a-z0-9,\s-]+)\.", readme)
        self.assertIsNotNone(listed, "README.md: no line 'Built-in components: ...'")
        self.assertEqual([name.strip() for name in listed.group(1).split(",")], components())

    def test_the_browser_readme_counts_the_templates(self):
        text = read(os.path.join(BROWSER_DIR, "README.md"))
        counted = re.search(r"renders all\s+(\w+)\s+components", text)
        self.assertIsNotNone(counted, "tests/browser/README.md: no 'renders all N components'")
        count = len(components())
        self.assertEqual(counted.group(1),
                         NUMBER_WORDS[count] if count < len(NUMBER_WORDS) else str(count))

    def test_the_browser_test_page_renders_every_template(self):
        # The page and what it sits in: the fixtures' layouts hold the ThemeProvider.
        pages = glob.glob(os.path.join(BROWSER_DIR, "test-page", "**", "*.tsx"), recursive=True)
        layouts = glob.glob(os.path.join(BROWSER_DIR, "fixtures", "*", "**", "layout.tsx"),
                            recursive=True)
        self.assertTrue(pages and layouts, "no test page or fixture layout found")
        rendered = rendered_components(pages + layouts)
        missing = [name for name in components() if name not in rendered]
        self.assertEqual(missing, [], "templates that tests/browser/test-page/page.tsx (or the "
                         "fixtures' layout.tsx) neither imports nor renders; check.mjs should "
                         "check them too")
        self.assertEqual(sorted(set(rendered) - set(components())), [],
                         "the test page imports components that have no template")


if __name__ == "__main__":
    unittest.main()
