"""Writes that fail, are cut short or race: a full file system, a process killed in the
middle of writing a large registry body, and concurrent writers of one component."""

import os
import shutil
import signal
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env,  # noqa: E402
                           template, unavailable, write_config, write_stand_in_npm)
from large_body_testing import large_body, snapshot, temporary_files  # noqa: E402
from namespace_testing import quote, require_mount_namespace, run_private  # noqa: E402

MIB = 1 << 20
NO_SPACE = b"Error: No space left on device (os error 28)\n"

# Mounts a small tmpfs at $1, copies the staged project $2 into it, fills it with a
# filler file up to the last page, gives back $3 bytes, runs quarn with the remaining
# arguments there and copies the project (without the filler) to $4.
FULL_DISK_SCRIPT = """
mount -t tmpfs -o size=1m,mode=0755 quarn-full "$1"
cp -a "$2/." "$1/"
cd "$1"
dd if=/dev/zero of=.filler bs=4096 2>/dev/null || true
[ "$3" -eq 0 ] || truncate -s "-$3" .filler
df -B1 --output=avail . | tail -n 1 | tr -d ' ' > "$4.avail"
out=$4; shift 4
set +e
"$QUARN_BIN" "$@" > "$out.stdout" 2> "$out.stderr"
echo $? > "$out.status"
set -e
rm .filler
cp -a . "$out"
"""


class FullDiskTest(ProjectTestCase):
    """A write that runs out of space fails with the system's error and leaves the file it
    was replacing exactly as it was."""

    def setUp(self):
        super().setUp()
        require_mount_namespace()

    def run_on_full_disk(self, staged, free_bytes, *args):
        """Runs quarn on a copy of `staged` on a full tmpfs with `free_bytes` left;
        returns (status, stdout, stderr, tree after)."""
        mount_point = self.path("mnt")
        out = self.path("out")
        os.mkdir(mount_point)
        words = " ".join(quote(a) for a in (mount_point, staged, free_bytes, out, *args))
        result = run_private("set -- %s\n%s" % (words, FULL_DISK_SCRIPT),
                             env=clean_env(QUARN_BIN=QUARN), timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out + ".avail") as f:
            self.assertEqual(int(f.read()), free_bytes, "the tmpfs was not filled as planned")
        with open(out + ".status") as f:
            status = int(f.read())
        with open(out + ".stdout", "rb") as f:
            stdout = f.read()
        with open(out + ".stderr", "rb") as f:
            stderr = f.read()
        return status, stdout, stderr, snapshot(out)

    def stage(self, files):
        staged = self.path("staged")
        os.mkdir(staged)
        for relative, content in files.items():
            path = os.path.join(staged, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        return staged

    def test_failed_writes_keep_the_old_files(self):
        edited_card = b"// my card, edited by hand\nexport const Card = 1;\n"
        edited_helper = b"// my helper, edited by hand\nexport const cn = () => '';\n"
        with Registry({"/ui/card.tsx": (200, {}, large_body(256 * 1024))}) as registry:
            local_config = b'{"style_dir": "lib/utils.ts", "components_dir": ' \
                           b'"components/quarn", "registry_url": null}'
            remote_config = local_config.replace(b"null", b'"%s"' % registry.url.encode())
            cases = [
                # (name, staged files, free bytes, arguments, expected stdout)
                ("embedded component over an edited one",
                 {"components/quarn/card.tsx": edited_card, "quarn.json": local_config},
                 0, ["add", "--overwrite", "card"], "📥 Fetching card...\n"),
                # The body fills the last free pages before the write fails.
                ("registry body larger than the free space",
                 {"components/quarn/card.tsx": edited_card, "quarn.json": remote_config},
                 64 * 1024, ["add", "--overwrite", "card"], "📥 Fetching card...\n"),
                # The project's own helper is never written over: the helper goes beside it.
                ("init beside an edited helper",
                 {"lib/utils.ts": edited_helper, "app/globals.css": b"/* mine */\n",
                  "quarn.json": local_config.replace(b"lib/utils.ts", b"lib/cn.ts")},
                 0, ["init"],
                 "🚀 Initializing Quarn...\nℹ Quarn is already initialized.\n"),
                ("init in an empty project", {}, 0, ["init"], "🚀 Initializing Quarn...\n"),
            ]
            for name, files, free_bytes, args, expected_stdout in cases:
                with self.subTest(name):
                    self.setUp()
                    staged = self.stage(files)
                    before = snapshot(staged)
                    status, stdout, stderr, after = self.run_on_full_disk(
                        staged, free_bytes, *args)
                    self.assertEqual((status, stderr), (1, NO_SPACE))
                    self.assertEqual(stdout.decode(), expected_stdout)
                    # Old files byte for byte, modes kept, and no temporary file anywhere.
                    self.assertEqual(after, before)
            self.assertEqual(registry.requests, ["/ui/card.tsx"])


# Records where each of its standard streams leads ("closed" for none), for the test. The
# shell keeps its script on a high descriptor, and Python run with -c opens no file of
# its own before this code reads the table.
NPM_RECORDING_STREAMS = """exec %s -c '
import os
streams = []
for fd in (0, 1, 2):
    try:
        streams.append(os.readlink("/proc/self/fd/%%d" %% fd))
    except OSError:
        streams.append("closed")
with open(os.environ["QUARN_TEST_RECORD"] + "/streams", "w") as record:
    record.write("\\n".join(streams))
'
"""


class MissingStandardStreamTest(ProjectTestCase):
    """A standard stream closed when quarn starts is parked on /dev/null: no file that
    quarn opens takes its number, and npm starts with all three streams open."""

    ADD_LINES = ("📥 Fetching button...\n✔ Added button to components/quarn/button.tsx\n"
                 "📦 Installing dependencies: @radix-ui/react-slot...\n").encode()

    def test_add_with_one_stream_closed(self):
        tools = self.path("tools")
        os.mkdir(tools)
        write_stand_in_npm(tools, NPM_RECORDING_STREAMS % sys.executable)
        env = clean_env(PATH=tools + ":/usr/bin:/bin", QUARN_TEST_RECORD=tools)
        for fd, closing in ((0, "<&-"), (1, ">&-"), (2, "2>&-")):
            with self.subTest(closed=fd):
                project = self.path("project%d" % fd)
                os.mkdir(project)
                write_config(project, registry_url=None)
                result = subprocess.run(["/bin/sh", "-c", 'exec "$0" "$@" ' + closing, QUARN,
                                         "add", "button"], cwd=project, env=env, input=b"",
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(tools, "streams")) as f:
                    streams = f.read().split("\n")
                expected = ["pipe", "pipe", "pipe"]
                expected[fd] = "/dev/null"
                self.assertEqual(["pipe" if s.startswith("pipe:") else s for s in streams],
                                 expected)
                # The status lines went to standard output or nowhere, never into a file.
                self.assertEqual(result.stdout, b"" if fd == 1 else self.ADD_LINES)
                self.assertEqual(result.stderr, b"")
                tree = snapshot(project)
                self.assertEqual(sorted(tree), ["components", "components/quarn",
                                                "components/quarn/button.tsx", "quarn.json"])
                self.assertEqual(tree["components/quarn/button.tsx"][2], template("ui/button.tsx"))


# Runs argv[2:] with the file size limit set to argv[1] bytes and SIGXFSZ ignored, so that
# a write past the limit fails with EFBIG instead of ending the process.
SIZE_LIMIT_LAUNCHER = """
import os, resource, signal, sys
limit = int(sys.argv[1])
resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
os.execv(sys.argv[2], sys.argv[2:])
"""


class FileSizeLimitTest(ProjectTestCase):
    """The same failed writes without root: the file size limit cuts them short."""

    LIMIT = 100
    TOO_LARGE = b"Error: File too large (os error 27)\n"

    def test_failed_writes_keep_the_old_files(self):
        config = b'{"style_dir": "lib/utils.ts", "components_dir": "components/quarn", ' \
                 b'"registry_url": null}'
        cases = [
            # (name, project files, arguments, expected stdout)
            ("embedded component over an edited one",
             {"components/quarn/card.tsx": b"// my card\n", "quarn.json": config},
             ["add", "--overwrite", "card"], "📥 Fetching card...\n"),
            ("init beside an edited helper",
             {"lib/utils.ts": b"// my helper\n", "app/globals.css": b"/* mine */\n",
              "quarn.json": config.replace(b"lib/utils.ts", b"lib/cn.ts")},
             ["init"], "🚀 Initializing Quarn...\nℹ Quarn is already initialized.\n"),
        ]
        for name, files, args, expected_stdout in cases:
            with self.subTest(name):
                self.setUp()
                for relative, content in files.items():
                    os.makedirs(os.path.dirname(self.path(relative)), exist_ok=True)
                    with open(self.path(relative), "wb") as f:
                        f.write(content)
                before = snapshot(self.dir)
                result = subprocess.run(
                    [sys.executable, "-c", SIZE_LIMIT_LAUNCHER, str(self.LIMIT), QUARN, *args],
                    cwd=self.dir, env=clean_env(), stdin=subprocess.DEVNULL,
                    capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (1, self.TOO_LARGE))
                self.assertEqual(result.stdout.decode(), expected_stdout)
                # Old files byte for byte, modes kept, and no temporary file anywhere.
                self.assertEqual(snapshot(self.dir), before)


class KilledWriteTest(ProjectTestCase):
    """A process killed at any point of a write leaves the target as it was or complete,
    never partial."""

    BODY_SIZE = 4 * MIB
    # Whichever of these the C library renames with.
    RENAMES = "rename,renameat,renameat2"

    def test_sigkill_never_leaves_a_partial_file(self):
        strace = shutil.which("strace")
        if strace is None:
            raise unavailable("strace is not installed")
        body = large_body(self.BODY_SIZE)
        old = b"// the version before\n"
        target = self.path("components", "quarn", "big.tsx")
        directory = os.path.dirname(target)
        os.makedirs(directory)
        # LeakSanitizer cannot work in a traced process.
        env = clean_env(ASAN_OPTIONS=":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
        with Registry({"/ui/big.tsx": (200, {"Content-Type": "text/plain"}, body)}) as registry:
            registry.server.handle_error = lambda *args: None  # resets by killed clients
            write_config(self.dir, registry_url=registry.url)
            # Kill points: entering each write (status lines and the component file) in
            # turn until the command runs to its end, then the mode change of the finished
            # temporary file and its rename over the target, which come before that end.
            points = [("write", number) for number in range(1, 21)]
            points += [("fchmod", 1), (self.RENAMES, 1)]
            left_temporary = {}
            completed_at = None
            for syscall, number in points:
                if syscall == "write" and completed_at:
                    continue
                for had_old in (True, False):
                    with self.subTest(syscall=syscall, number=number, had_old=had_old):
                        if had_old:
                            with open(target, "wb") as f:
                                f.write(old)
                        elif os.path.exists(target):
                            os.remove(target)
                        killed = self.run_killed_at(strace, syscall, number, env)
                        temporary = temporary_files(directory)
                        left_temporary[syscall, number, had_old] = bool(temporary)
                        for name in temporary:
                            os.remove(os.path.join(directory, name))
                        if os.path.exists(target):
                            content = self.read(target)
                            self.assertIn(len(content), [len(old), len(body)])
                            self.assertIn(content, (old, body) if had_old else (body,))
                        else:
                            self.assertFalse(had_old, "the old file vanished")
                        if not killed:
                            self.assertEqual(syscall, "write", "no %s happened" % syscall)
                            self.assertEqual(self.read(target), body)
                            completed_at = number
            self.assertIsNotNone(completed_at, "still killed at the 20th write")
            # A kill at the rename finds the temporary file complete and the target old.
            self.assertTrue(left_temporary[self.RENAMES, 1, True])
            self.assertTrue(left_temporary["fchmod", 1, False])

    def run_killed_at(self, strace, syscall, number, env):
        """Runs `add --overwrite big` under strace, which sends SIGKILL as the command
        enters its `number`th call of `syscall`; False when the command ran to its end."""
        result = subprocess.run(
            [strace, "-f", "-qq", "-o", os.devnull, "-e", "trace=" + syscall,
             "-e", "inject=%s:signal=KILL:when=%d" % (syscall, number),
             QUARN, "add", "--overwrite", "big"],
            cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, timeout=120)
        if result.returncode == 0:
            return False
        self.assertEqual(result.returncode, -signal.SIGKILL, result.stderr)
        return True


class ConcurrentWritersTest(ProjectTestCase):
    """Twelve `add card --overwrite` at once into one project: each run succeeds, the file
    ends as one whole body, and no temporary file is left."""

    WRITERS = 12

    def run_writers(self):
        env = clean_env()
        processes = [subprocess.Popen([QUARN, "add", "--overwrite", "card"], cwd=self.dir,
                                      env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                     for _ in range(self.WRITERS)]
        for process in processes:
            _, stderr = process.communicate(timeout=120)
            self.assertEqual((process.returncode, stderr), (0, b""))
        directory = self.path("components", "quarn")
        self.assertEqual(temporary_files(directory), [])
        self.assertEqual(os.listdir(directory), ["card.tsx"])
        return self.read("components", "quarn", "card.tsx")

    def test_concurrent_writers_leave_one_whole_body(self):
        with self.subTest("embedded copy, directories created concurrently"):
            write_config(self.dir, registry_url=None)
            self.assertEqual(self.run_writers(), template("ui/card.tsx"))

        # Each request gets a body of its own, and none is answered before all twelve
        # have arrived, so the writes overlap.
        bodies = [b"// body of request %02d\n" % i + large_body(MIB) for i in range(self.WRITERS)]
        arrived = threading.Barrier(self.WRITERS, timeout=60)
        served = []

        def answer(handler):
            number = arrived.wait()
            served.append(number)
            handler.send_response(200)
            handler.send_header("Content-Length", str(len(bodies[number])))
            handler.end_headers()
            handler.wfile.write(bodies[number])

        with self.subTest("a different registry body for each writer, over an old file"):
            with Registry({"/ui/card.tsx": answer}) as registry:
                write_config(self.dir, registry_url=registry.url)
                written = self.run_writers()
            self.assertEqual(sorted(served), list(range(self.WRITERS)))
            self.assertIn(written, bodies)


if __name__ == "__main__":
    unittest.main()
