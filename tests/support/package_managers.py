"""The package managers the suites compare: the machine's npm, and pnpm, yarn 1, yarn 4 and
bun pinned in scripts/package-managers.txt, which scripts/bootstrap.sh test installs under
QUARN_TOOLS (default /opt/quarn-tools). Each manager knows its command line, lockfile,
frozen install and how it runs a project's bin."""

import os
import shutil

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.environ.get("QUARN_TOOLS") or "/opt/quarn-tools"

LOCKFILES = ("package-lock.json", "npm-shrinkwrap.json", "pnpm-lock.yaml", "yarn.lock",
             "bun.lock", "bun.lockb")


def pinned_versions():
    """{name: version} of scripts/package-managers.txt."""
    versions = {}
    with open(os.path.join(ROOT, "scripts", "package-managers.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                versions[fields[0]] = fields[1]
    return versions


class PackageManager:
    """One manager: `name` (npm, pnpm, yarn1, yarn4, bun), `program` (the command it is run
    as, which quarn starts too), `version`, and `bin_dir`, the directory to put first on
    PATH (None for the machine's npm)."""

    def __init__(self, name, program, version, bin_dir, lockfile, frozen, run_bin):
        self.name = name
        self.program = program
        self.version = version
        self.bin_dir = bin_dir
        self.lockfile = lockfile
        self.frozen = frozen  # arguments of the install that must leave the lockfile as it is
        self.run_bin = run_bin  # arguments that run a bin of the project: + [name, *args]

    def __repr__(self):
        return "%s %s" % (self.name, self.version or "(the machine's)")

    def missing(self):
        """Why the manager cannot run here, or None."""
        if self.bin_dir is None:
            return None if shutil.which(self.program) else "npm is not installed"
        if not os.path.isfile(os.path.join(self.bin_dir, self.program)):
            return "%s is not in %s: run scripts/bootstrap.sh test" % (self, self.bin_dir)
        return None

    def env(self, base):
        """`base` with the manager first on PATH; yarn 4 told not to ask or phone home."""
        env = dict(base)
        if self.bin_dir:
            env["PATH"] = self.bin_dir + os.pathsep + env.get("PATH", "")
        if self.name == "yarn4":
            env.update(YARN_ENABLE_TELEMETRY="0", YARN_ENABLE_GLOBAL_CACHE="0",
                       YARN_ENABLE_PROGRESS_BARS="0", YARN_NODE_LINKER="node-modules")
        if self.name == "pnpm":
            env.setdefault("PNPM_HOME", os.path.join(env.get("HOME", "/tmp"), ".pnpm-home"))
        return env

    def command(self, *args):
        """The argument vector that runs the manager with `args`."""
        program = self.program
        if self.bin_dir:
            program = os.path.join(self.bin_dir, self.program)
        return [program, *args]


def managers():
    """Every manager the suites use, npm first."""
    versions = pinned_versions()

    def pinned(name):
        return os.path.join(TOOLS, "%s-%s" % (name, versions[name]), "bin")

    return [
        PackageManager("npm", "npm", None, None, "package-lock.json", ["ci"],
                       ["npx", "--no"]),
        PackageManager("pnpm", "pnpm", versions["pnpm"], pinned("pnpm"), "pnpm-lock.yaml",
                       ["install", "--frozen-lockfile"], ["pnpm", "exec"]),
        PackageManager("yarn1", "yarn", versions["yarn1"], pinned("yarn1"), "yarn.lock",
                       ["install", "--frozen-lockfile"], ["yarn", "--silent"]),
        PackageManager("yarn4", "yarn", versions["yarn4"], pinned("yarn4"), "yarn.lock",
                       ["install", "--immutable"], ["yarn"]),
        PackageManager("bun", "bun", versions["bun"], pinned("bun"), "bun.lock",
                       ["install", "--frozen-lockfile"], ["bunx"]),
    ]
