"""The npm packages from scripts/package.sh, installed from their tarballs only: after a
normal install node_modules/.bin/quarn is the native executable, with install scripts
disabled it is the Node launcher, and through npx both behave exactly like the executable
run directly. The launcher passes on the child's signal and explains a platform it has no
package for. A global install links the man page."""

import filecmp
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from packaging_testing import (ROOT, NpmSandbox, installed_packages, npm_tarball,  # noqa: E402
                               project_version, require_program, run)
from quarn_testing import clean_env, write_config, write_stand_in_npm  # noqa: E402

LAUNCHER_SOURCE = os.path.join(ROOT, "npm", "quarn", "bin", "quarn")

# What a user runs through npx, and the exit status it must give.
NPX_CASES = [
    (["init"], 0),
    (["add", "card"], 0),
    (["add", "no-such"], 1),
    ([], 2),
]


def node_platform():
    arch = run(["node", "-p", "process.arch"]).stdout.strip()
    return "linux-" + arch


def kill_if_running(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def tree(directory):
    """{relative path: bytes} of every file under `directory`."""
    files = {}
    for base, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory)] = f.read()
    return files


class NpmPackagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-npm-")
        cls.sandbox = NpmSandbox(cls.tmp).__enter__()
        try:
            cls.projects = {
                "normal": cls.sandbox.install("normal"),
                "ignore-scripts": cls.sandbox.install("ignore-scripts", "--ignore-scripts"),
                "omit-optional": cls.sandbox.install("omit-optional", "--omit=optional"),
                # As when another package manager runs the install script: it may start
                # node_modules/.bin/quarn with node, so the launcher must stay.
                "other-installer": cls.sandbox.install(
                    "other-installer",
                    env={"npm_config_user_agent": "pnpm/9.0.0 node/v20.0.0 linux x64"}),
            }
        except BaseException:
            cls.tearDownClass()
            raise
        cls.platform_package = "@quarn/" + node_platform()
        cls.binary = os.path.join(cls.projects["normal"], "node_modules",
                                  cls.platform_package, "bin", "quarn")

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.__exit__(None, None, None)
        shutil.rmtree(cls.tmp, True)

    def setUp(self):
        require_program(self, "npm")

    def bin(self, project):
        return os.path.join(self.projects[project], "node_modules", ".bin", "quarn")

    def workdir(self, parent):
        return tempfile.mkdtemp(prefix="work-", dir=parent)

    def test_only_the_local_tarballs_are_installed(self):
        expected = {
            "normal": {"quarn", self.platform_package},
            "ignore-scripts": {"quarn", self.platform_package},
            "omit-optional": {"quarn"},
            "other-installer": {"quarn", self.platform_package},
        }
        for project, names in expected.items():
            with self.subTest(project=project):
                installed = installed_packages(self.projects[project])
                self.assertEqual(set(installed), names)
                for name, resolved in installed.items():
                    self.assertTrue(resolved.startswith("file:"), (name, resolved))
                    self.assertTrue(resolved.endswith(os.path.basename(npm_tarball(name))),
                                    (name, resolved))
        # Offline, nothing reached even the stand-in registry.
        self.assertEqual(self.sandbox.requests, [])

    def test_bin_is_the_executable_after_install_and_the_launcher_without_scripts(self):
        with open(self.bin("normal"), "rb") as native:
            self.assertEqual(native.read(4), b"\x7fELF")
        self.assertTrue(filecmp.cmp(self.bin("normal"), self.binary, shallow=False))
        # The launcher stays when scripts are off, the package is missing, or npm did not
        # link the bin.
        for project in ("ignore-scripts", "omit-optional", "other-installer"):
            with self.subTest(project=project):
                self.assertTrue(filecmp.cmp(self.bin(project), LAUNCHER_SOURCE, shallow=False))
        # Without node on PATH the native one still runs; the launcher needs Node.
        no_node = clean_env(PATH=os.path.join(self.tmp, "empty"))
        native = run([self.bin("normal"), "--help"], env=no_node)
        self.assertEqual(native.returncode, 0, native.stderr)
        self.assertIn("Usage: quarn", native.stdout)
        self.assertNotEqual(run([self.bin("ignore-scripts"), "--help"], env=no_node).returncode, 0)

    def test_npx_gives_what_the_executable_gives(self):
        for project in ("normal", "ignore-scripts"):
            for args, status in NPX_CASES:
                with self.subTest(project=project, args=args):
                    through_npx = self.workdir(self.projects[project])
                    direct = self.workdir(self.tmp)
                    for directory in (through_npx, direct):
                        if args[:1] == ["add"]:
                            write_config(directory)  # registry_url null
                    npx = run(["npx", "--no", "quarn", *args], cwd=through_npx,
                              env=self.sandbox.env)
                    binary = run([self.binary, *args], cwd=direct, env=self.sandbox.env)
                    self.assertEqual(npx.returncode, status, npx.stderr)
                    self.assertEqual((npx.returncode, npx.stdout, npx.stderr),
                                     (binary.returncode, binary.stdout, binary.stderr))
                    self.assertEqual(tree(through_npx), tree(direct))
        no_such = run([self.binary, "add", "no-such"], cwd=direct, env=self.sandbox.env)
        self.assertEqual(no_such.stderr,
                         "Error: Component 'no-such' not found in registry or local cache.\n")

    def test_launcher_ends_as_the_child_ended(self):
        """The child killed by a signal, or the launcher sent one that it passes on: the
        launcher dies of the same signal. SIGUSR1 is one Node keeps for itself."""
        stand_in = os.path.join(self.tmp, "stand-in-bin")
        os.makedirs(stand_in, exist_ok=True)
        # Tells the test quarn's process id (its parent), then waits while quarn lives (a
        # minute at most).
        write_stand_in_npm(stand_in, 'echo $PPID > "$QUARN_TEST_PID.tmp"\n'
                           'mv "$QUARN_TEST_PID.tmp" "$QUARN_TEST_PID"\n'
                           'i=0\n'
                           'while kill -0 $PPID 2>/dev/null && [ $i -lt 1200 ]; do\n'
                           '  sleep 0.05; i=$((i + 1))\n'
                           'done\n')
        cases = [("child", signal.SIGTERM), ("child", signal.SIGUSR1),
                 ("child", signal.SIGKILL), ("launcher", signal.SIGTERM),
                 ("launcher", signal.SIGINT)]
        for target, sent in cases:
            with self.subTest(target=target, signal=sent.name):
                work = self.workdir(self.projects["ignore-scripts"])
                write_config(work)
                pid_file = os.path.join(work, "quarn.pid")
                env = dict(self.sandbox.env, QUARN_TEST_PID=pid_file,
                           PATH=stand_in + os.pathsep + self.sandbox.env["PATH"])
                launcher = subprocess.Popen([self.bin("ignore-scripts"), "add", "button"],
                                            cwd=work, env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + 60
                    while not os.path.exists(pid_file):
                        self.assertLess(time.monotonic(), deadline, "npm never started")
                        self.assertIsNone(launcher.poll(), "quarn ended before npm started")
                        time.sleep(0.05)
                    with open(pid_file, encoding="ascii") as f:
                        child = int(f.read())
                    self.addCleanup(kill_if_running, child)
                    os.kill(child if target == "child" else launcher.pid, sent)
                    launcher.wait(timeout=60)
                finally:
                    if launcher.poll() is None:
                        launcher.kill()
                        launcher.wait()
                    launcher.stderr.close()
                self.assertEqual(launcher.returncode, -sent)
                with self.assertRaises(ProcessLookupError):
                    os.kill(child, 0)

    def test_launcher_explains_a_platform_without_package(self):
        """One line on standard error and status 1. The platform is faked inside Node."""
        preload = os.path.join(self.tmp, "fake-platform.js")
        with open(preload, "w", encoding="utf-8") as f:
            f.write("""
const fake = JSON.parse(process.env.QUARN_TEST_FAKE);
if (fake.platform) Object.defineProperty(process, 'platform', { value: fake.platform });
if (fake.arch) Object.defineProperty(process, 'arch', { value: fake.arch });
if (fake.musl) {
  const real = process.report.getReport.bind(process.report);
  process.report.getReport = () => {
    const report = real();
    delete report.header.glibcVersionRuntime;
    return report;
  };
}
""")
        arch = node_platform().split("-")[1]
        build_hint = "; build it from source with CMake"
        cases = [
            ("ignore-scripts", {"platform": "win32"}, "quarn: no prebuilt quarn for win32-%s%s"
             % (arch, build_hint)),
            ("ignore-scripts", {"arch": "ia32"}, "quarn: no prebuilt quarn for linux-ia32" +
             build_hint),
            ("omit-optional", {"musl": True}, "quarn: no prebuilt quarn for linux-%s (musl libc)%s"
             % (arch, build_hint)),
            ("omit-optional", {}, "quarn: the package %s is not installed; reinstall quarn "
             "without --omit=optional" % self.platform_package),
        ]
        for project, fake, message in cases:
            with self.subTest(project=project, fake=fake):
                env = dict(self.sandbox.env, QUARN_TEST_FAKE=json.dumps(fake))
                shown = run(["node", "--require", preload, self.bin(project), "init"],
                            cwd=self.workdir(self.tmp), env=env)
                self.assertEqual(shown.returncode, 1)
                self.assertEqual(shown.stdout, "")
                self.assertTrue(shown.stderr.startswith(message), shown.stderr)
                self.assertEqual(shown.stderr.count("\n"), 1, shown.stderr)

    def test_global_install_links_the_man_page(self):
        prefix = os.path.join(self.tmp, "global")
        done = run(["npm", "install", "--global", "--prefix", prefix, npm_tarball("quarn"),
                    npm_tarball(self.platform_package)], env=self.sandbox.env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        installed = run([os.path.join(prefix, "bin", "quarn"), "--help"])
        self.assertEqual(installed.returncode, 0, installed.stderr)
        require_program(self, "man")
        found = run(["man", "-M", os.path.join(prefix, "share", "man"), "-w", "quarn"])
        self.assertEqual(found.returncode, 0, found.stderr)
        with open(found.stdout.strip(), encoding="utf-8") as page:
            self.assertIn('"quarn %s"' % project_version(), page.read())


if __name__ == "__main__":
    unittest.main()
