#!/usr/bin/env python3
"""sensorctl against hostile profiles, roots and requests: each case is one planted fault and the one clear line
and exit status it must give, never a crash, a hang or a write outside the flash root. Run like
test_sensorctl.py (SENSORCTL, SENSOR_SOURCE_DIR)."""

import json
import os
import re
import shutil
import signal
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
            ("deep moduleConfig.xml, status", deep_modules, ["status"], EXIT_USAGE, r"/%s: %s\n" % (MODULES, deep)),
            ("FIFO moduleConfig.xml, status", fifo_modules, ["status"], EXIT_USAGE,
             r"/%s: is a FIFO, not a regular file\n" % MODULES),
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

    def test_a_style_file_of_a_kept_root_that_is_no_file_is_refused(self):
        style = os.path.join(STYLE_DIR, "Style_dome.xml")
        cases = [
            # (what, plant at the style file, exit, line)
            ("a FIFO", os.mkfifo, EXIT_FAILED, r"sensorctl: /%s: is a FIFO, not a regular file\n" % style),
            ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path), EXIT_USAGE,
             r"sensorctl: flash root .* holds a link at /%s to /dev/zero, outside the root" % style),
        ]
        self.ok("status")
        for what, plant, code, line in cases:
            with self.subTest(what):
                os.remove(self.flash(style))
                plant(self.flash(style))
                self.assertRefused(self.sensorctl("style", "--base", timeout=30), code, line)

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


class HostileRequestTest(HostileTest):
    def test_the_shell_refuses_what_c_strings_and_ints_would_cut(self):
        cases = [
            # (line, what standard error must say); after each the saved brightness is still 50
            ("set brightness=6\0" "0", r"line 1: KEY_BRIGHTNESS: '6\\u00000' is not a number"),
            ("set bright\0ness=6", r"line 1: unknown key 'bright\\u0000ness'"),
            ("channel 4294967297", r"line 1: channel: no channel 4294967297 on device 'plain'"),
            ("set brightness=" + "7" * 1000000,
             r"line 1: KEY_BRIGHTNESS: '7{39}\.\.\.\[1000000 bytes\]' is outside the 32-bit values a key holds"),
            # A megabyte the parser refuses: putting its refusal in words overflowed the stack.
            ("scheme " + "7" * 1000000, r"line 1: Could not convert: N = 7{40}\.\.\.\[1000000 bytes\] \(see scheme"),
            ("scheme 1 " + "x" * 1000000, r"line 1: The following argument was not expected: x{40}\.\.\.\[1000000 bytes\]"),
        ]
        # A number padded with a megabyte of zeros is still the number.
        r = self.sensorctl("shell", stdin="scheme " + "0" * 1000000 + "1\n")
        self.assertEqual((EXIT_OK, "scheme 1\n"), (r.code, r.out), r.err[:2000])
        for line, error in cases:
            with self.subTest(line[:40]):
                r = self.sensorctl("shell", stdin=line + "\nget brightness\n")
                self.assertEqual(EXIT_FAILED, r.code, r.err[:2000])
                self.assertRegex(r.err, error)
                self.assertLess(len(r.err), 1000)
                self.assertEqual("KEY_BRIGHTNESS=50\n", r.out)

    def test_list_says_so_when_the_library_refused_the_style(self):
        tree = self.profile()
        write_bytes(os.path.join(tree, STYLE_DIR, "Style.xml"), deep_xml(100).encode())
        for argv in (["list"], ["--json", "list"]):
            with self.subTest(argv):
                r = self.sensorctl("--device", tree, *argv, root=False)
                self.assertRefused(r, EXIT_FAILED, r"sensorctl: channel 1 has no UI style: the library refused")


class HostileLayingTest(HostileTest):
    def test_a_link_in_the_profile_is_refused_before_anything_is_laid(self):
        tree = self.profile()
        outside = os.path.join(self.scratch, "secret.xml")
        write_bytes(outside, b"<secret/>")
        os.symlink(outside, os.path.join(tree, STYLE_DIR, "Linked.xml"))
        r = self.sensorctl("--device", tree, "status")
        self.assertRefused(r, EXIT_USAGE, r"sensorctl: device profile %s holds a symbolic link at /%s/Linked.xml: "
                           % (re.escape(tree), STYLE_DIR))
        self.assertFalse(os.path.exists(self.root) and os.listdir(self.root))

    def test_a_root_whose_laying_broke_off_is_refused_by_the_next_run(self):
        import resource

        def small_files():
            # Style.xml is larger than this: writing it ends the laying (SIGXFSZ) with part of the tree down.
            resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))

        proc = subprocess.run([SENSORCTL, "--root", self.root, "status"], capture_output=True, env=self.env,
                              preexec_fn=small_files, timeout=60)
        self.assertNotEqual(0, proc.returncode)
        self.assertTrue(os.listdir(self.root))
        r = self.sensorctl("status")
        self.assertRefused(r, EXIT_USAGE, r"flash root %s was never laid completely" % re.escape(self.root))


class HostileSignalTest(HostileTest):
    def start_shell(self):
        proc = subprocess.Popen([SENSORCTL, "shell"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        proc.stdin.write(b"scheme\n")
        proc.stdin.flush()
        self.assertEqual(b"scheme 0\n", proc.stdout.readline())
        return proc

    def test_the_temporary_root_is_removed_on_sigusr1_and_sigabrt(self):
        for sig in (signal.SIGUSR1, signal.SIGABRT):
            with self.subTest(sig):
                proc = self.start_shell()
                self.assertEqual(1, len(os.listdir(self.tmpdir)))
                proc.send_signal(sig)
                proc.communicate(timeout=30)
                self.assertEqual(-sig, proc.returncode)
                self.assertNoTemporaryRoot()

    def test_a_killed_runs_root_is_swept_at_the_next_start_and_only_that(self):
        proc = self.start_shell()
        (killed,) = os.listdir(self.tmpdir)
        proc.kill()
        proc.communicate(timeout=30)
        kept = ["sensorctl-%d-abcdef" % os.getpid(),  # its pid still runs
                "sensorctl-XYZ123",                     # not a name of ours
                "other-1-abcdef"]
        for name in kept:
            os.mkdir(os.path.join(self.tmpdir, name))
        self.ok("get", "brightness", root=False)
        self.assertEqual(sorted(kept), sorted(os.listdir(self.tmpdir)))
        self.assertNotIn(killed, os.listdir(self.tmpdir))


class HostileRootTest(HostileTest):
    """Links and permissions planted in a kept root: the camera must never write outside it."""

    def setUp(self):
        super().setUp()
        self.ok("status")
        self.victim = os.path.join(self.scratch, "victim")
        os.mkdir(self.victim)
        for name in ("Debug.sign", "sensor1_0.cfg", "sensor1_1.cfg"):
            write_bytes(os.path.join(self.victim, name), b"keep")

    def assertVictimUntouched(self):
        self.assertEqual({n: b"keep" for n in ("Debug.sign", "sensor1_0.cfg", "sensor1_1.cfg")},
                         {n: read(os.path.join(self.victim, n), binary=True) for n in os.listdir(self.victim)})

    def link(self, flash_path, target):
        path = self.flash(flash_path)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)
        os.symlink(target, path)

    def test_a_planted_link_or_a_root_others_may_write_is_refused_at_the_start(self):
        def debug_link():
            self.link("tmp/Debug.sign", os.path.join(self.victim, "Debug.sign"))

        def config_link():
            self.link("mnt/mtd/code/config_file", self.victim)

        cases = [
            # (what, plant, command, line on standard error); each leaves the victim's files as they were
            ("tmp/Debug.sign linked out", debug_link, ["shell"],
             lambda: r"holds a link at /tmp/Debug.sign to %s/Debug.sign, outside" % re.escape(self.victim)),
            ("config_file linked out", config_link, ["reset", "--yes"],
             lambda: r"holds a link at /mnt/mtd/code/config_file to %s, outside the root" % re.escape(self.victim)),
            ("root writable by anyone", lambda: os.chmod(self.root, 0o777), ["status"],
             lambda: r"flash root %s may be written by anyone: .*--force-root" % re.escape(self.root)),
            ("a directory writable by anyone", lambda: os.chmod(self.flash("tmp"), 0o777), ["status"],
             lambda: r"its directory /tmp may be written by anyone"),
        ]
        for what, plant, command, line in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                plant()
                r = self.sensorctl(*command, stdin="debug 7\n")
                self.assertRefused(r, EXIT_USAGE, line())
                self.assertVictimUntouched()
        # --force-root takes a root others may write, never a link out of it.
        self.assertEqual(EXIT_OK, self.sensorctl("--force-root", "status").code)
        os.chmod(self.flash("tmp"), 0o755)
        config_link()
        self.assertRefused(self.sensorctl("--force-root", "reset", "--yes"), EXIT_USAGE, r"outside the root")
        self.assertVictimUntouched()

    def test_machine_information_that_is_no_regular_file_says_what_it_is(self):
        path = self.flash("mnt/mtd/code/factory_setting/machineinfo.ini")
        for what, plant, words in (("a FIFO", os.mkfifo, "is a FIFO, not a regular file"),
                                   ("a directory", os.mkdir, "is a directory, not a regular file")):
            with self.subTest(what):
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.lexists(path):
                    os.remove(path)
                plant(path)
                self.assertRefused(self.sensorctl("status"), EXIT_USAGE, r"machineinfo.ini " + words)

    def test_a_root_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("only root can give a directory to another user")
        os.chown(self.root, 65534, 65534)
        self.assertRefused(self.sensorctl("status"), EXIT_USAGE,
                           r"flash root %s belongs to user 65534, not to you" % re.escape(self.root))

    def test_a_link_planted_while_the_shell_runs_is_not_written_through(self):
        proc = subprocess.Popen([SENSORCTL, "--root", self.root, "shell"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        proc.stdin.write(b"scheme\n")
        proc.stdin.flush()
        self.assertEqual(b"scheme 0\n", proc.stdout.readline())
        self.link("tmp/Debug.sign", os.path.join(self.victim, "Debug.sign"))
        self.link("mnt/mtd/code/config_file", self.victim)
        out, err = proc.communicate(b"debug 7\nset brightness=70\nreset --yes\n", timeout=60)
        self.assertEqual(EXIT_FAILED, proc.returncode, err)
        self.assertIn(b"line 2: cannot write /tmp/Debug.sign: a link stands at it or on its way", err)
        self.assertRegex(err, rb"line 4: .*not reset")
        self.assertVictimUntouched()


if __name__ == "__main__":
    unittest.main()
