"""Running a program as user nobody from a test that runs as root: root ignores file
permissions, so permission cases need another user.

That user must be able to reach what it runs and where it runs it. A clone in a private
directory (a mode 0700 `mktemp -d`, or /root) holds the built program where nobody cannot
reach it, so the program is copied into a directory that every user can enter first."""

import os
import pathlib
import shutil
import stat
import sys
import tempfile

NOBODY = 65534

# Runs the rest of its command line as user and group nobody without supplementary groups.
DROP_ROOT = ("import os, sys; os.setgroups([]); os.setgid(%d); os.setuid(%d); "
             "os.execvp(sys.argv[1], sys.argv[1:])" % (NOBODY, NOBODY))


def as_nobody():
    """A prefix that runs a command as user nobody when the test runs as root; empty for
    an ordinary user, for whom permissions hold anyway."""
    if os.geteuid() != 0:
        return []
    return [sys.executable, "-c", DROP_ROOT]


def unreachable_ancestor(path):
    """The first directory on the way to `path` that other users cannot enter, or None."""
    path = pathlib.Path(os.path.realpath(path))
    for directory in (*reversed(path.parents), path):
        if not directory.stat().st_mode & stat.S_IXOTH:
            return str(directory)
    return None


def reachable_dir(test):
    """A new empty directory of mode 0755 that every user can reach, removed when `test`
    ends. Under the temporary directory when others can enter it, else under /tmp."""
    for base in (tempfile.gettempdir(), "/tmp"):
        if os.path.isdir(base) and unreachable_ancestor(base) is None:
            directory = tempfile.mkdtemp(prefix="quarn-shared-", dir=base)
            os.chmod(directory, 0o755)
            test.addCleanup(shutil.rmtree, directory, True)
            return directory
    raise AssertionError("no temporary directory that user nobody can reach: %s and /tmp "
                         "are closed to other users" % tempfile.gettempdir())


def reachable_copy(test, program):
    """A copy of the executable `program` that every user can run, removed when `test`
    ends."""
    copy = os.path.join(reachable_dir(test), os.path.basename(program))
    shutil.copy(program, copy)
    os.chmod(copy, 0o755)
    return copy
