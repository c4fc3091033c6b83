#!/usr/bin/env python3
"""The layering check passes the checkout and names the file and line of a wrong include."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_layout")

TABLE = """# Layout
| folder | library | what it holds | may include |
|---|---|---|---|
| `core` | vesk_core | basics | |
| `world` | vesk_sim | records | core |
| `simulation` | vesk_sim | the world | core, world |
| `app` | vesk_app | the shell | core, world, simulation |
"""


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class Fixture(unittest.TestCase):
    """A checkout of its own in a temporary folder."""

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayout(Fixture):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "docs"))
        self.write("docs/layout.md", TABLE)
        self.write("src/core/log.h", "#pragma once\n")
        self.write("src/world/records.h", '#pragma once\n#include "core/log.h"\n')
        self.write("src/simulation/simulation.h", '#pragma once\n#include "simulation/movement/walk.h"\n')
        self.write("src/simulation/movement/walk.h", '#pragma once\n#include "simulation/simulation.h"\n')
        self.write("src/app/app.cpp", '#include "simulation/simulation.h"\n#include <vector>\n#include "beside.h"\n')


    def test_the_checkout_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_fixture_that_keeps_the_table_passes(self):
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_include_against_the_layering_names_file_and_line(self):
        self.write("src/world/records.h", '#pragma once\n#include "core/log.h"\n\n#include "app/app.h"\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/world/records.h:4: 'world' may not include 'app/app.h'", result.stdout)

    def test_outside_code_includes_only_the_simulation_root(self):
        self.write("src/app/app.cpp", '#include "simulation/movement/walk.h"\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/app/app.cpp:1: outside 'simulation' include only its root headers", result.stdout)

    def test_a_folder_without_a_row_is_named(self):
        self.write("src/globe/globe.cpp", '#include "core/log.h"\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("folder 'globe' has no row", result.stdout)

    def test_folders_that_allow_each_other_are_a_broken_table(self):
        self.write("docs/layout.md", TABLE.replace("| `core` | vesk_core | basics | |", "| `core` | vesk_core | basics | app |"))
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("folders allow each other", result.stdout)


class ShellFolders(Fixture):
    """The checkout's own table keeps the application shell's folders layered one way."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "docs"))
        shutil.copy(os.path.join(ROOT, "docs", "layout.md"), os.path.join(self.root, "docs", "layout.md"))
        self.write("src/app/state/view.h", "#pragma once\n")
        self.write("src/app/frame/frame.cpp", '#include "app/frame/frame.h"\n#include "app/state/view.h"\n')
        self.write("src/app/frame/frame.h", "#pragma once\n")


    def test_an_upper_folder_may_include_a_lower_one(self):
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_include_that_closes_a_loop_is_named(self):
        self.write("src/app/state/view.h", '#pragma once\n#include "app/frame/frame.h"\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/app/state/view.h:2: 'app/state' may not include 'app/frame/frame.h'", result.stdout)

    def test_rows_that_allow_each_other_are_a_broken_table(self):
        path = os.path.join(self.root, "docs", "layout.md")
        with open(path, encoding="utf-8") as f:
            table = f.read()
        row = next(line for line in table.splitlines() if line.startswith("| `app/state` |"))
        with open(path, "w", encoding="utf-8") as f:
            f.write(table.replace(row, row[: row.rindex("|")].rstrip() + ", app/frame |"))
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("folders allow each other", result.stdout)
        self.assertIn("app/state", result.stdout)


if __name__ == "__main__":
    unittest.main()
