"""Install rules and packages of the build that made QUARN_BIN: `cmake --install`, the
.tar.gz and the .deb made by CPack, each with the program, its man page and its shell
completions; the staging of the npm packages for each kind of platform; the third-party
notices against the Debian copyright files they come from."""

import filecmp
import json
import os
import re
import shutil
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from doc_links_testing import installed_guide_links_broken, user_guide_files  # noqa: E402
from packaging_testing import (BUILD_DIR, ROOT, deb822_paragraphs,  # noqa: E402
                               debian_licence_text, notices, run)
from quarn_testing import QUARN, clean_env, template, unavailable  # noqa: E402
from user_docs_testing import missing_user_texts  # noqa: E402

CPACK_CONFIG = os.path.join(BUILD_DIR, "CPackConfig.cmake")
# Installed beside bin/quarn, relative to the prefix.
DOCS = [
    "share/man/man1/quarn.1",
    "share/bash-completion/completions/quarn",
    "share/zsh/site-functions/_quarn",
    "share/fish/vendor_completions.d/quarn.fish",
]

# The sections of THIRD-PARTY-NOTICES, in order: title, which executables contain the code (as
# the link maps of the packaged builds show), and where Debian states the notice: the
# package's copyright file, the Files paragraph that covers the code and its licence.
EVERY_EXECUTABLE = "every quarn executable"
QUARN_EXE = "quarn.exe (Windows x64: @quarn/win32-x64 and the .zip)"
MINGW_W64 = "/usr/share/doc/mingw-w64-x86-64-dev/copyright"
NOTICES = [
    ("CLI11", EVERY_EXECUTABLE,
     "/usr/share/doc/libcli11-dev/copyright", "*", "BSD-3-clause"),
    ("nlohmann/json (JSON for Modern C++)", EVERY_EXECUTABLE,
     "/usr/share/doc/nlohmann-json3-dev/copyright", "*", "Expat"),
    ("mingw-w64 runtime", QUARN_EXE, MINGW_W64, "*", "ZPL-2.1"),
    ("mingw-w64 runtime: gdtoa", QUARN_EXE, MINGW_W64, "mingw-w64-crt/gdtoa/*", "Lucent"),
    ("mingw-w64 runtime: gdtoa's strtodnrp.c", QUARN_EXE, MINGW_W64,
     "mingw-w64-crt/gdtoa/strtodnrp.c", "David-Gay"),
    ("winpthreads", QUARN_EXE, MINGW_W64, "mingw-w64-libraries/winpthreads/*", "expat"),
    ("winpthreads: parts derived from Lockless Inc.'s Posix Threads library", QUARN_EXE,
     MINGW_W64, "mingw-w64-libraries/winpthreads/include/pthread.h", "BSD-3-clause-Lockless"),
]


def debian_notice(path, pattern):
    """(holders one a line, licence name, licence text) of the Files paragraph of a Debian
    copyright file that lists `pattern`; the text is the paragraph's own or that of the
    file's License paragraph of that name."""
    with open(path, encoding="utf-8") as f:
        paragraphs = deb822_paragraphs(f.read())
    covering = [p for p in paragraphs if pattern in p.get("Files", "").split()]
    if len(covering) != 1:
        raise AssertionError("%s: %d Files paragraphs list %s" % (path, len(covering), pattern))
    name, _, body = covering[0]["License"].partition("\n")
    if not body:
        texts = [p["License"].partition("\n")[2] for p in paragraphs
                 if "Files" not in p and p.get("License", "").partition("\n")[0] == name]
        if len(texts) != 1:
            raise AssertionError("%s: %d License paragraphs for %s" % (path, len(texts), name))
        body = texts[0]
    holders = "\n".join(line.strip() for line in covering[0]["Copyright"].split("\n"))
    return holders, name, debian_licence_text(body)


def cache_value(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line.rstrip("\n"))
            if match:
                return match.group(1)
    return None


def owning_package(path):
    """The Debian package that ships the file, trying the path with and without /usr
    (merged /usr makes both names reach the same file)."""
    candidates = [path, path[len("/usr"):] if path.startswith("/usr/") else "/usr" + path]
    for candidate in candidates:
        found = run(["dpkg-query", "-S", candidate])
        if found.returncode == 0:
            return found.stdout.split(":")[0].strip()
    raise AssertionError("no package ships %s" % path)


def linked_library_paths(binary):
    """Absolute paths of the shared libraries the executable names, as the loader finds
    them (the loader itself excluded)."""
    listing = run(["ldd", binary])
    if listing.returncode != 0:
        raise AssertionError(listing.stderr)
    return re.findall(r"=> (/\S+)", listing.stdout)


def library_path(soname):
    """Where the loader finds a library that the program opens at run time."""
    listing = run(["/sbin/ldconfig", "-p"])
    for line in listing.stdout.splitlines():
        name, _, target = line.strip().partition(" => ")
        if name.split(" ")[0] == soname:
            return target.strip()
    raise AssertionError("%s is not known to the loader" % soname)


class PackagingTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(CPACK_CONFIG),
                        "%s is missing: the build does not include cmake/Packaging.cmake"
                        % CPACK_CONFIG)
        self.tmp = tempfile.mkdtemp(prefix="quarn-package-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def cpack(self, generator):
        out = os.path.join(self.tmp, "out")
        made = run(["cpack", "-G", generator, "--config", CPACK_CONFIG, "-B", out])
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        packages = [name for name in os.listdir(out) if name.startswith("quarn")]
        self.assertEqual(len(packages), 1, packages)
        return os.path.join(out, packages[0])

    def assert_runs(self, program):
        """The program prints its help and sets up a project on its own, away from the build
        directory."""
        shown = run([program, "--help"], env=clean_env())
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("Usage: quarn", shown.stdout)
        project = os.path.join(self.tmp, "project")
        os.makedirs(project)
        done = run([program, "init"], cwd=project, env=clean_env())
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(project, "app", "globals.css"), "rb") as sheet:
            self.assertEqual(sheet.read(), template("base/globals.css"))

    def test_cmake_install_puts_the_built_program_in_the_prefix_bin(self):
        prefix = os.path.join(self.tmp, "prefix")
        done = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        installed = os.path.join(prefix, "bin", "quarn")
        self.assertTrue(os.access(installed, os.X_OK), os.listdir(prefix))
        with open(installed, "rb") as copy, open(QUARN, "rb") as built:
            self.assertEqual(copy.read(), built.read())
        self.assert_runs(installed)
        # The licence as LICENSE and the third-party notices beside it, as in the repository;
        # Debian's copyright file is the .deb's alone.
        docs = os.path.join(prefix, "share", "doc", "quarn")
        self.assertEqual(sorted(os.listdir(docs)),
                         ["LICENSE", "README.md", "THIRD-PARTY-NOTICES", "docs"])
        # The user guide whole beside the README, so that its links lead somewhere.
        pages = user_guide_files(ROOT)
        self.assertIn("images/components-light.png", pages)
        for page in pages:
            with self.subTest(installed="docs/" + page):
                self.assertTrue(filecmp.cmp(os.path.join(docs, "docs", page),
                                            os.path.join(ROOT, "docs", page), shallow=False))
        self.assertEqual(installed_guide_links_broken(docs), [])
        for name in ("LICENSE", "THIRD-PARTY-NOTICES"):
            with self.subTest(installed=name):
                self.assertTrue(filecmp.cmp(os.path.join(docs, name), os.path.join(ROOT, name),
                                            shallow=False))
        for doc in DOCS:
            with self.subTest(doc=doc):
                with open(os.path.join(prefix, doc), encoding="utf-8") as f:
                    text = f.read()
                # Every @PLACEHOLDER@ of the source was filled in at build time.
                self.assertNotRegex(text, r"@[A-Z_]+@")

    def test_installed_and_staged_readmes_hold_what_the_messages_point_to(self):
        """The README `cmake --install` puts in share/doc/quarn and the one the npm staging
        copies into the quarn package: the cn helper's lines and the design-token steps that
        init's notices send the user to, quarn.json's fields, the company-network variables
        and QUARN_DEBUG (the packages' own copies are checked in tests/packaging)."""
        prefix = os.path.join(self.tmp, "prefix")
        done = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        npm_page = os.path.join(ROOT, "npm", "quarn", "README.md")  # staged as it is
        for path in (os.path.join(prefix, "share", "doc", "quarn", "README.md"), npm_page):
            with self.subTest(document=os.path.relpath(path, self.tmp)):
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(missing_user_texts(f.read()), [])

    def test_npm_staging_for_each_kind_of_platform(self):
        """The platform package holds only its executable under the name lib/platform.js
        expects, and quarn lists exactly the platforms it is told, without any script; both
        carry the MIT licence, the platform package also the third-party notices."""
        cases = [
            # os, cpu, the built file's name, the packaged name, the libc field
            ("linux", "x64", "quarn", "bin/quarn", ["glibc"]),
            ("linux", "arm64", "quarn-cross", "bin/quarn", ["glibc"]),
            ("darwin", "arm64", "quarn", "bin/quarn", None),
            ("win32", "x64", "quarn.exe", "bin/quarn.exe", None),
        ]
        for os_name, cpu, built_name, packaged, libc in cases:
            with self.subTest(os=os_name, cpu=cpu):
                work = tempfile.mkdtemp(dir=self.tmp)
                built = os.path.join(work, built_name)
                with open(built, "wb") as f:
                    f.write(b"executable of " + os_name.encode())
                page = os.path.join(work, "quarn.1")
                with open(page, "w", encoding="utf-8") as f:
                    f.write(".TH quarn 1\n")
                stage = os.path.join(work, "stage")
                done = run(["cmake", "-DSOURCE_DIR=" + os.path.join(ROOT, "npm"),
                            "-DSTAGE_DIR=" + stage, "-DVERSION=9.8.7", "-DOS=" + os_name,
                            "-DCPU=" + cpu, "-DBINARY=" + built, "-DMAN_PAGE=" + page,
                            "-DLICENSE=" + os.path.join(ROOT, "LICENSE"),
                            "-DNOTICES=" + os.path.join(ROOT, "THIRD-PARTY-NOTICES"),
                            "-DPLATFORMS=linux-x64,%s-%s" % (os_name, cpu), "-P",
                            os.path.join(ROOT, "cmake", "NpmStageScript.cmake")])
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                platform = os.path.join(stage, "@quarn", "%s-%s" % (os_name, cpu))
                with open(os.path.join(platform, "package.json"), encoding="utf-8") as f:
                    manifest = json.load(f)
                self.assertEqual((manifest["name"], manifest["version"], manifest["os"],
                                  manifest["cpu"], manifest.get("libc"), manifest["files"],
                                  manifest["license"]),
                                 ("@quarn/%s-%s" % (os_name, cpu), "9.8.7", [os_name], [cpu],
                                  libc, [packaged, "LICENSE", "THIRD-PARTY-NOTICES"], "MIT"))
                self.assertEqual(sorted(os.listdir(os.path.join(platform, "bin"))),
                                 [os.path.basename(packaged)])
                with open(os.path.join(platform, packaged), "rb") as f:
                    self.assertEqual(f.read(), b"executable of " + os_name.encode())
                with open(os.path.join(stage, "quarn", "package.json"), encoding="utf-8") as f:
                    pairs = json.load(f, object_pairs_hook=lambda pairs: pairs)
                main = dict(pairs)
                listed = dict(main["optionalDependencies"])
                self.assertEqual(len(listed), len(main["optionalDependencies"]))  # no repeats
                main["optionalDependencies"] = listed
                self.assertEqual(main["optionalDependencies"],
                                 {"@quarn/linux-x64": "9.8.7",
                                  "@quarn/%s-%s" % (os_name, cpu): "9.8.7"})
                self.assertNotIn("scripts", main)
                self.assertEqual(main["license"], "MIT")
                self.assertEqual(sorted(os.listdir(os.path.join(stage, "quarn"))),
                                 ["LICENSE", "README.md", "bin", "lib", "man", "package.json"])
                copies = [(platform, "LICENSE"), (platform, "THIRD-PARTY-NOTICES"),
                          (os.path.join(stage, "quarn"), "LICENSE")]
                for package, name in copies:
                    self.assertTrue(filecmp.cmp(os.path.join(package, name),
                                                os.path.join(ROOT, name), shallow=False))
                self.assertEqual(sorted(os.listdir(platform)),
                                 ["LICENSE", "THIRD-PARTY-NOTICES", "bin", "package.json"])

    def test_npm_staging_stops_without_the_licence_or_the_notices(self):
        """Each of the texts the packages must carry, named as no file or not named at all:
        the staging stops and says which."""
        work = tempfile.mkdtemp(dir=self.tmp)
        built = os.path.join(work, "quarn")
        page = os.path.join(work, "quarn.1")
        for path in (built, page):
            with open(path, "w", encoding="utf-8") as f:
                f.write("x\n")
        texts = {"LICENSE": os.path.join(ROOT, "LICENSE"),
                 "NOTICES": os.path.join(ROOT, "THIRD-PARTY-NOTICES")}
        cases = [
            # the variable, its value (None: not given)
            ("LICENSE", os.path.join(work, "missing")),
            ("LICENSE", None),
            ("NOTICES", os.path.join(work, "missing")),
            ("NOTICES", None),
        ]
        for variable, value in cases:
            with self.subTest(variable=variable, value=value):
                given = dict(texts, **{variable: value})
                stage = os.path.join(work, "stage")
                done = run(["cmake", "-DSOURCE_DIR=" + os.path.join(ROOT, "npm"),
                            "-DSTAGE_DIR=" + stage, "-DVERSION=9.8.7", "-DOS=linux",
                            "-DCPU=x64", "-DBINARY=" + built, "-DMAN_PAGE=" + page,
                            "-DPLATFORMS=linux-x64",
                            *["-D%s=%s" % item for item in given.items() if item[1]],
                            "-P", os.path.join(ROOT, "cmake", "NpmStageScript.cmake")])
                self.assertNotEqual(done.returncode, 0, done.stdout)
                self.assertIn("-D%s names no file" % variable, done.stderr)
                self.assertFalse(os.path.exists(stage))

    def test_tarball_holds_bin_quarn(self):
        tarball = self.cpack("TGZ")
        self.assertTrue(tarball.endswith(".tar.gz"), tarball)
        unpacked = os.path.join(self.tmp, "unpacked")
        with tarfile.open(tarball) as archive:
            programs = [m for m in archive.getmembers() if m.name.endswith("/bin/quarn")]
            self.assertEqual(len(programs), 1, archive.getnames())
            top = programs[0].name[:-len("bin/quarn")]
            self.assertLessEqual({top + doc for doc in DOCS}, set(archive.getnames()))
            self.assertTrue(programs[0].mode & 0o111)
            archive.extractall(unpacked)
        self.assert_runs(os.path.join(unpacked, programs[0].name))

    def test_deb_depends_on_every_package_the_program_loads(self):
        if not (shutil.which("dpkg-deb") and shutil.which("dpkg-shlibdeps")):
            raise unavailable("needs dpkg-deb and dpkg-shlibdeps (Debian's dpkg-dev)")
        deb = self.cpack("DEB")
        fields = run(["dpkg-deb", "-f", deb, "Package", "Depends"]).stdout
        self.assertIn("Package: quarn\n", fields)
        depends_line = re.search(r"^Depends: (.*)$", fields, re.M)
        self.assertIsNotNone(depends_line, fields)
        depends = {}
        for entry in depends_line.group(1).split(","):
            name, _, version = entry.strip().partition(" ")
            depends[name] = version
        contents = run(["dpkg-deb", "-c", deb]).stdout
        self.assertRegex(contents, r"\s\./usr/bin/quarn\n")
        for doc in DOCS:
            # Debian's man pages are gzipped.
            if doc.startswith("share/man/"):
                doc += ".gz"
            self.assertIn(" ./usr/%s\n" % doc, contents)
        self.assertIn(" ./usr/share/doc/quarn/changelog.Debian.gz\n", contents)

        needed = {owning_package(path) for path in linked_library_paths(QUARN)}
        curl = cache_value("QUARN_CURL_LIBRARY")
        self.assertTrue(curl, "QUARN_CURL_LIBRARY is not in the CMake cache")
        curl_package = owning_package(library_path(curl))
        needed.add(curl_package)
        self.assertLessEqual({"libc6", "libcurl4"}, needed)
        missing = needed - depends.keys()
        self.assertFalse(missing, "not in Depends (%s): %s" % (depends_line.group(1), missing))
        # The library opened at run time needs the URL API at least.
        self.assertRegex(depends[curl_package], r"^\(>= 7\.\d+")


    def test_third_party_notices_are_the_debian_packages(self):
        """THIRD-PARTY-NOTICES has the sections of NOTICES, each with the holders and the
        licence text of the Files paragraph it names in the copyright file, installed here,
        of the Debian package the code was built from."""
        sections = notices()
        self.assertEqual([(s["title"], s["Contained in"], s["Debian copyright file"],
                           s["Files paragraph"], s["Licence"]) for s in sections], NOTICES)
        not_installed = []
        for section in sections:
            path = section["Debian copyright file"]
            with self.subTest(section=section["title"]):
                if not os.path.exists(path):
                    not_installed.append(path)
                    continue
                self.assertEqual((section["copyright"], section["Licence"], section["text"]),
                                 debian_notice(path, section["Files paragraph"]))
        if not_installed:
            raise unavailable("not installed: %s (scripts/bootstrap.sh test installs them)"
                              % ", ".join(sorted(set(not_installed))))


if __name__ == "__main__":
    unittest.main()
