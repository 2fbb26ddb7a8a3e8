"""Running commands in a private mount namespace (unshare -m), so that a test can mount a
small tmpfs or bind a file over a system one without touching the machine's own view."""

import functools
import os
import shutil
import subprocess

from quarn_testing import unavailable


@functools.lru_cache(maxsize=None)
def mount_namespace_unavailable():
    """None when private mount namespaces with tmpfs and bind mounts work here, else the
    reason."""
    if os.geteuid() != 0:
        return "needs root for mount namespaces"
    if shutil.which("unshare") is None:
        return "unshare (util-linux) is not installed"
    probe = ("d=$(mktemp -d); trap 'umount -R \"$d\" 2>/dev/null; rmdir \"$d\"' EXIT; "
             "mount -t tmpfs -o size=64k tmpfs \"$d\"; touch \"$d/f\"; "
             "mount --bind \"$d/f\" \"$d/f\"")
    try:
        result = run_private(probe, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "unshare -m failed: %s" % error
    if result.returncode != 0:
        return "unshare -m failed: %s" % result.stderr.decode(errors="replace").strip()
    return None


def require_mount_namespace():
    """Skips the calling test where private mount namespaces do not work (fails it under
    CI)."""
    reason = mount_namespace_unavailable()
    if reason:
        raise unavailable(reason)


def run_private(script, env=None, timeout=60, **kwargs):
    """Runs the shell `script` (sh -e) in a new private mount namespace; every mount it
    makes vanishes with it. Returns CompletedProcess with bytes output."""
    return subprocess.run(["unshare", "--mount", "--propagation", "private",
                           "sh", "-e", "-c", script],
                          env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout, **kwargs)


def quote(text):
    """`text` as one single-quoted shell word."""
    return "'" + str(text).replace("'", "'\\''") + "'"
