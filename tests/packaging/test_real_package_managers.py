"""`quarn add theme-toggle` in projects that npm, pnpm, yarn 1, yarn 4 (node-modules linker)
and bun made, each with its own package.json and lockfile fetched from the npm registry:
quarn runs that manager, whose lockfile then lists next-themes and lucide-react, no other
kind of lockfile appears, and the manager's frozen install still passes. Also a pnpm
workspace, quarn run in a member: the packages land in the member's package.json and the
workspace's one lockfile.

Runs the executable of build/packages (scripts/package.sh) unless QUARN_BIN names one; the
managers are those of tests/support/package_managers.py. Needs the npm registry."""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from package_managers import LOCKFILES, managers  # noqa: E402
from packaging_testing import extract_member, npm_tarball, run  # noqa: E402
from quarn_testing import clean_env, unavailable, write_config  # noqa: E402

# What the project starts with, fetched from the registry by its manager.
STARTING_PACKAGES = ["react@19.3.1", "react-dom@19.3.1"]
ADDED_PACKAGES = ["next-themes", "lucide-react"]
ANNOUNCE = "📦 Installing dependencies: next-themes, lucide-react..."
WARNING = "⚠ Failed to install some dependencies."


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def lockfiles(directory):
    return sorted(name for name in LOCKFILES if os.path.exists(os.path.join(directory, name)))


# The certificate variables that Node, Bun and curl-based tools read to reach a registry.
MACHINE_TRUST = ("NODE_EXTRA_CA_CERTS", "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE")

class RealPackageManagersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-managers-")
        cls.quarn = os.environ.get("QUARN_BIN")
        if not cls.quarn:
            cls.quarn = os.path.join(cls.tmp, "quarn")
            arch = run(["node", "-p", "process.arch"]).stdout.strip()
            extract_member(npm_tarball("@quarn/linux-" + arch), "package/bin/quarn", cls.quarn)
        caches = os.path.join(cls.tmp, "caches")
        cls.env = clean_env(HOME=os.path.join(cls.tmp, "home"),
                            npm_config_cache=os.path.join(caches, "npm"),
                            npm_config_audit="false", npm_config_fund="false",
                            npm_config_update_notifier="false",
                            YARN_CACHE_FOLDER=os.path.join(caches, "yarn1"),
                            BUN_INSTALL_CACHE_DIR=os.path.join(caches, "bun"),
                            npm_config_registry=None, npm_config_offline=None)
        # The managers reach the registry as the machine does, through its proxy if any and
        # trusting what it trusts (a TLS-inspecting proxy's root), which clean_env keeps from
        # quarn; quarn makes no request here (registry_url null).
        cls.env.update({k: v for k, v in os.environ.items()
                        if k.lower().endswith("_proxy") or k in MACHINE_TRUST})
        os.makedirs(cls.env["HOME"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def manager(self, name):
        found = next(m for m in managers() if m.name == name)
        if found.missing():
            raise unavailable(found.missing())
        return found

    def run_manager(self, manager, cwd, *args):
        done = run(manager.command(*args), cwd=cwd, env=manager.env(self.env), timeout=600)
        self.assertEqual(done.returncode, 0, "%s %s:\n%s%s" % (manager, " ".join(args),
                                                               done.stdout, done.stderr))
        return done

    def make_project(self, manager, directory):
        """A project that `manager` made: its manifest and its lockfile with React."""
        write(os.path.join(directory, "package.json"),
              json.dumps({"name": "app", "version": "1.0.0", "private": True}))
        if manager.name == "yarn4":
            write(os.path.join(directory, "yarn.lock"), "")
            write(os.path.join(directory, ".yarnrc.yml"),
                  "nodeLinker: node-modules\nenableTelemetry: false\n")
        verb = "install" if manager.name == "npm" else "add"
        self.run_manager(manager, directory, verb, *STARTING_PACKAGES)
        self.assertEqual(lockfiles(directory), [manager.lockfile])

    def quarn_add(self, manager, cwd):
        write_config(cwd)  # registry_url null: the embedded component
        done = run([self.quarn, "add", "theme-toggle"], cwd=cwd, env=manager.env(self.env),
                   timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(ANNOUNCE, done.stdout)
        self.assertNotIn(WARNING, done.stdout, done.stdout + done.stderr)
        self.assertTrue(os.path.isfile(os.path.join(cwd, "components", "quarn",
                                                    "theme-toggle.tsx")))
        return done

    def assert_declared(self, package_json):
        declared = json.loads(read(package_json)).get("dependencies", {})
        for package in ADDED_PACKAGES + ["react"]:
            self.assertIn(package, declared, package_json)

    def assert_locked(self, lockfile):
        text = read(lockfile)
        for package in ADDED_PACKAGES:
            self.assertIn(package, text, "%s lacks %s" % (lockfile, package))

    def test_add_runs_the_projects_own_manager(self):
        for name in ("npm", "pnpm", "yarn1", "yarn4", "bun"):
            manager = self.manager(name)
            with self.subTest(manager=manager):
                project = os.path.join(self.tmp, name)
                self.make_project(manager, project)
                self.quarn_add(manager, project)
                self.assertEqual(lockfiles(project), [manager.lockfile])
                self.assert_locked(os.path.join(project, manager.lockfile))
                self.assert_declared(os.path.join(project, "package.json"))
                before = read(os.path.join(project, manager.lockfile))
                shutil.rmtree(os.path.join(project, "node_modules"))
                self.run_manager(manager, project, *manager.frozen)
                self.assertEqual(read(os.path.join(project, manager.lockfile)), before)
                for package in ADDED_PACKAGES:
                    self.assertTrue(os.path.isdir(os.path.join(project, "node_modules",
                                                               package)), package)

    def test_pnpm_workspace_member_gets_the_packages(self):
        manager = self.manager("pnpm")
        root = os.path.join(self.tmp, "workspace")
        member = os.path.join(root, "apps", "web")
        write(os.path.join(root, "package.json"),
              json.dumps({"name": "monorepo", "private": True}))
        write(os.path.join(root, "pnpm-workspace.yaml"), "packages:\n  - apps/*\n")
        write(os.path.join(member, "package.json"),
              json.dumps({"name": "web", "version": "1.0.0", "private": True}))
        self.run_manager(manager, member, "add", *STARTING_PACKAGES)
        self.assertEqual((lockfiles(root), lockfiles(member)), (["pnpm-lock.yaml"], []))
        root_manifest = read(os.path.join(root, "package.json"))

        self.quarn_add(manager, member)
        self.assertEqual((lockfiles(root), lockfiles(member)), (["pnpm-lock.yaml"], []))
        self.assert_declared(os.path.join(member, "package.json"))
        self.assertEqual(read(os.path.join(root, "package.json")), root_manifest)
        lock = read(os.path.join(root, "pnpm-lock.yaml"))
        self.assert_locked(os.path.join(root, "pnpm-lock.yaml"))
        # The importer apps/web holds them, the root's importer does not.
        importers = lock.partition("\nimporters:\n")[2].partition("\npackages:\n")[0]
        web = importers.partition("\n  apps/web:\n")[2]
        self.assertIn("next-themes", web)
        self.assertNotIn("next-themes", importers.partition("\n  apps/web:\n")[0])
        self.run_manager(manager, root, *manager.frozen)


if __name__ == "__main__":
    unittest.main()
