"""Helpers for the suites about what gets installed and shipped: the build directory of
QUARN_BIN, `cmake --install` into a temporary prefix, the project version and licence, what
an ELF executable needs from the system, and package managers confined to the local
tarballs."""

import collections
import http.server
import json
import os
import re
import shutil
import subprocess
import tarfile

from quarn_testing import QUARN, LoopbackServer, clean_env

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.path.dirname(os.path.abspath(QUARN))


def run(args, **kwargs):
    kwargs.setdefault("timeout", 300)
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          **kwargs)


def require_program(test, name):
    """Fails (not skips) the test when a tool that scripts/bootstrap.sh installs is missing."""
    path = shutil.which(name)
    if path is None:
        test.fail("%s is not installed: run scripts/bootstrap.sh test" % name)
    return path


def install_build(prefix, build_dir=BUILD_DIR):
    """`cmake --install` of the build into `prefix`; returns the prefix."""
    done = run(["cmake", "--install", build_dir, "--prefix", prefix])
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)
    return prefix


def project_version():
    """The one version of the project: the VERSION of project() in CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as lists:
        match = re.search(r"^project\(quarn VERSION (\d+\.\d+\.\d+)", lists.read(), re.M)
    if match is None:
        raise AssertionError("no project(quarn VERSION x.y.z) in CMakeLists.txt")
    return match.group(1)


def needed_libraries(binary):
    """The NEEDED entries of an ELF file's dynamic section."""
    dynamic = run(["readelf", "--dynamic", "--wide", binary])
    if dynamic.returncode != 0:
        raise AssertionError(dynamic.stderr)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic.stdout)


def glibc_versions(binary):
    """The GLIBC_* symbol versions an ELF file requires, e.g. {"GLIBC_2.34", "GLIBC_PRIVATE"}."""
    versions = run(["readelf", "--version-info", "--wide", binary])
    if versions.returncode != 0:
        raise AssertionError(versions.stderr)
    needs = versions.stdout.partition("Version needs section")[2]
    return set(re.findall(r"Name: (GLIBC_\S+)", needs))


# What scripts/package.sh made.
PACKAGES_DIR = os.environ.get("QUARN_PACKAGES") or os.path.join(ROOT, "build", "packages")

NPM_TARBALLS = {
    "quarn": "quarn-{version}.tgz",
    "@quarn/linux-x64": "quarn-linux-x64-{version}.tgz",
    "@quarn/linux-arm64": "quarn-linux-arm64-{version}.tgz",
}


def package_file(name):
    """Path of a file in build/packages/ ({version} filled in); fails when it is missing."""
    path = os.path.join(PACKAGES_DIR, name.format(version=project_version()))
    if not os.path.isfile(path):
        raise AssertionError("%s is missing: run scripts/package.sh" % path)
    return path


def npm_tarball(package):
    return package_file(NPM_TARBALLS[package])


def npm_tarballs():
    """{package: tarball} of every npm package in build/packages: the ones NPM_TARBALLS
    names, which must be there, and any other platform package made (@quarn/win32-x64 from
    a Windows build, say)."""
    tarballs = {package: npm_tarball(package) for package in NPM_TARBALLS}
    suffix = "-%s.tgz" % project_version()
    for name in sorted(os.listdir(PACKAGES_DIR)):
        platform = name[len("quarn-"):-len(suffix)]
        if name.startswith("quarn-") and name.endswith(suffix) and platform:
            tarballs.setdefault("@quarn/" + platform, os.path.join(PACKAGES_DIR, name))
    return tarballs


def read_member(archive_path, member):
    """The bytes of one file of a .tar.gz/.tgz."""
    with tarfile.open(archive_path) as archive:
        with archive.extractfile(member) as f:
            return f.read()


def licence():
    """(copyright holder, permission text) of the repository's LICENSE: the holder as its
    "Copyright (c)" line names it, the text being every line after that one."""
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^Copyright \(c\) (.+)\n\n", text, re.M)
    if match is None:
        raise AssertionError("LICENSE has no \"Copyright (c)\" line")
    return match.group(1), text[match.end():]


NOTICES_RULE = "-" * 80


def notices():
    """The sections of the repository's THIRD-PARTY-NOTICES, each a dict: "title", its
    "Field: value" lines, "copyright" (the holders of its "Copyright" lines, one a line)
    and "text" (the licence text, its lines without trailing spaces)."""
    with open(os.path.join(ROOT, "THIRD-PARTY-NOTICES"), encoding="utf-8") as f:
        _, *sections = f.read().split("\n" + NOTICES_RULE + "\n")
    parsed = []
    for section in sections:
        head, holders, text = section.strip("\n").split("\n\n", 2)
        title, *fields = head.split("\n")
        entry = {"title": title}
        for line in fields:
            name, colon, value = line.partition(": ")
            if not colon or name in entry:
                raise AssertionError("THIRD-PARTY-NOTICES, %s: not a field: %r" % (title, line))
            entry[name] = value
        lines = holders.split("\n")
        if not all(line.startswith("Copyright ") for line in lines):
            raise AssertionError("THIRD-PARTY-NOTICES, %s: not Copyright lines: %r"
                                 % (title, holders))
        entry["copyright"] = "\n".join(line[len("Copyright "):] for line in lines)
        entry["text"] = "\n".join(line.rstrip() for line in text.split("\n"))
        parsed.append(entry)
    return parsed


def debian_licence_text(body):
    """A licence text as Debian's copyright format writes it in a License field (one space of
    indent already removed, an empty line as "."), as plain text without trailing spaces."""
    return "\n".join("" if line.strip() == "." else line.rstrip() for line in body.split("\n"))


def deb822_paragraphs(text):
    """The paragraphs of a Debian control-style file as dicts {field: value}; a value that
    goes on over indented lines keeps them, one space of indent removed, after a newline."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and name is not None:
                fields[name] += "\n" + line[1:]
            else:
                name, colon, value = line.partition(":")
                if not colon or name in fields:
                    raise AssertionError("not a field: %r" % line)
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def extract_member(archive_path, member, destination):
    """Writes one file of a .tar.gz/.tgz to `destination`, keeping its mode; returns the path."""
    with tarfile.open(archive_path) as archive:
        info = archive.getmember(member)
        with archive.extractfile(info) as source, open(destination, "wb") as target:
            shutil.copyfileobj(source, target)
    os.chmod(destination, info.mode & 0o777)
    return destination


class NpmSandbox:
    """Package managers confined to the local tarballs: their registry is a server on
    127.0.0.1 that answers 404 to everything and records each request, their caches are
    fresh, and a project's manifest maps quarn's platform packages to the tarballs in
    build/packages (npm's and bun's overrides, pnpm's overrides in pnpm-workspace.yaml,
    yarn's resolutions), so the manager itself picks the one for the platform. Use as a
    context manager; self.requests lists what reached the stand-in registry."""

    def __init__(self, directory):
        self.directory = directory
        self.requests = []
        sandbox = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                sandbox.requests.append(self.path)
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = LoopbackServer(Handler)
        registry = self.server.url + "/"
        caches = os.path.join(directory, "caches")
        self.env = clean_env(npm_config_registry=registry,
                             npm_config_offline="true",
                             npm_config_cache=os.path.join(caches, "npm"),
                             npm_config_audit="false", npm_config_fund="false",
                             npm_config_update_notifier="false",
                             npm_config_loglevel="error",
                             # pnpm, yarn and bun: the same registry, their own caches.
                             YARN_CACHE_FOLDER=os.path.join(caches, "yarn1"),
                             YARN_NPM_REGISTRY_SERVER=self.server.url,
                             YARN_UNSAFE_HTTP_WHITELIST="127.0.0.1",
                             BUN_CONFIG_REGISTRY=registry,
                             BUN_INSTALL_CACHE_DIR=os.path.join(caches, "bun"),
                             HOME=os.path.join(directory, "home"))
        os.makedirs(self.env["HOME"], exist_ok=True)

    def __enter__(self):
        self.server.__enter__()
        return self

    def __exit__(self, *exc):
        self.server.__exit__(*exc)

    def platform_tarballs(self):
        """{package: tarball} of every platform package in build/packages (quarn lists them
        all, and a manager must resolve each)."""
        return {package: tarball for package, tarball in npm_tarballs().items()
                if package != "quarn"}

    def install(self, name, *npm_args, env=None):
        """A new project `name` with quarn installed by npm from its tarball, npm given
        `npm_args` (and variables `env` besides the sandbox's); returns the project
        directory."""
        project = os.path.join(self.directory, name)
        os.makedirs(project)
        manifest = {
            "name": "quarn-package-test",
            "private": True,
            "overrides": {package: "file:" + tarball
                          for package, tarball in self.platform_tarballs().items()},
        }
        with open(os.path.join(project, "package.json"), "w", encoding="utf-8") as f:
            json.dump(manifest, f)
        done = run(["npm", "install", *npm_args, npm_tarball("quarn")], cwd=project,
                   env=dict(self.env, **(env or {})))
        if done.returncode != 0:
            raise AssertionError("npm install %s failed:\n%s%s"
                                 % (" ".join(npm_args), done.stdout, done.stderr))
        return project

    def local_package(self, name):
        """The tarball of a small package `name` of no dependencies, version 1.0.0, for a
        project to add besides quarn (made once)."""
        tarball = os.path.join(self.directory, "%s-1.0.0.tgz" % name)
        if not os.path.exists(tarball):
            source = os.path.join(self.directory, "packages", name)
            os.makedirs(source)
            with open(os.path.join(source, "package.json"), "w", encoding="utf-8") as f:
                json.dump({"name": name, "version": "1.0.0"}, f)
            done = run(["npm", "pack", "--silent", "--pack-destination", self.directory,
                        source], env=self.env)
            if done.returncode != 0:
                raise AssertionError(done.stdout + done.stderr)
        return tarball

    def install_with(self, manager, name, workspace=False):
        """A new project `name` into which `manager` (tests/support/package_managers.py)
        installs quarn from its tarball, as docs/install.md shows; with `workspace` (npm only),
        an npm workspace whose member apps/web already has a package installed, quarn
        going to the workspace's root. Returns an Install; warnings are not silenced."""
        root = os.path.join(self.directory, name)
        os.makedirs(root)
        tarballs = {p: "file:" + t for p, t in self.platform_tarballs().items()}
        manifest = {"name": "quarn-package-test", "private": True}
        files = {}
        if manager.name in ("npm", "bun"):
            manifest["overrides"] = tarballs
        elif manager.name == "pnpm":
            files["pnpm-workspace.yaml"] = "overrides:\n" + "".join(
                '  "%s": "%s"\n' % item for item in tarballs.items())
        else:
            manifest["resolutions"] = tarballs
        if manager.name == "yarn1":
            # yarn 1 refuses the mapped packages of the other systems, in every command
            # that installs, unless told to ignore the platform; the launcher picks the
            # right one.
            files[".yarnrc"] = "--ignore-platform true\n"
        elif manager.name == "yarn4":
            # yarn 4 likewise, unless it fetches the other systems' packages too.
            files["yarn.lock"] = ""
            files[".yarnrc.yml"] = ("nodeLinker: node-modules\nenableTelemetry: false\n"
                                    "supportedArchitectures:\n  os: [current, win32]\n"
                                    "  cpu: [current, arm64, x64]\n")
        cwd = root
        env = manager.env(dict(self.env, npm_config_loglevel="warn"))
        if workspace:
            manifest["workspaces"] = ["apps/*"]
            cwd = os.path.join(root, "apps", "web")
            files[os.path.join("apps", "web", "package.json")] = json.dumps(
                {"name": "web", "version": "1.0.0", "private": True,
                 "dependencies": {"quarn-test-earlier":
                                  "file:" + self.local_package("quarn-test-earlier")}})
        files["package.json"] = json.dumps(manifest, indent=2)
        for file_name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, file_name)), exist_ok=True)
            with open(os.path.join(root, file_name), "w", encoding="utf-8") as f:
                f.write(text)
        if workspace:
            before = run(manager.command("install"), cwd=root, env=env)
            if before.returncode != 0 or not os.path.exists(os.path.join(root, manager.lockfile)):
                raise AssertionError("the workspace's first install failed:\n%s%s"
                                     % (before.stdout, before.stderr))
        done = run(manager.command(*add_args(manager, "quarn", npm_tarball("quarn"), dev=True)),
                   cwd=root, env=env)
        return Install(name, manager, root, cwd, done)


# quarn installed into a project from the tarballs: `label`, the `manager`, `root` (the
# folder that holds node_modules and the lockfile), `cwd` (where the user runs quarn: the
# root, or a workspace's member) and `done`, the CompletedProcess of the install.
Install = collections.namedtuple("Install", "label manager root cwd done")


def add_args(manager, package, tarball, dev=False):
    """The arguments of `manager` that add `package` from its local `tarball`, as a
    development dependency with `dev`."""
    verb = "install" if manager.name == "npm" else "add"
    flag = ["--save-dev"] if manager.name in ("npm", "pnpm") else ["--dev"]
    spec = {"yarn1": "file:" + tarball,
            "yarn4": "%s@file:%s" % (package, tarball)}.get(manager.name, tarball)
    extra = ["--non-interactive"] if manager.name == "yarn1" else []
    return [verb, *(flag if dev else []), *extra, spec]


def installed_packages(project):
    """{name: resolved} of every package npm put into the project's node_modules."""
    with open(os.path.join(project, "node_modules", ".package-lock.json"),
              encoding="utf-8") as lock:
        packages = json.load(lock)["packages"]
    return {path.rpartition("node_modules/")[2]: entry.get("resolved")
            for path, entry in packages.items() if path}
