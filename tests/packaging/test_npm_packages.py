"""The npm packages from scripts/package.sh, installed from their tarballs only, by npm,
pnpm, yarn 1, yarn 4 and bun: each install exits 0 without a word about install scripts
(the packages have none), and node_modules/.bin/quarn, the Node launcher, and the manager's
own way of running it give exactly what the executable gives. The launcher passes on the
child's signal, picks the platform package (Windows' quarn.exe too) and explains a platform
it has no package for. A global npm install links the man page."""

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
from package_managers import LOCKFILES, managers  # noqa: E402
from packaging_testing import (PACKAGES_DIR, ROOT, NpmSandbox, extract_member,  # noqa: E402
                               npm_tarball, project_version, require_program, run)
from quarn_testing import clean_env, unavailable, write_config, write_stand_in_npm  # noqa: E402

LAUNCHER_SOURCE = os.path.join(ROOT, "npm", "quarn", "bin", "quarn")

# What a user runs through the bin, and the exit status it must give.
BIN_CASES = [
    (["init"], 0),
    (["add", "card"], 0),
    (["add", "no-such"], 1),
    ([], 2),
]

# What quarn writes, removed between cases; the rest of a project is the manager's.
QUARN_OUTPUTS = ("quarn.json", "lib", "app", "components")

# Fakes process.platform, process.arch or a musl C library inside Node, as the launcher
# sees them: node --require this-file.
FAKE_PLATFORM_JS = """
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
"""


def node_platform():
    arch = run(["node", "-p", "process.arch"]).stdout.strip()
    return "linux-" + arch


def kill_if_running(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def quarn_outputs(directory):
    """{relative path: bytes} of every file quarn may have written under `directory`."""
    files = {}
    for top in QUARN_OUTPUTS:
        start = os.path.join(directory, top)
        if os.path.isfile(start):
            with open(start, "rb") as f:
                files[top] = f.read()
        for base, _, names in os.walk(start):
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, directory)] = f.read()
    return files


def remove_quarn_outputs(directory):
    for top in QUARN_OUTPUTS:
        path = os.path.join(directory, top)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)


class NpmPackagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-npm-")
        cls.sandbox = NpmSandbox(cls.tmp).__enter__()
        cls.managers = managers()
        cls.installs = {}  # manager name -> (project, CompletedProcess)
        try:
            for manager in cls.managers:
                if manager.missing() is None:
                    cls.installs[manager.name] = cls.sandbox.install_with(manager, manager.name)
            cls.omit_optional = cls.sandbox.install("omit-optional", "--omit=optional")
        except BaseException:
            cls.tearDownClass()
            raise
        cls.platform_package = "@quarn/" + node_platform()
        cls.binary = os.path.join(cls.tmp, "quarn")
        extract_member(npm_tarball(cls.platform_package), "package/bin/quarn", cls.binary)

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.__exit__(None, None, None)
        shutil.rmtree(cls.tmp, True)

    def setUp(self):
        require_program(self, "npm")
        for manager in self.managers:
            if manager.missing():
                raise unavailable(manager.missing())

    def project(self, manager_name):
        return self.installs[manager_name][0]

    def bin(self, project):
        return os.path.join(project, "node_modules", ".bin", "quarn")

    def workdir(self, parent):
        return tempfile.mkdtemp(prefix="work-", dir=parent)

    def test_every_manager_installs_the_local_tarballs_without_scripts(self):
        """Exit 0, nothing said about install scripts or builds, the platform package's
        executable from the tarball, no request to any registry."""
        for manager in self.managers:
            with self.subTest(manager=manager):
                project, done = self.installs[manager.name]
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode, 0, output)
                self.assertNotIn("script", output.lower())
                self.assertNotIn("ERR_PNPM", output)
                self.assertNotIn("trustedDependencies", output)
                # Beside quarn's real directory, where the launcher looks first.
                installed = os.path.join(os.path.realpath(os.path.join(
                    project, "node_modules", "quarn")), "..", self.platform_package, "bin",
                    "quarn")
                self.assertTrue(filecmp.cmp(installed, self.binary, shallow=False))
                # The bin the manager linked or wrapped reaches the launcher.
                self.assertTrue(os.access(self.bin(project), os.X_OK))
                self.assertTrue(filecmp.cmp(
                    os.path.join(project, "node_modules", "quarn", "bin", "quarn"),
                    LAUNCHER_SOURCE, shallow=False))
        with open(os.path.join(self.project("npm"), "package-lock.json"), encoding="utf-8") as f:
            lock = json.load(f)["packages"]
        for path, entry in lock.items():
            if path:
                self.assertTrue(entry.get("resolved", "").startswith("file:"), (path, entry))
        self.assertEqual(self.sandbox.requests, [])

    def test_the_package_has_no_lifecycle_script(self):
        extracted = os.path.join(self.tmp, "quarn-package.json")
        extract_member(npm_tarball("quarn"), "package/package.json", extracted)
        with open(extracted, encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertNotIn("scripts", manifest)
        self.assertEqual(manifest["bin"], {"quarn": "bin/quarn"})

    def test_bin_and_manager_run_give_what_the_executable_gives(self):
        """Through node_modules/.bin/quarn and through npx, pnpm exec, yarn and bunx: the
        same standard output, standard error, status and files as the executable run in a
        directory holding the same manifest and lockfile. yarn 1 runs a bin in the project's
        root, so every run happens there."""
        for manager in self.managers:
            project = self.project(manager.name)
            env = manager.env(self.sandbox.env)
            ways = {".bin": [self.bin(project)],
                    "manager": [*manager.run_bin, "quarn"]}
            for way, command in ways.items():
                for args, status in BIN_CASES:
                    with self.subTest(manager=manager, way=way, args=args):
                        remove_quarn_outputs(project)
                        reference = self.workdir(self.tmp)
                        for name in ("package.json", "pnpm-workspace.yaml", *LOCKFILES):
                            if os.path.exists(os.path.join(project, name)):
                                shutil.copy(os.path.join(project, name), reference)
                        for directory in (project, reference):
                            if args[:1] == ["add"]:
                                write_config(directory)  # registry_url null
                        through = run([*command, *args], cwd=project, env=env)
                        binary = run([self.binary, *args], cwd=reference, env=env)
                        self.assertEqual(through.returncode, status, through.stderr)
                        self.assertEqual((through.returncode, through.stdout, through.stderr),
                                         (binary.returncode, binary.stdout, binary.stderr))
                        self.assertEqual(quarn_outputs(project), quarn_outputs(reference))
        no_such = run([self.binary, "add", "no-such"], cwd=reference, env=self.sandbox.env)
        self.assertEqual(no_such.stderr,
                         "Error: Component 'no-such' not found in registry or local cache.\n")

    def test_launcher_ends_as_the_child_ended(self):
        """Through every manager's node_modules/.bin/quarn: the child killed by a signal, or
        the launcher (or pnpm's shim, which execs it) sent one that it passes on: it dies of
        the same signal. SIGUSR1 is one Node keeps for itself. The project's lockfile makes
        quarn run that manager, here a stand-in that waits."""
        stand_in = os.path.join(self.tmp, "stand-in-bin")
        os.makedirs(stand_in, exist_ok=True)
        # Tells the test quarn's process id (its parent), then waits while quarn lives (a
        # minute at most).
        script = write_stand_in_npm(stand_in, 'echo $PPID > "$QUARN_TEST_PID.tmp"\n'
                                    'mv "$QUARN_TEST_PID.tmp" "$QUARN_TEST_PID"\n'
                                    'i=0\n'
                                    'while kill -0 $PPID 2>/dev/null && [ $i -lt 1200 ]; do\n'
                                    '  sleep 0.05; i=$((i + 1))\n'
                                    'done\n')
        for program in ("pnpm", "yarn", "bun"):
            shutil.copy(script, os.path.join(stand_in, program))
        cases = [("child", signal.SIGTERM), ("child", signal.SIGUSR1),
                 ("child", signal.SIGKILL), ("launcher", signal.SIGTERM),
                 ("launcher", signal.SIGINT)]
        for manager in self.managers:
            for target, sent in cases:
                with self.subTest(manager=manager, target=target, signal=sent.name):
                    self.assert_ends_of(sent, target, self.project(manager.name), stand_in)

    def assert_ends_of(self, sent, target, project, stand_in):
        work = self.workdir(project)
        write_config(work)
        pid_file = os.path.join(work, "quarn.pid")
        env = dict(self.sandbox.env, QUARN_TEST_PID=pid_file,
                   PATH=stand_in + os.pathsep + self.sandbox.env["PATH"])
        launcher = subprocess.Popen([self.bin(project), "add", "button"], cwd=work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(pid_file):
                self.assertLess(time.monotonic(), deadline, "the manager never started")
                self.assertIsNone(launcher.poll(), "quarn ended before the manager started")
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

    def fake_platform_run(self, project, fake, *args):
        preload = os.path.join(self.tmp, "fake-platform.js")
        with open(preload, "w", encoding="utf-8") as f:
            f.write(FAKE_PLATFORM_JS)
        env = dict(self.sandbox.env, QUARN_TEST_FAKE=json.dumps(fake))
        return run(["node", "--require", preload, self.bin(project), *args],
                   cwd=self.workdir(self.tmp), env=env)

    def test_launcher_explains_a_platform_without_package(self):
        """One line on standard error and status 1. The platform is faked inside Node."""
        arch = node_platform().split("-")[1]
        build_hint = "; build it from source with CMake"
        npm_project = self.project("npm")
        cases = [
            (npm_project, {"platform": "win32", "arch": "arm64"},
             "quarn: no prebuilt quarn for win32-arm64" + build_hint),
            (npm_project, {"arch": "ia32"}, "quarn: no prebuilt quarn for linux-ia32" +
             build_hint),
            (npm_project, {"platform": "freebsd"}, "quarn: no prebuilt quarn for freebsd-%s%s"
             % (arch, build_hint)),
            (self.omit_optional, {"musl": True},
             "quarn: no prebuilt quarn for linux-%s (musl libc)%s" % (arch, build_hint)),
            (self.omit_optional, {}, "quarn: the package %s is not installed; reinstall quarn "
             "without --omit=optional" % self.platform_package),
            # Listed, but not installed here.
            (npm_project, {"platform": "win32", "arch": "x64"}, "quarn: the package "
             "@quarn/win32-x64 is not installed"),
        ]
        for project, fake, message in cases:
            with self.subTest(fake=fake, project=os.path.basename(project)):
                shown = self.fake_platform_run(project, fake, "init")
                self.assertEqual(shown.returncode, 1)
                self.assertEqual(shown.stdout, "")
                self.assertTrue(shown.stderr.startswith(message), shown.stderr)
                self.assertEqual(shown.stderr.count("\n"), 1, shown.stderr)

    def test_launcher_runs_quarn_exe_of_the_windows_package_on_windows(self):
        """On win32-x64 the launcher runs bin/quarn.exe of @quarn/win32-x64. Here that
        package is a stand-in whose quarn.exe is the Linux executable, and Node is told it
        runs on Windows: the launcher starts it and ends with its status."""
        project = os.path.join(self.tmp, "windows")
        shutil.copytree(self.project("npm"), project, symlinks=True)
        package = os.path.join(project, "node_modules", "@quarn", "win32-x64")
        os.makedirs(os.path.join(package, "bin"))
        with open(os.path.join(package, "package.json"), "w", encoding="utf-8") as f:
            json.dump({"name": "@quarn/win32-x64", "version": project_version(),
                       "os": ["win32"], "cpu": ["x64"], "files": ["bin/quarn.exe"]}, f)
        shutil.copy(self.binary, os.path.join(package, "bin", "quarn.exe"))
        # The Linux package is gone, so only quarn.exe can answer.
        shutil.rmtree(os.path.join(project, "node_modules", self.platform_package))
        shown = self.fake_platform_run(project, {"platform": "win32", "arch": "x64"}, "init")
        direct = run([self.binary, "init"], cwd=self.workdir(self.tmp))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual((shown.stdout, shown.stderr), (direct.stdout, direct.stderr))
        # lib/platform.js answers the same when asked for the platform directly.
        found = run(["node", "-e", "process.stdout.write(require(process.argv[1])"
                     ".findBinary('win32', 'x64').binary)",
                     os.path.join(project, "node_modules", "quarn", "lib", "platform.js")])
        self.assertEqual(found.stdout, os.path.join(os.path.realpath(package), "bin",
                                                    "quarn.exe"))

    def test_quarn_lists_every_platform_package_made_here(self):
        """quarn's optionalDependencies name exactly the platform tarballs in
        build/packages, each holding the executable the launcher's table expects."""
        extracted = os.path.join(self.tmp, "listed.json")
        extract_member(npm_tarball("quarn"), "package/package.json", extracted)
        with open(extracted, encoding="utf-8") as f:
            listed = json.load(f)["optionalDependencies"]
        table = json.loads(run(["node", "-p", "JSON.stringify(require(process.argv[1]).PACKAGES)",
                                os.path.join(ROOT, "npm", "quarn", "lib", "platform.js")])
                           .stdout.strip() or "{}")
        made = {}
        version = project_version()
        for name in os.listdir(PACKAGES_DIR):
            platform = name[len("quarn-"):-len("-%s.tgz" % version)]
            if name.endswith("-%s.tgz" % version) and platform in table:
                made[table[platform]["name"]] = (os.path.join(PACKAGES_DIR, name),
                                                 table[platform]["binary"])
        self.assertIn(self.platform_package, made)
        self.assertEqual(listed, {name: version for name in made})
        for name, (tarball, binary) in made.items():
            with self.subTest(package=name):
                member = os.path.join(self.tmp, "member")
                extract_member(tarball, "package/" + binary, member)
                self.assertTrue(os.access(member, os.X_OK))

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
