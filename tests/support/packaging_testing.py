"""Helpers for the suites about what gets installed and shipped: the build directory of
QUARN_BIN, `cmake --install` into a temporary prefix, the project version, the component
names of the template directory, and what an ELF executable needs from the system."""

import os
import re
import shutil
import subprocess

from quarn_testing import QUARN, TEMPLATE_DIR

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


def component_names():
    """The built-in components: the files of the template directory's ui/, without .tsx."""
    return sorted(name[:-len(".tsx")] for name in os.listdir(os.path.join(TEMPLATE_DIR, "ui"))
                  if name.endswith(".tsx"))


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
