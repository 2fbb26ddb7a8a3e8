"""Writes that fail, are cut short or race: a full file system, a process killed in the
middle of writing a large registry body, and concurrent writers of one component."""

import os
import random
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from quarn_testing import (QUARN, ProjectTestCase, Registry, clean_env,  # noqa: E402
                           template, write_config)
from large_body_testing import large_body, snapshot, temporary_files  # noqa: E402
from namespace_testing import mount_namespace_unavailable, quote, run_private  # noqa: E402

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
        reason = mount_namespace_unavailable()
        if reason:
            self.skipTest(reason)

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
                ("init over an edited helper",
                 {"lib/utils.ts": edited_helper, "quarn.json": local_config,
                  "app/globals.css": b"/* mine */\n"},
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


class KilledWriteTest(ProjectTestCase):
    """A process killed at any moment leaves the target absent, old or complete."""

    BODY_SIZE = 40 * MIB

    def test_sigkill_never_leaves_a_partial_file(self):
        body = large_body(self.BODY_SIZE)
        old = b"// the version before\n"
        target = self.path("components", "quarn", "big.tsx")
        directory = os.path.dirname(target)
        env = clean_env()
        with Registry({"/ui/big.tsx": (200, {"Content-Type": "text/plain"}, body)}) as registry:
            registry.server.handle_error = lambda *args: None  # resets by killed clients
            write_config(self.dir, registry_url=registry.url)
            started = time.monotonic()
            result = self.quarn("add", "big", env=env)
            full_run = time.monotonic() - started
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.read(target), body)

            # Kills when the temporary file has reached a size (the write is under way),
            # and at seeded random moments over the length of a whole run.
            moments = random.Random(20240601)
            triggers = [("size", size) for size in (0, 0, MIB, 8 * MIB, 24 * MIB)]
            triggers += [("time", moments.uniform(0, full_run)) for _ in range(6)]
            mid_write_kills = 0
            for number, trigger in enumerate(triggers):
                with self.subTest(try_number=number, trigger=trigger):
                    had_old = number % 2 == 0
                    if had_old:
                        with open(target, "wb") as f:
                            f.write(old)
                    elif os.path.exists(target):
                        os.remove(target)
                    killed_mid_write = self.kill_when(trigger, directory, env)
                    mid_write_kills += killed_mid_write
                    if os.path.exists(target):
                        with open(target, "rb") as f:
                            content = f.read()
                        allowed = (old, body) if had_old else (body,)
                        self.assertIn(len(content), [len(a) for a in allowed])
                        self.assertIn(content, allowed)
                    else:
                        self.assertFalse(had_old, "the old file vanished")
                    for name in temporary_files(directory):
                        os.remove(os.path.join(directory, name))
            # The kills really landed while a write was in progress, not only around it.
            self.assertGreaterEqual(mid_write_kills, 1)

    def kill_when(self, trigger, directory, env):
        """Runs `add --overwrite big` and kills it at the trigger; True when the kill left
        the temporary file behind, that is, it came between its creation and the rename."""
        process = subprocess.Popen([QUARN, "add", "--overwrite", "big"], cwd=self.dir, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        kind, value = trigger
        deadline = time.monotonic() + 60
        started = time.monotonic()
        try:
            while process.poll() is None and time.monotonic() < deadline:
                if kind == "time" and time.monotonic() - started >= value:
                    break
                if kind == "size" and self.temporary_size(directory) >= value:
                    break
            process.send_signal(signal.SIGKILL)
        finally:
            process.wait(timeout=60)
        return bool(temporary_files(directory))

    @staticmethod
    def temporary_size(directory):
        for name in temporary_files(directory):
            try:
                return os.stat(os.path.join(directory, name)).st_size
            except FileNotFoundError:
                pass
        return -1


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
