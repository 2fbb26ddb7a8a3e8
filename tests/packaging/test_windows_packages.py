"""What scripts/package.sh ships for Windows x64: the @quarn/win32-x64 npm tarball, listed by
the quarn package, and the .zip of quarn.exe, its man page as text, the README, the licence
and the third-party notices; the executable imports only system DLLs and runs under wine."""

import glob
import json
import os
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "win"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import check_imports  # noqa: E402
from quarn_testing import unavailable  # noqa: E402
from user_docs_testing import missing_user_texts  # noqa: E402

PACKAGES = os.path.join(ROOT, "build", "packages")
OBJDUMP = "x86_64-w64-mingw32-objdump"


def only(pattern):
    found = glob.glob(os.path.join(PACKAGES, pattern))
    if len(found) != 1:
        raise AssertionError("expected one %s in %s, found %s" % (pattern, PACKAGES, found))
    return found[0]


def tar_json(path, member):
    with tarfile.open(path) as tar:
        return json.load(tar.extractfile(member))


class WindowsPackagesTest(unittest.TestCase):
    def setUp(self):
        if not glob.glob(os.path.join(PACKAGES, "*")):
            raise unavailable("no packages in %s: run scripts/package.sh" % PACKAGES)
        self.work = tempfile.TemporaryDirectory(prefix="quarn-win-package-")
        self.addCleanup(self.work.cleanup)

    def test_platform_package_carries_quarn_exe_for_win32_x64(self):
        tarball = only("quarn-win32-x64-*.tgz")
        manifest = tar_json(tarball, "package/package.json")
        self.assertEqual(manifest["name"], "@quarn/win32-x64")
        self.assertEqual((manifest["os"], manifest["cpu"]), (["win32"], ["x64"]))
        with tarfile.open(tarball) as tar:
            self.assertIn("package/bin/quarn.exe", tar.getnames())
            tar.extract("package/bin/quarn.exe", self.work.name)
            # The notices of the mingw-w64 runtime and winpthreads linked into quarn.exe.
            with open(os.path.join(ROOT, "THIRD-PARTY-NOTICES"), "rb") as f:
                self.assertEqual(tar.extractfile("package/THIRD-PARTY-NOTICES").read(), f.read())
        exe = os.path.join(self.work.name, "package", "bin", "quarn.exe")
        dlls = check_imports.imported_dlls(OBJDUMP, exe)
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(check_imports.disallowed(dlls), [])

        quarn = tar_json(only("quarn-[0-9]*.tgz"), "package/package.json")
        self.assertEqual(quarn["optionalDependencies"].get("@quarn/win32-x64"), manifest["version"])

    def test_zip_holds_the_executable_the_text_man_page_the_readme_licence_and_notices(self):
        archive = only("quarn-*-win32-x64.zip")
        top = os.path.basename(archive)[:-len(".zip")]
        with zipfile.ZipFile(archive) as z:
            names = sorted(z.namelist())
            z.extractall(self.work.name)
        files = [n for n in names if not n.endswith("/")]
        self.assertEqual(files, ["%s/%s" % (top, n) for n in
                                 ["LICENSE", "README.txt", "THIRD-PARTY-NOTICES", "quarn.exe",
                                  "quarn.txt"]])
        with open(os.path.join(self.work.name, top, "quarn.txt"), "rb") as f:
            text = f.read()
        self.assertIn(b"quarn add", text)
        self.assertIn(b"quarn is free software under the MIT License", b" ".join(text.split()))
        self.assertNotIn(b"\x08", text)  # no overstrike left from the terminal rendering
        # Text for Notepad: CRLF on every line.
        self.assertTrue(text.endswith(b"\r\n"))
        self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        # The README the messages point to: the npm package's page, as text for Notepad, with
        # what the messages send the user there for.
        with open(os.path.join(self.work.name, top, "README.txt"), "rb") as f:
            readme = f.read()
        with open(os.path.join(ROOT, "npm", "quarn", "README.md"), "rb") as f:
            self.assertEqual(readme, f.read().replace(b"\n", b"\r\n"))
        self.assertEqual(missing_user_texts(readme.decode("utf-8")), [])
        # The repository's texts, with CRLF line ends.
        for name in ("LICENSE", "THIRD-PARTY-NOTICES"):
            with self.subTest(text=name):
                with open(os.path.join(ROOT, name), "rb") as f:
                    text = f.read()
                self.assertNotIn(b"\r", text)
                with open(os.path.join(self.work.name, top, name), "rb") as f:
                    self.assertEqual(f.read(), text.replace(b"\n", b"\r\n"))

        exe = os.path.join(self.work.name, top, "quarn.exe")
        self.assertEqual(check_imports.disallowed(check_imports.imported_dlls(OBJDUMP, exe)), [])
        prefix = os.path.join(ROOT, "build", "win", "wineprefix")
        ran = subprocess.run([os.path.join(ROOT, "scripts", "wine-run.sh"), prefix, exe, "--help"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn(b"Initialize Quarn in your project", ran.stdout)


if __name__ == "__main__":
    unittest.main()
