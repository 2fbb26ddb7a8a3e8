"""The npm packages from scripts/package.sh, installed from their tarballs only, as
docs/install.md says, by npm (also at the root of a workspace that already has a lockfile, run in
its member), pnpm, yarn 1, yarn 4 and bun: each install exits 0 the first time without a
word about install scripts (the packages have none), a later add and a frozen reinstall
keep quarn working, and node_modules/.bin/quarn, the Node launcher, and the manager's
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
import tarfile
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from package_managers import LOCKFILES, managers  # noqa: E402
from packaging_testing import (PACKAGES_DIR, ROOT, NpmSandbox, add_args,  # noqa: E402
                               extract_member, npm_tarball, npm_tarballs, project_version,
                               read_member, require_program, run)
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

# Holds the launcher right after it has started quarn, until the test has sent its signal: a
# busy machine may leave the launcher unscheduled there, so that the signal arrives before any
# of its later lines has run. node --require this-file.
HELD_AFTER_SPAWN_JS = """
const childProcess = require('child_process');
const fs = require('fs');
const spawn = childProcess.spawn;
childProcess.spawn = (...args) => {
  const child = spawn(...args);
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const deadline = Date.now() + 60000;
  while (!fs.existsSync(process.env.QUARN_TEST_SIGNALLED) && Date.now() < deadline) {
    Atomics.wait(pause, 0, 0, 20);
  }
  return child;
};
"""


def node_platform():
    arch = run(["node", "-p", "process.arch"]).stdout.strip()
    return "linux-" + arch


def kill_if_running(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def has_ended(pid, within=10.0):
    """Whether process `pid` ends within `within` seconds. A process that has ended but that
    its new parent (init, once the launcher died) has not reaped yet still answers kill(0):
    that zombie counts as ended."""
    deadline = time.monotonic() + within
    while True:
        try:
            with open("/proc/%d/stat" % pid, encoding="ascii") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError):
            return True
        if state in ("Z", "X") or time.monotonic() > deadline:
            return state in ("Z", "X")
        time.sleep(0.05)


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
        cls.installs = {}  # label -> packaging_testing.Install
        try:
            for manager, label, workspace in cls.install_paths():
                if manager.missing() is None:
                    cls.installs[label] = cls.sandbox.install_with(manager, label, workspace)
            cls.omit_optional = cls.sandbox.install("omit-optional", "--omit=optional")
        except BaseException:
            cls.tearDownClass()
            raise
        cls.platform_package = "@quarn/" + node_platform()
        cls.binary = os.path.join(cls.tmp, "quarn")
        extract_member(npm_tarball(cls.platform_package), "package/bin/quarn", cls.binary)

    @classmethod
    def install_paths(cls):
        """(manager, label, in a workspace) of each way docs/install.md installs quarn."""
        npm = next(m for m in cls.managers if m.name == "npm")
        return [(m, m.name, False) for m in cls.managers] + [(npm, "npm-workspace", True)]

    @classmethod
    def tearDownClass(cls):
        cls.sandbox.__exit__(None, None, None)
        shutil.rmtree(cls.tmp, True)

    def setUp(self):
        require_program(self, "npm")
        for manager in self.managers:
            if manager.missing():
                raise unavailable(manager.missing())

    def project(self, label):
        return self.installs[label].root

    def bin(self, project):
        return os.path.join(project, "node_modules", ".bin", "quarn")

    def assert_installed(self, install):
        """The platform package's executable from the tarball beside quarn's real directory,
        where the launcher looks first; the bin the manager linked or wrapped reaches the
        launcher."""
        quarn = os.path.realpath(os.path.join(install.root, "node_modules", "quarn"))
        installed = os.path.join(quarn, "..", self.platform_package, "bin", "quarn")
        self.assertTrue(os.path.isfile(installed), "%s is missing" % self.platform_package)
        self.assertTrue(filecmp.cmp(installed, self.binary, shallow=False))
        self.assertTrue(os.access(self.bin(install.root), os.X_OK))
        self.assertTrue(filecmp.cmp(os.path.join(quarn, "bin", "quarn"), LAUNCHER_SOURCE,
                                    shallow=False))

    def workdir(self, parent):
        return tempfile.mkdtemp(prefix="work-", dir=parent)

    def test_every_manager_installs_the_local_tarballs_without_scripts(self):
        """Exit 0 the first time, nothing said about install scripts or builds, the platform
        package's executable from the tarball, no request to any registry."""
        for install in self.installs.values():
            with self.subTest(install=install.label):
                output = install.done.stdout + install.done.stderr
                self.assertEqual(install.done.returncode, 0, output)
                self.assertNotIn("script", output.lower())
                self.assertNotIn("ERR_PNPM", output)
                self.assertNotIn("trustedDependencies", output)
                self.assert_installed(install)
        for label in ("npm", "npm-workspace"):
            with open(os.path.join(self.project(label), "package-lock.json"),
                      encoding="utf-8") as f:
                lock = json.load(f)["packages"]
            self.assertIn("node_modules/" + self.platform_package, lock)
            for path, entry in lock.items():
                if path.startswith("node_modules/") and not entry.get("link"):
                    self.assertTrue(entry.get("resolved", "").startswith("file:"),
                                    (path, entry))
        self.assertEqual(self.sandbox.requests, [])

    def test_later_add_and_reinstall_keep_quarn(self):
        """After quarn, the project adds a package where quarn runs (as quarn's own add
        does) and a fresh clone installs from the lockfile: each exits 0 and quarn's
        platform package is still there. yarn 1 refuses both unless the platform is ignored
        for every command, an npm workspace leaves the package out when quarn goes into a
        member."""
        for manager, label, workspace in self.install_paths():
            with self.subTest(install=label):
                install = self.sandbox.install_with(manager, label + "-later", workspace)
                self.assertEqual(install.done.returncode, 0,
                                 install.done.stdout + install.done.stderr)
                env = manager.env(self.sandbox.env)
                later = self.sandbox.local_package("quarn-test-later")
                added = run(manager.command(*add_args(manager, "quarn-test-later", later)),
                            cwd=install.cwd, env=env)
                self.assertEqual(added.returncode, 0, added.stdout + added.stderr)
                with open(os.path.join(install.cwd, "package.json"), encoding="utf-8") as f:
                    self.assertIn("quarn-test-later", json.load(f)["dependencies"])
                self.assert_installed(install)
                for directory in {install.root, install.cwd}:
                    shutil.rmtree(os.path.join(directory, "node_modules"), True)
                # yarn 1 writes some absolute file: paths to yarn.lock and makes them
                # relative on its next install, which a frozen install refuses: a quirk of
                # local tarballs that a package from the registry does not have.
                reinstall = ["install"] if manager.name == "yarn1" else manager.frozen
                again = run(manager.command(*reinstall), cwd=install.root, env=env)
                self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
                self.assert_installed(install)
                shown = run([self.bin(install.root), "help"], cwd=install.cwd, env=env)
                self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(self.sandbox.requests, [])

    def test_no_package_has_a_lifecycle_script(self):
        for package, tarball in npm_tarballs().items():
            with self.subTest(package=package):
                manifest = json.loads(read_member(tarball, "package/package.json"))
                self.assertNotIn("scripts", manifest)
                # npm runs node-gyp as an install script for a binding.gyp at the root.
                with tarfile.open(tarball) as archive:
                    self.assertNotIn("package/binding.gyp", archive.getnames())

    def test_bin_and_manager_run_give_what_the_executable_gives(self):
        """Through node_modules/.bin/quarn and through npx, pnpm exec, yarn and bunx: the
        same standard output, standard error, status and files as the executable run in a
        directory holding the same manifest and lockfile. yarn 1 runs a bin in the project's
        root, so every run happens there; in the npm workspace, in its member."""
        for install in self.installs.values():
            manager, project = install.manager, install.cwd
            env = manager.env(self.sandbox.env)
            ways = {".bin": [self.bin(install.root)],
                    "manager": [*manager.run_bin, "quarn"]}
            for way, command in ways.items():
                for args, status in BIN_CASES:
                    with self.subTest(install=install.label, way=way, args=args):
                        remove_quarn_outputs(project)
                        reference = self.workdir(self.tmp)
                        for name in ("package.json", "pnpm-workspace.yaml", *LOCKFILES):
                            for directory in (install.root, project):
                                if os.path.exists(os.path.join(directory, name)):
                                    shutil.copy(os.path.join(directory, name), reference)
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
        the same signal. SIGUSR1 is one Node keeps for itself. Ctrl-C, which the terminal
        sends to the whole group, reaches the manager too: quarn waits for it and ends as
        interrupted, status 130, which the launcher passes on. The project's lockfile makes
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
                 ("group", signal.SIGINT)]
        for install in self.installs.values():
            for target, sent in cases:
                with self.subTest(install=install.label, target=target, signal=sent.name):
                    self.assert_ends_of(sent, target, install.root, stand_in)
        # A signal that reaches the launcher just after it started quarn, before its next line
        # ran: passed on all the same, not lost with quarn left running.
        for sent in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(held_after_spawn=True, signal=sent.name):
                self.assert_ends_of(sent, "launcher", self.project("npm"), stand_in,
                                    held_after_spawn=True)

    def assert_ends_of(self, sent, target, project, stand_in, held_after_spawn=False):
        work = self.workdir(project)
        write_config(work)
        pid_file = os.path.join(work, "quarn.pid")
        signalled = os.path.join(work, "signalled")
        env = dict(self.sandbox.env, QUARN_TEST_PID=pid_file, QUARN_TEST_SIGNALLED=signalled,
                   PATH=stand_in + os.pathsep + self.sandbox.env["PATH"])
        command = [self.bin(project), "add", "button"]
        if held_after_spawn:
            preload = os.path.join(work, "held-after-spawn.js")
            with open(preload, "w", encoding="utf-8") as f:
                f.write(HELD_AFTER_SPAWN_JS)
            command = ["node", "--require", preload, *command]
        # In a session of its own, so that a signal to its group reaches no one else.
        launcher = subprocess.Popen(command, cwd=work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    start_new_session=True)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(pid_file):
                self.assertLess(time.monotonic(), deadline, "the manager never started")
                self.assertIsNone(launcher.poll(), "quarn ended before the manager started")
                time.sleep(0.05)
            with open(pid_file, encoding="ascii") as f:
                child = int(f.read())
            self.addCleanup(kill_if_running, child)
            if target == "group":
                os.killpg(launcher.pid, sent)
            else:
                os.kill(child if target == "child" else launcher.pid, sent)
            with open(signalled, "w", encoding="ascii"):
                pass
            launcher.wait(timeout=60)
        finally:
            if launcher.poll() is None:
                launcher.kill()
                launcher.wait()
            launcher.stderr.close()
        self.assertEqual(launcher.returncode, 130 if target == "group" else -sent)
        self.assertTrue(has_ended(child), "quarn still runs after its launcher ended")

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
