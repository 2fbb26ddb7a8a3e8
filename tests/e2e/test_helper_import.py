"""The import of the class-name helper that `quarn add` writes, as TypeScript's own compiler
resolves it: a helper with a project's file of the same name beside it (lib/utils.ts before
quarn's lib/utils.tsx) is reached by naming its extension where the project allows that,
and otherwise one yellow line says which file the import reaches instead.

Runs tsc from scripts/bootstrap.sh test (pinned in scripts/package-managers.txt)."""

import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from package_managers import TOOLS, pinned_versions  # noqa: E402
from quarn_testing import (ProjectTestCase, clean_env, template, unavailable,  # noqa: E402
                           write_config)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "fixtures")
OWN = "export const own = 1;\n"


def tsc():
    """The pinned tsc, or the reason it cannot run here."""
    path = os.path.join(TOOLS, "typescript-" + pinned_versions()["typescript"], "bin", "tsc")
    if not os.path.isfile(path):
        raise unavailable("%s is missing: run scripts/bootstrap.sh test" % path)
    return path


class HelperImportTest(ProjectTestCase):
    def setUp(self):
        self.tsc = tsc()
        super().setUp()

    def project(self, allow_ts_extensions, own_file):
        """create-next-app's tsconfig.json, allowImportingTsExtensions as asked, the helper at
        lib/utils.tsx and, when `own_file`, the project's own lib/utils.ts."""
        with open(os.path.join(FIXTURES, "root-app", "tsconfig.json"), encoding="utf-8") as f:
            config = json.load(f)
        if allow_ts_extensions:
            config["compilerOptions"]["allowImportingTsExtensions"] = True
        with open(self.path("tsconfig.json"), "w", encoding="utf-8") as f:
            json.dump(config, f)
        write_config(self.dir, style_dir="lib/utils.tsx")
        os.makedirs(self.path("lib"))
        with open(self.path("lib", "utils.tsx"), "wb") as f:
            f.write(template("base/utils.ts"))
        if own_file:
            with open(self.path("lib", "utils.ts"), "w", encoding="utf-8") as f:
                f.write(OWN)

    def resolved(self, specifier):
        """The file tsc resolves `specifier` to from the project's files, and what it reports
        on the card's line that imports it ("card.tsx(3,...): error TS...")."""
        result = subprocess.run([self.tsc, "--noEmit", "-p", ".", "--traceResolution"],
                                cwd=self.dir, env=clean_env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        output = result.stdout.decode()
        found = re.search(r"======== Module name '%s' was successfully resolved to '([^']+)'"
                          % re.escape(specifier), output)
        self.assertIsNotNone(found, output[-3000:])
        on_the_line = [line for line in output.splitlines()
                       if re.match(r"components/quarn/card\.tsx\(3,\d+\): error", line)]
        return os.path.relpath(found.group(1), os.path.realpath(self.dir)), on_the_line

    def test_the_helpers_import_reaches_it_or_a_line_says_what_it_reaches(self):
        notice = ("⚠ Components import lib/utils.tsx as ../../lib/utils, which TypeScript "
                  "resolves to lib/utils.ts: rename one of the two files, or turn on "
                  "allowImportingTsExtensions.")
        not_cn = ("components/quarn/card.tsx(3,10): error TS2305: Module "
                  "'\"../../lib/utils\"' has no exported member 'cn'.")
        cases = [
            # (allowImportingTsExtensions, the project's own lib/utils.ts, the specifier
            #  written, the file tsc reaches, tsc's errors on that line, quarn's last line)
            (False, False, "@/lib/utils", "lib/utils.tsx", [],
             "✔ Added card to components/quarn/card.tsx"),
            (True, True, "@/lib/utils.tsx", "lib/utils.tsx", [],
             "✔ Added card to components/quarn/card.tsx"),
            (False, True, "../../lib/utils", "lib/utils.ts", [not_cn], notice),
        ]
        for allow, own, specifier, reached, errors, last_line in cases:
            with self.subTest(allow_ts_extensions=allow, own_file=own):
                self.setUp()
                self.project(allow, own)
                result = self.quarn("add", "card")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode().splitlines()[-1], last_line)
                written = self.read("components", "quarn", "card.tsx").decode()
                self.assertIn('\nimport { cn } from "%s";\n' % specifier, written)
                self.assertEqual(self.resolved(specifier), (reached, errors))

if __name__ == "__main__":
    unittest.main()
