"""The Linux arm64 package from scripts/package.sh. npm, told that the machine is arm64
(--cpu=arm64 --os=linux --libc=glibc, as for an image built elsewhere), picks
@quarn/linux-arm64 from the local tarballs; its executable then runs under qemu-user:
help, a usage error, init, an offline add, and an add from a registry on 127.0.0.1 through
Debian's libcurl4:arm64 (multiarch)."""

import filecmp
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from packaging_testing import (ROOT, NpmSandbox, installed_packages,  # noqa: E402
                               require_program, run)
from quarn_testing import Registry, clean_env, template, write_config  # noqa: E402

ELF_MACHINE_AARCH64 = 183


class Arm64Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        npm_version = run(["npm", "--version"]).stdout.strip()
        if int(npm_version.split(".")[0]) < 10:
            raise AssertionError("npm %s lacks --cpu and --libc: needs npm 10 or later"
                                 % npm_version)
        cls.tmp = tempfile.mkdtemp(prefix="quarn-arm64-")
        cls.sandbox = NpmSandbox(cls.tmp).__enter__()
        try:
            cls.project = cls.sandbox.install("arm64", "--cpu=arm64", "--os=linux",
                                              "--libc=glibc")
        except BaseException:
            cls.tearDownClass()
            raise
        cls.binary = os.path.join(cls.project, "node_modules", "@quarn", "linux-arm64", "bin",
                                  "quarn")

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.__exit__(None, None, None)
        shutil.rmtree(cls.tmp, True)

    def setUp(self):
        self.qemu = require_program(self, "qemu-aarch64")
        self.dir = tempfile.mkdtemp(prefix="project-", dir=self.tmp)

    def quarn(self, *args):
        return run([self.qemu, self.binary, *args], cwd=self.dir, env=clean_env())

    def read(self, *parts):
        with open(os.path.join(self.dir, *parts), "rb") as f:
            return f.read()

    def test_npm_installs_the_arm64_package_for_an_arm64_machine(self):
        self.assertEqual(set(installed_packages(self.project)), {"quarn", "@quarn/linux-arm64"})
        with open(self.binary, "rb") as executable:
            header = executable.read(20)
        self.assertEqual(header[:4], b"\x7fELF")
        self.assertEqual(int.from_bytes(header[18:20], "little"), ELF_MACHINE_AARCH64)
        # npm linked the launcher, which runs on any Node; it is no executable of its own.
        self.assertTrue(filecmp.cmp(os.path.join(self.project, "node_modules", ".bin", "quarn"),
                                    os.path.join(ROOT, "npm", "quarn", "bin", "quarn"),
                                    shallow=False))
        self.assertEqual(self.sandbox.requests, [])

    def test_the_launcher_picks_the_arm64_executable_for_linux_arm64(self):
        platform_js = os.path.join(self.project, "node_modules", "quarn", "lib", "platform.js")
        found = run(["node", "-e", "process.stdout.write(require(process.argv[1])"
                     ".findBinary('linux', 'arm64').binary || '')", platform_js])
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertEqual(os.path.realpath(found.stdout), os.path.realpath(self.binary))

    def test_help_and_usage_error(self):
        shown = self.quarn("--help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("Usage: quarn", shown.stdout)
        # The parser reports through an exception: unwinding works in the static runtime.
        bare = self.quarn()
        self.assertEqual(bare.returncode, 2, bare.stderr)
        self.assertIn("Usage: quarn", bare.stderr)

    def test_init_and_offline_add(self):
        done = self.quarn("init")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("app", "globals.css"), template("base/globals.css"))
        self.assertEqual(self.read("lib", "utils.ts"), template("base/utils.ts"))
        write_config(self.dir)  # registry_url null
        added = self.quarn("add", "card")
        self.assertEqual(added.returncode, 0, added.stderr)
        self.assertEqual(self.read("components", "quarn", "card.tsx"), template("ui/card.tsx"))
        missing = self.quarn("add", "no-such")
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stderr,
                         "Error: Component 'no-such' not found in registry or local cache.\n")

    def test_add_from_a_registry_on_loopback(self):
        served = b"// from the registry on 127.0.0.1\n" + template("ui/card.tsx")
        with Registry({"/ui/card.tsx": (200, {"Content-Type": "text/plain"}, served)}) as registry:
            write_config(self.dir, registry_url=registry.url)
            added = self.quarn("add", "card")
        self.assertEqual(added.returncode, 0, added.stderr)
        self.assertEqual(registry.requests, ["/ui/card.tsx"])
        self.assertEqual(self.read("components", "quarn", "card.tsx"), served)


if __name__ == "__main__":
    unittest.main()
