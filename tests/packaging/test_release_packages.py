"""What scripts/package.sh put in build/packages/: every executable needs only the C library
(libstdc++ and libgcc are linked in, no glibc symbol newer than 2.34) and, without libcurl,
still adds the built-in components; every package carries the one project version and the
MIT licence, and every package with an executable the notices of the third-party code in it
(LICENSE and THIRD-PARTY-NOTICES, or the .deb's machine-readable copyright file); the .tar.gz
and the .deb carry the user guide (docs/) that their README links to."""

import gzip
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from doc_links_testing import installed_guide_links_broken, user_guide_files  # noqa: E402
from namespace_testing import quote, require_mount_namespace, run_private  # noqa: E402
from packaging_testing import (ROOT, deb822_paragraphs, debian_licence_text,  # noqa: E402
                               extract_member, glibc_versions, licence, needed_libraries,
                               notices, npm_tarball, npm_tarballs, package_file,
                               project_version, read_member, require_program, run)
from quarn_testing import Registry, clean_env, template, write_config  # noqa: E402
from user_docs_testing import missing_user_texts  # noqa: E402

DEB = "quarn_{version}-1_amd64.deb"
TARBALL = "quarn-{version}-Linux.tar.gz"
# What glibc itself may require besides libc.so.6: libm and the dynamic loader.
C_LIBRARY = re.compile(r"^(libc\.so\.6|libm\.so\.6|ld-linux-(x86-64|aarch64)\.so\.[12])$")
NEWEST_GLIBC = (2, 34)
COPYRIGHT_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# The first bytes of an ELF and of a PE executable.
EXECUTABLE_MAGIC = (b"\x7fELF", b"MZ")


def npm_manifest(package):
    with tarfile.open(npm_tarball(package)) as archive:
        with archive.extractfile("package/package.json") as manifest:
            return json.load(manifest)


class ReleasePackagesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quarn-release-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.version = project_version()

    def executables(self):
        """(where it ships, path of a copy) for every packaged executable."""
        found = []
        for package in ("@quarn/linux-x64", "@quarn/linux-arm64"):
            copy = os.path.join(self.tmp, package.replace("/", "-"))
            found.append((package, extract_member(npm_tarball(package), "package/bin/quarn",
                                                  copy)))
        tarball = package_file(TARBALL)
        found.append((os.path.basename(tarball), extract_member(
            tarball, "quarn-%s-Linux/bin/quarn" % self.version, os.path.join(self.tmp, "tgz"))))
        require_program(self, "dpkg-deb")
        unpacked = os.path.join(self.tmp, "deb")
        done = run(["dpkg-deb", "-x", package_file(DEB), unpacked])
        self.assertEqual(done.returncode, 0, done.stderr)
        found.append((os.path.basename(package_file(DEB)),
                      os.path.join(unpacked, "usr", "bin", "quarn")))
        return found

    def deb_files(self):
        """{path: bytes} of the regular files in the .deb's data."""
        require_program(self, "dpkg-deb")
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", package_file(DEB)],
                              stdout=subprocess.PIPE, check=True, timeout=300).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            return {member.name[len("./"):]: archive.extractfile(member).read()
                    for member in archive.getmembers() if member.isfile()}

    def test_licence_file_of_every_package(self):
        """LICENSE as it is in the repository in every npm package (with "license": "MIT")
        and in the .tar.gz's share/doc/quarn, and THIRD-PARTY-NOTICES likewise in each of
        them that holds an executable (the quarn package's launcher is a Node script); the
        .deb carries both as Debian's copyright file instead, and the man page names the
        licence."""
        texts = {}
        for name in ("LICENSE", "THIRD-PARTY-NOTICES"):
            with open(os.path.join(ROOT, name), "rb") as f:
                texts[name] = f.read()
        text = texts["LICENSE"]
        self.assertTrue(text.startswith(b"MIT License\n\nCopyright (c) 2026 the quarn authors\n"))
        holding_executables = []
        for package, tarball in npm_tarballs().items():
            with self.subTest(package=package):
                self.assertEqual(read_member(tarball, "package/LICENSE"), text)
                manifest = json.loads(read_member(tarball, "package/package.json"))
                self.assertEqual(manifest["license"], "MIT")
                with tarfile.open(tarball) as archive:
                    executables = [m.name for m in archive.getmembers()
                                   if m.name.startswith("package/bin/") and m.isfile() and
                                   archive.extractfile(m).read(4).startswith(EXECUTABLE_MAGIC)]
                    names = archive.getnames()
                if executables:
                    holding_executables.append(package)
                    self.assertEqual(read_member(tarball, "package/THIRD-PARTY-NOTICES"),
                                     texts["THIRD-PARTY-NOTICES"])
                else:
                    self.assertNotIn("package/THIRD-PARTY-NOTICES", names)
        # Read right: the platform packages hold executables, the launcher none.
        self.assertNotIn("quarn", holding_executables)
        self.assertLessEqual({"@quarn/linux-x64", "@quarn/linux-arm64"}, set(holding_executables))
        doc = "quarn-%s-Linux/share/doc/quarn/" % self.version
        with tarfile.open(package_file(TARBALL)) as archive:
            docs = sorted(member.name for member in archive.getmembers()
                          if member.isfile() and member.name.startswith(doc))
        shipped = ["LICENSE", "README.md", "THIRD-PARTY-NOTICES"]
        shipped += ["docs/" + page for page in user_guide_files(ROOT)]
        self.assertEqual(docs, sorted(doc + name for name in shipped))
        for name, expected in texts.items():
            with self.subTest(tarball=name):
                self.assertEqual(read_member(package_file(TARBALL), doc + name), expected)
        deb = self.deb_files()
        guide = ["usr/share/doc/quarn/docs/" + page for page in user_guide_files(ROOT)]
        self.assertEqual(sorted(name for name in deb if name.startswith("usr/share/doc/")),
                         sorted(["usr/share/doc/quarn/README.md",
                                 "usr/share/doc/quarn/changelog.Debian.gz",
                                 "usr/share/doc/quarn/copyright"] + guide))
        for where, page in (("deb", gzip.decompress(deb["usr/share/man/man1/quarn.1.gz"])),
                            ("npm", read_member(npm_tarball("quarn"), "package/man/quarn.1"))):
            with self.subTest(man_page=where):
                self.assertIn(b"\n.SH COPYRIGHT\nCopyright (c) 2026 the quarn authors.\n"
                              b"quarn is free software under the MIT License", page)

    def test_every_package_document_holds_what_the_messages_point_to(self):
        """The README each package ships (the npm page, the .tar.gz's and the .deb's full
        README, gzipped or not) holds the cn helper's lines and the design-token steps that
        init's notices send the user to, and quarn.json's fields, the company-network
        variables and QUARN_DEBUG."""
        documents = {"npm": read_member(npm_tarball("quarn"), "package/README.md"),
                     "tar.gz": read_member(package_file(TARBALL),
                                           "quarn-%s-Linux/share/doc/quarn/README.md"
                                           % self.version)}
        deb = self.deb_files()
        if "usr/share/doc/quarn/README.md.gz" in deb:
            documents["deb"] = gzip.decompress(deb["usr/share/doc/quarn/README.md.gz"])
        else:
            documents["deb"] = deb["usr/share/doc/quarn/README.md"]
        for package, document in documents.items():
            with self.subTest(package=package):
                self.assertEqual(missing_user_texts(document.decode("utf-8")), [])

    def test_the_readme_links_lead_into_the_user_guide_it_ships_with(self):
        """The .tar.gz and the .deb carry docs/ beside the README, as in the repository, so
        that every link of the README and of the guide's pages leads somewhere in the package
        (but those into the contributor pages, which no package carries; the .deb has the
        licence and notices as its copyright file)."""
        require_program(self, "dpkg-deb")
        trees = {"tar.gz": (os.path.join(self.tmp, "quarn-%s-Linux" % self.version), ()),
                 "deb": (os.path.join(self.tmp, "deb", "usr"), ("LICENSE", "THIRD-PARTY-NOTICES"))}
        with tarfile.open(package_file(TARBALL)) as archive:
            archive.extractall(self.tmp)
        done = run(["dpkg-deb", "-x", package_file(DEB), os.path.join(self.tmp, "deb")])
        self.assertEqual(done.returncode, 0, done.stderr)
        for package, (prefix, elsewhere) in trees.items():
            with self.subTest(package=package):
                doc_dir = os.path.join(prefix, "share", "doc", "quarn")
                self.assertTrue(os.path.isfile(os.path.join(doc_dir, "README.md")))
                self.assertEqual(installed_guide_links_broken(doc_dir, elsewhere), [])
                with open(os.path.join(doc_dir, "docs", "images", "components-dark.png"),
                          "rb") as shipped, \
                        open(os.path.join(ROOT, "docs", "images", "components-dark.png"),
                             "rb") as kept:
                    self.assertEqual(shipped.read(), kept.read())

    def test_deb_copyright_file_is_machine_readable(self):
        """/usr/share/doc/quarn/copyright in Debian's copyright format 1.0: the header names
        the format; one Files paragraph covers everything with LICENSE's holder, one each
        the header-only libraries compiled into /usr/bin/quarn, with the holders that
        THIRD-PARTY-NOTICES gives; every licence they name is there once, Expat (Debian's
        name for MIT) with LICENSE's text and BSD-3-clause with CLI11's from
        THIRD-PARTY-NOTICES."""
        holder, permission = licence()
        notice = {section["title"]: section for section in notices()}
        cli11 = notice["CLI11"]
        json_library = notice["nlohmann/json (JSON for Modern C++)"]
        paragraphs = deb822_paragraphs(
            self.deb_files()["usr/share/doc/quarn/copyright"].decode("utf-8"))
        header, *rest = paragraphs
        self.assertEqual((header.get("Format"), header.get("Upstream-Name")),
                         (COPYRIGHT_FORMAT, "quarn"))
        files = [(p["Files"], p["Copyright"], p["License"]) for p in rest if "Files" in p]
        self.assertEqual(files, [
            # Files, Copyright, License
            ("*", holder, "Expat"),
            ("CLI/*", cli11["copyright"], "BSD-3-clause"),
            ("nlohmann/*", json_library["copyright"], "Expat"),
            ("tl/*", "2017, Simon Brand <simonrbrand@gmail.com>", "CC0-1.0"),
        ])
        licences = {}
        for paragraph in rest:
            if "Files" not in paragraph:
                self.assertEqual(list(paragraph), ["License"])
                name, _, body = paragraph["License"].partition("\n")
                self.assertNotIn(name, licences)
                licences[name] = debian_licence_text(body)
        self.assertEqual(sorted(licences), ["BSD-3-clause", "CC0-1.0", "Expat"])
        for name, text in (("Expat", permission.rstrip("\n")), ("BSD-3-clause", cli11["text"])):
            with self.subTest(licence=name):
                self.assertEqual(licences[name], text)
        self.assertIn("public domain", licences["CC0-1.0"])

    def test_executables_need_only_the_c_library_up_to_glibc_2_34(self):
        for where, executable in self.executables():
            with self.subTest(package=where):
                needed = needed_libraries(executable)
                self.assertIn("libc.so.6", needed)
                self.assertEqual([name for name in needed if not C_LIBRARY.match(name)], [])
                versions = glibc_versions(executable)
                self.assertIn("GLIBC_2.34", versions)  # read right: every build here needs 2.34
                self.assertNotIn("GLIBC_PRIVATE", versions)
                too_new = [v for v in versions
                           if tuple(int(n) for n in v[len("GLIBC_"):].split(".")) > NEWEST_GLIBC]
                self.assertEqual(too_new, [])

    def test_add_without_libcurl_uses_the_built_in_copy(self):
        """libcurl made unloadable (an empty file bound over it in a private mount
        namespace): the registry counts as unreachable, the built-in card is written and a
        yellow line says why (the registry is the project's own)."""
        require_mount_namespace()
        executable = extract_member(npm_tarball("@quarn/linux-x64"), "package/bin/quarn",
                                    os.path.join(self.tmp, "quarn"))
        library = run(["/sbin/ldconfig", "-p"]).stdout
        match = re.search(r"libcurl\.so\.4 \(libc6,x86-64\) => (\S+)", library)
        self.assertIsNotNone(match, "libcurl4 is not installed")
        project = os.path.join(self.tmp, "project")
        os.makedirs(project)
        served = b"// from the registry\n"
        with Registry({"/ui/card.tsx": (200, {}, served)}) as registry:
            write_config(project, registry_url=registry.url)
            script = "cd %s\n%s add card\n" % (quote(project), quote(executable))
            # First with libcurl, so that a pass below is not a registry that never answers.
            with_curl = run_private(script, env=clean_env())
            self.assertEqual(with_curl.returncode, 0, with_curl.stderr)
            card = os.path.join(project, "components", "quarn", "card.tsx")
            with open(card, "rb") as f:
                self.assertEqual(f.read(), served)
            os.remove(card)
            without = run_private("mount --bind /dev/null %s\n%s"
                                  % (quote(os.path.realpath(match.group(1))), script.strip()),
                                  env=clean_env())
        self.assertEqual(without.returncode, 0, without.stderr)
        self.assertEqual(without.stderr, b"")
        self.assertIn(b"%s could not be used (" % registry.url.encode(), without.stdout)
        self.assertIn(b"): the built-in copy of card was written.", without.stdout)
        self.assertEqual(len(registry.requests), 1)
        with open(os.path.join(project, "components", "quarn", "card.tsx"), "rb") as f:
            self.assertEqual(f.read(), template("ui/card.tsx"))

    def test_lintian_reports_no_error_or_warning(self):
        """Debian's checker on the .deb: no error and no warning (what it says below that, the
        informational tags, is shown on failure only). The package's Debian changelog names
        the version the package has."""
        require_program(self, "lintian")
        done = run(["lintian", "--fail-on", "error,warning", "--display-level", ">=warning",
                    "--no-tag-display-limit", package_file(DEB)], timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ")
        changelog = gzip.decompress(self.deb_files()["usr/share/doc/quarn/changelog.Debian.gz"])
        self.assertTrue(changelog.startswith(b"quarn (%s-1) " % self.version.encode()),
                        changelog[:80])

    def test_every_package_carries_the_project_version(self):
        main = npm_manifest("quarn")
        self.assertEqual(main["version"], self.version)
        # Which platforms it lists: tests/packaging/test_npm_packages.py.
        listed = main["optionalDependencies"]
        self.assertLessEqual({"@quarn/linux-arm64", "@quarn/linux-x64"}, set(listed))
        self.assertEqual(set(listed.values()), {self.version})
        for package, cpu in (("@quarn/linux-x64", "x64"), ("@quarn/linux-arm64", "arm64")):
            with self.subTest(package=package):
                manifest = npm_manifest(package)
                self.assertEqual(manifest["name"], package)
                self.assertEqual(manifest["version"], self.version)
                self.assertEqual((manifest["os"], manifest["cpu"], manifest["libc"]),
                                 (["linux"], [cpu], ["glibc"]))
        fields = run(["dpkg-deb", "-f", package_file(DEB), "Version", "Depends"]).stdout
        self.assertIn("Version: %s-1\n" % self.version, fields)
        # The runtime is linked in: the .deb depends on no C++ runtime package.
        self.assertNotRegex(fields, r"libstdc\+\+|libgcc")
        self.assertRegex(fields, r"Depends: .*\blibc6\b")
        self.assertRegex(fields, r"Depends: .*\blibcurl4\b")
        man_pages = [
            ("quarn", extract_member(npm_tarball("quarn"), "package/man/quarn.1",
                                     os.path.join(self.tmp, "npm.1"))),
            ("tar.gz", extract_member(package_file(TARBALL),
                                      "quarn-%s-Linux/share/man/man1/quarn.1" % self.version,
                                      os.path.join(self.tmp, "tgz.1"))),
        ]
        for where, page in man_pages:
            with self.subTest(man_page=where):
                with open(page, encoding="utf-8") as f:
                    self.assertRegex(f.read(), r'(?m)^\.TH QUARN 1 "[^"]*" "quarn %s"'
                                     % re.escape(self.version))


if __name__ == "__main__":
    unittest.main()
