#!/usr/bin/env python3
"""sensorctl against hostile profiles, roots and requests: each case is one planted fault and the one clear line
and exit status it must give, never a crash, a hang or a write outside the flash root. Run like
test_sensorctl.py (SENSORCTL, SENSOR_SOURCE_DIR)."""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_sensorctl import DEVICES, EXIT_FAILED, EXIT_OK, EXIT_USAGE, SENSORCTL, ToolTest, read  # noqa: E402

STYLE_DIR = "hd1/moduleConfig/sensorConfig/style"
MODULES = "hd1/moduleConfig/moduleConfig.xml"
DEEP = 40000


def deep_xml(depth=DEEP):
    return "<a>" * depth + "</a>" * depth


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


class HostileTest(ToolTest):
    def profile(self, name="plain"):
        """A copy of a device profile in the scratch directory, to plant faults in."""
        tree = os.path.join(self.scratch, "profile-" + name)
        if not os.path.isdir(tree):
            shutil.copytree(os.path.join(DEVICES, name), tree, symlinks=True)
        return tree

    def assertRefused(self, r, code, line):
        """One line on standard error that matches, and the exit status: not a crash (negative), not a hang."""
        self.assertEqual(code, r.code, "stdout: %s\nstderr: %s" % (r.out[-2000:], r.err[-2000:]))
        self.assertRegex(r.err, line)
        self.assertNotIn("bad_alloc", r.err)


class HostileXmlTest(HostileTest):
    def plant_deep_base(self, tree):
        write_bytes(os.path.join(tree, STYLE_DIR, "StyleDeep.xml"), deep_xml().encode())

    def test_deep_fifo_and_device_files_give_one_line_and_no_crash_or_hang(self):
        def deep_style(tree):
            write_bytes(os.path.join(tree, STYLE_DIR, "Style.xml"), deep_xml().encode())

        def deep_modules(tree):
            write_bytes(os.path.join(tree, MODULES), deep_xml().encode())

        def fifo_modules(tree):
            os.remove(os.path.join(tree, MODULES))
            os.mkfifo(os.path.join(tree, MODULES))

        deep = r"nests deeper than 64 levels"
        cases = [
            # (what, plant, command, exit, line on standard error or standard output)
            ("unused deep base style, style --base", self.plant_deep_base, ["style", "--base"], EXIT_FAILED,
             r"sensorctl: /%s/StyleDeep.xml:1:1: %s\n" % (STYLE_DIR, deep)),
            ("deep Style.xml, lint", deep_style, ["lint"], EXIT_FAILED, r"/%s/Style.xml:1:1: error: %s" % (STYLE_DIR, deep)),
            ("deep moduleConfig.xml, lint", deep_modules, ["lint"], EXIT_FAILED, r"/%s:1:1: error: %s" % (MODULES, deep)),
            ("FIFO moduleConfig.xml, lint", fifo_modules, ["lint"], EXIT_FAILED,
             r"/%s:1:1: error: is a FIFO, not a regular file" % MODULES),
        ]
        for what, plant, command, code, line in cases:
            with self.subTest(what):
                tree = os.path.join(self.scratch, "case")
                shutil.rmtree(tree, ignore_errors=True)
                shutil.copytree(os.path.join(DEVICES, "plain"), tree)
                plant(tree)
                if command == ["lint"]:
                    r = self.sensorctl("lint", tree, root=False, timeout=30)
                    self.assertEqual(code, r.code, r.out + r.err)
                    self.assertRegex(r.out, line)
                else:
                    r = self.sensorctl("--device", tree, *command, root=False, timeout=30)
                    self.assertRefused(r, code, line)

    def test_a_style_file_of_a_kept_root_linked_to_dev_zero_is_refused(self):
        self.ok("status")
        os.remove(self.flash(os.path.join(STYLE_DIR, "Style_dome.xml")))
        os.symlink("/dev/zero", self.flash(os.path.join(STYLE_DIR, "Style_dome.xml")))
        r = self.sensorctl("style", "--base", timeout=30)
        self.assertRefused(r, EXIT_FAILED, r"sensorctl: /%s/Style_dome.xml: is a device, not a regular file\n" % STYLE_DIR)

    def test_serve_answers_an_http_error_for_a_deep_base_style_and_keeps_serving(self):
        tree = self.profile()
        self.plant_deep_base(tree)
        proc = subprocess.Popen([SENSORCTL, "--device", tree, "serve", "--port", "0"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        try:
            url = proc.stdout.readline().decode().strip()
            self.assertTrue(url.startswith("http://127.0.0.1:"), url)
            with self.assertRaises(urllib.error.HTTPError) as caught:
                urllib.request.urlopen(url + "api/style?ch=1", timeout=30)
            self.assertEqual(500, caught.exception.code)
            self.assertIn("StyleDeep.xml:1:1: nests deeper than 64 levels", json.loads(caught.exception.read())["error"])
            with urllib.request.urlopen(url + "api/device", timeout=30) as answer:
                self.assertEqual(200, answer.status)
        finally:
            proc.terminate()
            proc.communicate(timeout=30)


class HostileLabelTest(HostileTest):
    """A label with a byte that is no UTF-8 and an escape sequence that would turn the terminal red."""

    def setUp(self):
        super().setUp()
        self.tree = self.profile()
        path = os.path.join(self.tree, STYLE_DIR, "Style.xml")
        text = read(path, binary=True)
        before = text[:text.index(b'label="Brightness"') + len(b'label="Bri')]
        self.line, self.column = before.count(b"\n") + 1, len(before) - before.rfind(b"\n")
        write_bytes(path, text.replace(b'label="Brightness"', b'label="Bri\xffght\x1b[31mness"', 1))

    def test_lint_names_the_byte_at_its_line_and_column(self):
        r = self.sensorctl("lint", self.tree, root=False)
        self.assertEqual(EXIT_FAILED, r.code, r.out)
        self.assertIn("%s/%s/Style.xml:%d:%d: error: invalid UTF-8 (byte 0xff)" % (self.tree, STYLE_DIR, self.line,
                                                                                   self.column), r.out)

    def test_json_answers_replace_the_byte_and_the_console_shows_the_escape(self):
        listed = self.sensorctl("--device", self.tree, "--json", "list", root=False)
        self.assertEqual(EXIT_OK, listed.code, listed.err)
        labels = {entry["key"]: entry.get("label") for entry in listed.json()}
        self.assertEqual("Bri\ufffdght\x1b[31mness", labels[34])
        for command in (["list"], ["style", "--base"]):
            with self.subTest(command):
                proc = subprocess.run([SENSORCTL, "--device", self.tree] + command, capture_output=True, env=self.env)
                self.assertEqual(EXIT_OK, proc.returncode, proc.stderr)
                self.assertNotIn(b"\x1b", proc.stdout)
                self.assertIn(b"Bri\\xffght\\u001b[31mness", proc.stdout)


if __name__ == "__main__":
    unittest.main()
