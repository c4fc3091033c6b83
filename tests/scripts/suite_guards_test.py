#!/usr/bin/env python3
"""The suite's guards: scripts/test refuses a core count it cannot use before it installs
anything, a heavy whole-game run refuses an optimised game that is missing or older than
the checked one, and a failed run's report names each unexpected line whole."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_SCRIPT = os.path.join(ROOT, "cmake", "vesk_run_script.cmake")


class TestCores(unittest.TestCase):
    """scripts/test in a checkout of its own whose setup only leaves a mark and stops."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "test"), os.path.join(self.root, "scripts", "test"))
        self.mark = os.path.join(self.root, "setup_ran")
        setup = os.path.join(self.root, "scripts", "setup")
        with open(setup, "w") as f:
            f.write("#!/usr/bin/env bash\ntouch '%s'\nexit 7\n" % self.mark)
        os.chmod(setup, 0o755)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_with(self, cores):
        env = dict(os.environ, VESK_TEST_CORES=cores)
        return subprocess.run(["bash", os.path.join(self.root, "scripts", "test")], env=env,
                              capture_output=True, text=True)

    def test_refuses_what_is_not_a_count_of_its_cores(self):
        allowed = len(os.sched_getaffinity(0))
        for cores in ["0", "00", "-1", "abc", "2x", " 2", "1.5", str(allowed + 1), "99999999999999999999"]:
            with self.subTest(cores=cores):
                r = self.run_with(cores)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("VESK_TEST_CORES must be a whole number from 1 to %d" % allowed, r.stderr)
                self.assertNotIn("Traceback", r.stderr)
                self.assertFalse(os.path.exists(self.mark), "setup ran for %r" % cores)

    def test_takes_a_count_within_its_cores(self):
        for cores in ["1", str(len(os.sched_getaffinity(0)))]:
            with self.subTest(cores=cores):
                r = self.run_with(cores)
                self.assertEqual(r.returncode, 7, r.stderr)  # the stub setup's own exit
                self.assertTrue(os.path.exists(self.mark))
                os.remove(self.mark)


class HeavyRunGame(unittest.TestCase):
    """The run script's first step, before it starts anything, with stand-in files."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.checked = os.path.join(self.dir, "asan", "vesk")
        self.optimised = os.path.join(self.dir, "asan-optimised", "vesk")
        self.stamp = self.optimised + ".built"
        for path in (self.checked, self.optimised):
            os.makedirs(os.path.dirname(path), exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def touch(self, path, when):
        with open(path, "a"):
            pass
        os.utime(path, (when, when))

    def run_script(self):
        # VESK names a game that fails at once: a run that got past the check ends there.
        return subprocess.run(["cmake", "-DVESK=" + self.optimised, "-DCHECKED_GAME=" + self.checked,
                               "-DGAME_STAMP=" + self.stamp, "-DNAME=heavy", "-DRUN_DIR=" + os.path.join(self.dir, "run"),
                               "-DEXIT_AFTER=5", "-P", RUN_SCRIPT], capture_output=True, text=True)

    def test_refuses_a_missing_or_older_copy_and_says_how_to_build_it(self):
        now = time.time()
        cases = [
            ("missing copy", None, None, "is missing"),
            ("copy never finished", now, None, "is missing"),
            ("checked game built after the copy", now - 100, now - 100, "is older than the checked game"),
        ]
        for name, optimised_at, stamp_at, said in cases:
            with self.subTest(name):
                for path in (self.optimised, self.stamp):
                    if os.path.exists(path):
                        os.remove(path)
                self.touch(self.checked, now)
                if optimised_at is not None:
                    self.touch(self.optimised, optimised_at)
                if stamp_at is not None:
                    self.touch(self.stamp, stamp_at)
                r = self.run_script()
                said_all = " ".join(r.stderr.split())  # CMake wraps its messages
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("vesk run heavy: the optimised game", said_all)
                self.assertIn(said, said_all)
                self.assertIn("build it with a full build", said_all)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "run")), "the run began")

    def test_plays_a_copy_built_after_the_checked_game(self):
        now = time.time()
        self.touch(self.checked, now - 100)
        self.touch(self.optimised, now)
        self.touch(self.stamp, now)
        r = self.run_script()
        self.assertNotIn("the optimised game", r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "run")), r.stderr)


class UnexpectedLine(unittest.TestCase):
    """A run that prints a line it must not names that line whole in its report."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.game = os.path.join(self.dir, "game.sh")
        self.line = "GATE 3: " + "x" * 700 + " BUILDPAD_RESULT FAIL: " + "why " * 200 + "end"
        with open(self.game, "w") as f:
            f.write("#!/usr/bin/env bash\necho 'first line'\necho '%s'\necho 'last line' >&2\n" % self.line)
        os.chmod(self.game, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_the_report_names_the_whole_line(self):
        r = subprocess.run(["cmake", "-DVESK=" + self.game, "-DNAME=lines", "-DRUN_DIR=" + os.path.join(self.dir, "run"),
                            "-DEXIT_AFTER=5", "-DEXPECT_EXIT=0", "-DNO_LINES=RESULT FAIL", "-P", RUN_SCRIPT],
                           capture_output=True, text=True)
        self.assertNotEqual(r.returncode, 0)
        said = "".join(r.stderr.split())  # CMake wraps and indents its messages
        self.assertIn("unexpectedline:" + "".join(self.line.split()) + "---output", said)


if __name__ == "__main__":
    unittest.main()
