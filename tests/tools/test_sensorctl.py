#!/usr/bin/env python3
"""sensorctl end to end: the built tool run as a process on flash roots of its own, its answers, exit codes and
the files it leaves. SENSORCTL names the binary, SENSOR_SOURCE_DIR the source tree."""

import ctypes
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import urllib.request

SENSORCTL = os.path.abspath(os.environ.get("SENSORCTL", "build/sensorctl"))
SOURCE_DIR = os.environ.get("SENSOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
DEVICES = os.path.join(SOURCE_DIR, "devices")
LINT_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lint")
SCHEME0 = "mnt/mtd/code/config_file/sensor1_0.cfg"

EXIT_OK, EXIT_FAILED, EXIT_USAGE = 0, 1, 2
# linux/prctl.h and linux/capability.h
PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER = 24, 1, 2, 3


def read(path, binary=False):
    with open(path, "rb" if binary else "r") as f:
        return f.read()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def records(path):
    """The (key, value) records of a scheme file."""
    with open(path, "rb") as f:
        data = f.read()
    return [struct.unpack_from("<II", data, i) for i in range(0, len(data) - len(data) % 8, 8)]


def tree(top):
    """Every file under a directory, by relative path, with its bytes."""
    files = {}
    for d, _, names in os.walk(top):
        for name in names:
            files[os.path.relpath(os.path.join(d, name), top)] = read(os.path.join(d, name), binary=True)
    return files


def saved(path, key):
    return dict(records(path)).get(key)


def apply_unified_diff(text, diff):
    """Applies a unified diff of one file to its text; raises when a line does not match."""
    lines = text.splitlines()
    out, at = [], 0
    hunks = [l for l in diff.splitlines() if not l.startswith(("---", "+++"))]
    i = 0
    while i < len(hunks):
        m = re.match(r"@@ -(\d+)(?:,(\d+))? \+\d+(?:,\d+)? @@", hunks[i])
        assert m, hunks[i]
        start = int(m.group(1)) - (0 if m.group(2) == "0" else 1)
        out.extend(lines[at:start])
        at = start
        i += 1
        while i < len(hunks) and not hunks[i].startswith("@@"):
            kind, body = hunks[i][0], hunks[i][1:]
            if kind in " -":
                if lines[at] != body:
                    raise AssertionError("diff line %r does not match %r" % (body, lines[at]))
                at += 1
            if kind in " +":
                out.append(body)
            i += 1
    out.extend(lines[at:])
    return "\n".join(out) + "\n"


def apply_patch_files(tree, patch):
    """Applies a multi-file unified diff (paths a/... b/..., /dev/null for a deleted file) to a directory."""
    sections = re.split(r"(?m)^(?=--- )", patch)
    for section in sections[1:]:
        head = section.splitlines()
        old, new = head[0][4:].strip(), head[1][4:].strip()
        path = os.path.join(tree, old[2:])
        if new == "/dev/null":
            os.remove(path)
            continue
        with open(path) as f:
            text = f.read()
        with open(path, "w") as f:
            f.write(apply_unified_diff(text, section))


class Run:
    def __init__(self, proc):
        self.code, self.out, self.err = proc.returncode, proc.stdout, proc.stderr

    def json(self):
        return json.loads(self.out)


class ToolTest(unittest.TestCase):
    """Each test gets a scratch directory; TMPDIR points into it, so temporary roots left behind are seen."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="sensorctl-e2e-")
        self.tmpdir = os.path.join(self.scratch, "tmp")
        os.mkdir(self.tmpdir)
        self.root = os.path.join(self.scratch, "flash")
        # The shell keeps its history in the home: a home of the test's own leaves the user's alone.
        self.home = tempfile.mkdtemp(prefix="sensorctl-e2e-home-")
        self.env = dict(os.environ, TMPDIR=self.tmpdir, HOME=self.home)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def sensorctl(self, *args, stdin=None, root=True, timeout=60):
        argv = [SENSORCTL] + (["--root", self.root] if root is True else [])
        proc = subprocess.run(argv + list(args), input=stdin, capture_output=True, text=True, env=self.env,
                              timeout=timeout)
        return Run(proc)

    def ok(self, *args, **kw):
        r = self.sensorctl(*args, **kw)
        self.assertEqual(EXIT_OK, r.code, "%s\nstdout: %s\nstderr: %s" % (args, r.out, r.err))
        return r

    def assertNoTemporaryRoot(self):
        self.assertEqual([], os.listdir(self.tmpdir))

    def flash(self, path):
        return os.path.join(self.root, path)


class RoundTripTest(ToolTest):
    def test_set_is_saved_and_read_back_by_a_new_process(self):
        r = self.ok("set", "brightness=70", "Gamma=HighContrast", "KEY_SATURATION=64")
        self.assertEqual("KEY_BRIGHTNESS=70: ok\nKEY_GAMMA=2: ok\nKEY_SATURATION=64: ok\n", r.out)
        self.assertEqual({34: 70, 2528: 2, 2337: 64}, {k: saved(self.flash(SCHEME0), k) for k in (34, 2528, 2337)})
        values = self.ok("--json", "get", "34", "gamma", "Saturation").json()
        self.assertEqual([{"key": 34, "name": "KEY_BRIGHTNESS", "value": 70},
                          {"key": 2528, "name": "KEY_GAMMA", "value": 2},
                          {"key": 2337, "name": "KEY_SATURATION", "value": 64}], values)

    def test_no_flush_leaves_the_file_and_the_next_run_sees_the_saved_value(self):
        self.ok("set", "brightness=70")
        before = read(self.flash(SCHEME0), binary=True)
        self.ok("set", "--no-flush", "brightness=20")
        self.assertEqual(before, read(self.flash(SCHEME0), binary=True))
        self.assertEqual("KEY_BRIGHTNESS=70\n", self.ok("get", "brightness").out)

    def test_a_kept_root_that_is_not_a_flash_tree_is_refused(self):
        os.makedirs(self.root)
        with open(os.path.join(self.root, "notes.txt"), "w") as f:
            f.write("mine\n")
        r = self.sensorctl("get", "brightness")
        self.assertEqual(EXIT_USAGE, r.code)
        self.assertIn("is not empty and holds no /mnt/mtd/code/factory_setting/machineinfo.ini", r.err)
        self.assertEqual(["notes.txt"], os.listdir(self.root))


    def test_a_kept_root_is_refused_for_another_device(self):
        self.ok("--device", "dome", "set", "brightness=61")
        laid = tree(self.root)
        for device, asked in (("plain", "device type 1, hardware QV-C3 / IPC-A1"),
                              ("thermal", "device type 14, hardware QV-T2 / TB-384")):
            with self.subTest(device):
                r = self.sensorctl("--device", device, "status")
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual("", r.out)
                self.assertEqual("sensorctl: flash root %s was laid for device type 4, hardware QV-D5 / SD-Z12, not for "
                                 "--device %s (%s); give its own --device or another --root\n"
                                 % (self.root, device, asked), r.err)
        now = tree(self.root)
        self.assertEqual(laid, now)
        self.assertEqual("KEY_BRIGHTNESS=61\n", self.ok("--device", "dome", "get", "brightness").out)


class RefusalTest(ToolTest):
    def test_values_outside_the_adjusted_style_are_refused_unless_forced(self):
        cases = [
            # (assignment, allowed values named in the refusal, value read back after --force)
            ("brightness=101", "allowed: 0..100", 101),
            ("gamma=7", "allowed: 0: Linear, 1: Standard, 2: HighContrast", 7),
            # 1/2000 is an item of the base style that the simulated ISP's list removes.
            ("MaxShutter=10", "allowed: 1: 1/25, 2: 1/30", 10),
            ("AntiShake=2", "allowed: 0 or 1", 2),
        ]
        self.ok("set", "brightness=60")
        for assignment, allowed, forced in cases:
            with self.subTest(assignment):
                before = read(self.flash(SCHEME0), binary=True)
                # A refused value stops the whole request: the valid key beside it is not applied either.
                r = self.sensorctl("set", "saturation=10", assignment)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertIn(allowed, r.err)
                self.assertEqual(1, len(r.err.splitlines()), r.err)
                self.assertEqual("", r.out)
                self.assertEqual(before, read(self.flash(SCHEME0), binary=True))
                key = assignment.split("=")[0]
                self.ok("set", "--force", assignment)
                self.assertEqual(forced, self.ok("--json", "get", key).json()[0]["value"])

    def test_malformed_requests_name_what_is_wrong(self):
        cases = [
            (["set", "brightness=bright"], "'bright' is not a number (allowed: 0..100)"),
            (["set", "brightness=99999999999"],
             "KEY_BRIGHTNESS: '99999999999' is outside the 32-bit values a key holds (allowed: 0..100)"),
            (["set", "gamma=-0x100000000"], "KEY_GAMMA: '-0x100000000' is outside the 32-bit values a key holds"),
            (["set", "brightness"], "expected KEY=VALUE"),
            (["set", "nosuchkey=1"], "unknown key 'nosuchkey'"),
            (["get", "nosuchkey"], "unknown key 'nosuchkey'"),
            (["scheme", "9"], "no scheme 9"),
            (["mode", "sometimes"], "expected normal, schedule or daynight"),
            (["--time", "25:00", "status"], "not a time HH:MM"),
            (["set", "gamma=Nope"],
             "KEY_GAMMA: 'Nope' is neither a number nor an item label (allowed: 0: Linear, 1: Standard, 2: HighContrast)"),
            (["frob"], "sensorctl: unknown command 'frob' (see sensorctl --help)"),
            (["--channel", "1", "frob", "brightness"], "unknown command 'frob'"),
        ]
        for args, message in cases:
            with self.subTest(args):
                r = self.sensorctl(*args)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual(1, len(r.err.splitlines()), r.err)
                self.assertIn(message, r.err)


    def test_a_zero_padded_value_is_decimal(self):
        # A window typed as a clock shows it: 08 was refused as no number and 010 taken as eight.
        self.assertEqual("KEY_SCHEME_START_HOUR=8: ok\nKEY_SCHEME_START_MIN=10: ok\nKEY_SCHEME_END_HOUR=9: ok\n",
                         self.ok("set", "8001=08", "8002=010", "8003=09").out)
        self.assertEqual([8, 10, 9], [saved(self.flash(SCHEME0), k) for k in (8001, 8002, 8003)])
        self.assertEqual("KEY_BRIGHTNESS=16: ok\n", self.ok("set", "brightness=0x10").out)

    def test_comma_lists_in_get_and_set(self):
        r = self.ok("set", "brightness=70,contrast=40", "gamma=HighContrast")
        self.assertEqual("KEY_BRIGHTNESS=70: ok\nKEY_CONTRAST=40: ok\nKEY_GAMMA=2: ok\n", r.out)
        self.assertEqual("KEY_BRIGHTNESS=70\nKEY_CONTRAST=40\nKEY_GAMMA=2\n",
                         self.ok("get", "brightness,contrast", "gamma").out)
        for args in (["get", "brightness,,contrast"], ["get", "brightness,"], ["set", "brightness=1,"]):
            with self.subTest(args):
                r = self.sensorctl(*args)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertIn("an empty entry in the comma list", r.err)
        # A refused entry of a list stops the whole request, as a refused word does.
        before = read(self.flash(SCHEME0), binary=True)
        self.assertEqual(EXIT_USAGE, self.sensorctl("set", "brightness=20,contrast=400").code)
        self.assertEqual(before, read(self.flash(SCHEME0), binary=True))

    def test_labels_as_the_page_writes_them_and_labels_of_two_keys(self):
        self.ok("set", "Start Hour=7", "gamma=High Contrast", "Infrared/NearLevel=33")
        self.assertEqual({8001: 7, 2528: 2, 163: 33}, {k: saved(self.flash(SCHEME0), k) for k in (8001, 2528, 163)})
        self.assertEqual("KEY_IR_MANUAL_STRG_FAR_INTELL=50\nKEY_IR_AUTO_STRG_NEAR=50\nKEY_IR_MANUAL_STRG_NEAR=33\n",
                         self.ok("get", "smart infrared/far level", "light/NearAutoLevel,Infrared/NearLevel").out)
        pairs = {"InfraredMode": (161, "KEY_IR_MODE", 168, "KEY_IR_MODE_INTELL"),
                 "NearLevel": (163, "KEY_IR_MANUAL_STRG_NEAR", 200, "KEY_IR_MANUAL_STRG_NEAR_INTELL"),
                 "MediumLevel": (165, "KEY_IR_MANUAL_STRG_MEDIUM", 201, "KEY_IR_MANUAL_STRG_MEDIUM_INTELL"),
                 "FarLevel": (167, "KEY_IR_MANUAL_STRG_FAR", 202, "KEY_IR_MANUAL_STRG_FAR_INTELL")}
        for label, (first, first_name, second, second_name) in pairs.items():
            for args in (["get", label], ["set", label + "=1"], ["restore", label]):
                with self.subTest(args):
                    r = self.sensorctl(*args)
                    self.assertEqual(EXIT_USAGE, r.code)
                    self.assertEqual("sensorctl: '%s' names 2 keys: %d %s (Infrared/%s) and %d %s (SmartInfrared/%s); "
                                     "give its group before the label, or the number or constant\n"
                                     % (label, first, first_name, label, second, second_name, label), r.err)

    def test_a_key_outside_the_channels_schemes_is_refused_and_nothing_is_applied(self):
        self.ok("set", "brightness=60")
        before = read(self.flash(SCHEME0), binary=True)
        # 8201 is a catalogue key (the palette) that the plain device's schemes do not hold.
        for args in (["set", "99999=5"], ["set", "--force", "brightness=70", "99999=5"], ["set", "8201=1"]):
            with self.subTest(args):
                r = self.sensorctl(*args)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual("", r.out)
                self.assertEqual(1, len(r.err.splitlines()), r.err)
                self.assertRegex(r.err, r"^sensorctl: (99999|KEY_\w+): not a parameter of this channel's schemes\n$")
                self.assertEqual(before, read(self.flash(SCHEME0), binary=True))
                self.assertEqual("KEY_BRIGHTNESS=60\n", self.ok("get", "brightness").out)

    def test_a_key_the_channel_does_not_carry_gets_one_answer_from_every_command(self):
        # 8201 (the palette) is a catalogue key the plain device's schemes do not hold; 9999 is no key at all.
        for key, name in (("9999", "9999"), ("8201", "KEY_NONE_COLOR_MODE")):
            for args in (["get", key], ["get", "brightness", key], ["set", key + "=1"], ["restore", key],
                         ["check", "--keys", "34," + key]):
                with self.subTest(args):
                    r = self.sensorctl(*args, root=args[0] != "check")
                    self.assertEqual(EXIT_USAGE, r.code)
                    self.assertEqual("", r.out)
                    self.assertEqual("sensorctl: %s: not a parameter of this channel's schemes\n" % name, r.err)
        # A walk of several channels refuses a key none of them carries, and walks one that some carry.
        r = self.sensorctl("--device", "thermal", "check", "--keys", "34,9999", root=False)
        self.assertEqual((EXIT_USAGE, "", "sensorctl: 9999: not a parameter of any channel's schemes\n"),
                         (r.code, r.out, r.err))
        r = self.sensorctl("--device", "thermal", "check", "--keys", "8201", root=False)
        self.assertEqual(EXIT_OK, r.code, r.out + r.err)
        self.assertRegex(r.out, r"PASS +8201 +KEY_NONE_COLOR_MODE")

    def test_a_scheme_number_below_zero_is_refused_like_one_past_the_factory_set(self):
        for number in ("-1", "-5", "5"):
            with self.subTest(number):
                r = self.sensorctl("scheme", number)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual("sensorctl: no scheme %s (0 to 3, 4 for the factory set)\n" % number, r.err)
        self.assertEqual("scheme 0\n", self.ok("scheme").out)

    def test_with_json_an_error_is_also_a_document_on_standard_output(self):
        cases = [
            (["get", "frobnicate"], EXIT_USAGE),
            (["set", "brightness=120"], EXIT_USAGE),
            (["set", "99999=5"], EXIT_USAGE),
            (["frob"], EXIT_USAGE),
            (["--channel", "3", "status"], EXIT_USAGE),
        ]
        for args, code in cases:
            with self.subTest(args):
                r = self.sensorctl("--json", *args)
                self.assertEqual(code, r.code)
                self.assertEqual(1, len(r.err.splitlines()), r.err)
                self.assertEqual({"error": r.err[len("sensorctl: "):].rstrip("\n")}, r.json())


class CauseTest(ToolTest):
    """A failure line says what failed and why in words, never the controller's result number alone."""

    def test_a_set_the_isp_refuses_names_the_isps_answer(self):
        for result in ("-5", "-1", "7"):
            with self.subTest(result):
                r = self.sensorctl("shell", stdin="fail brightness --result %s\nset brightness=70\n"
                                   "--json set brightness=71\n" % result)
                self.assertEqual(EXIT_FAILED, r.code)
                lines = r.out.splitlines()
                cause = "the ISP answered %s to set of command 34 (KEY_BRIGHTNESS)" % result
                self.assertEqual("KEY_BRIGHTNESS=70: failed: " + cause, lines[1])
                self.assertNotIn("-34", lines[1])
                answer = json.loads(lines[2])
                self.assertEqual(cause, answer["results"][0]["error"])

    def test_restore_and_revert_the_isp_refuses_name_its_answer(self):
        r = self.sensorctl("shell", stdin="set --no-flush brightness=61\nfail brightness\nrestore brightness\n"
                                          "revert\n--json revert\n")
        self.assertEqual(EXIT_FAILED, r.code)
        cause = "the ISP answered -1 to set of command 34 (KEY_BRIGHTNESS)"
        lines = r.out.splitlines()
        self.assertEqual("restore KEY_BRIGHTNESS=61: failed: " + cause, lines[2])
        self.assertEqual("revert to the saved scheme file: failed: " + cause, lines[3])
        self.assertEqual({"error": cause, "ok": False}, json.loads(lines[4]))
        self.assertEqual(["sensorctl: line %d: %s failed" % (n, c) for n, c in ((3, "restore"), (4, "revert"),
                                                                             (5, "revert"))], r.err.splitlines())

    def test_a_read_only_flash_is_one_line_with_its_cause_without_verbose(self):
        self.ok("set", "brightness=61")
        config = self.flash("mnt/mtd/code/config_file")
        # A mount namespace of our own makes the scheme directory read-only for this one run, root or not.
        probe = subprocess.run(["unshare", "-rm", "true"], capture_output=True, text=True)
        if probe.returncode != 0 and not root_is_a_mount_point():
            # Inside a chroot the kernel refuses every new user namespace and a mount namespace cannot change a
            # root that is no mount point: no read-only flash can be made here without touching the host's mounts.
            reason = ("NOT JUDGED: / is no mount point (a chroot), where unshare -rm is refused (%s), so no "
                      "read-only flash can be made for it" % probe.stderr.strip())
            sys.stderr.write(reason + "\n")
            self.skipTest(reason)
        self.assertEqual(0, probe.returncode, "unshare -rm cannot make a mount namespace here: " + probe.stderr)
        script = 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && shift && exec "$@"'
        flush = ("not saved (508): the scheme did not reach the flash: cannot write "
                 "/mnt/mtd/code/config_file/sensor1_0.cfg: Read-only file system")
        reset = ("factory reset of channel 1: not reset (509): the scheme files were not removed and written anew "
                 "from the factory values (the host command \"rm -rf /mnt/mtd/code/config*/sensor1_[0-3].cfg\" "
                 "failed: rm: cannot remove '/mnt/mtd/code/config_file/sensor1_0.cfg': Read-only file system); the "
                 "channel runs on the files it found")
        # (arguments, standard output, standard error): the removal command's own lines never reach the terminal.
        cases = [
            (["set", "brightness=62"], "KEY_BRIGHTNESS=62: ok\nflush: %s\n" % flush, ""),
            (["--json", "set", "brightness=62"], lambda out: json.loads(out)["flush"]["error"] == flush, ""),
            (["reset", "--yes"], "", "sensorctl: %s\n" % reset),
            (["--json", "reset", "--yes"], lambda out: json.loads(out) == {"error": reset}, "sensorctl: %s\n" % reset),
        ]
        for args, out, err in cases:
            with self.subTest(args):
                proc = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", config, SENSORCTL, "--root",
                                       self.root] + args, capture_output=True, text=True, env=self.env, timeout=60)
                self.assertEqual(EXIT_FAILED, proc.returncode, proc.stderr)
                if callable(out):
                    self.assertTrue(out(proc.stdout), proc.stdout)
                else:
                    self.assertEqual(out, proc.stdout)
                self.assertEqual(err, proc.stderr)
        self.assertEqual(61, saved(self.flash(SCHEME0), 34))


def root_is_a_mount_point():
    """Whether this process's / is a mount point of its own; in a chroot of a plain directory it is not."""
    with open("/proc/self/mountinfo") as f:
        return any(line.split()[4] == "/" for line in f if len(line.split()) > 4)


class InfraredBudgetTest(ToolTest):
    """The plain profile's module 5 (isInfrared=17) limits the infrared power: near + far stay within 100."""

    NEAR, FAR = "KEY_IR_MANUAL_STRG_NEAR", "KEY_IR_MANUAL_STRG_FAR"

    def setUp(self):
        super().setUp()
        self.device = os.path.join(self.scratch, "limited-ir")
        shutil.copytree(os.path.join(DEVICES, "plain"), self.device)
        machine = os.path.join(self.device, "mnt/mtd/code/factory_setting/machineinfo.ini")
        write(machine, read(machine).replace("IPC-A1", "IPC-A3"))

    def test_a_set_past_the_budget_names_the_rule_and_the_partners_value(self):
        r = self.sensorctl("--device", self.device, "set", "163=100")
        self.assertEqual(EXIT_FAILED, r.code)
        self.assertEqual("%s=100: failed: refused: %s + %s stay within the infrared power budget of 100 (%s is 40, "
                         "so at most 60 here)\n" % (self.NEAR, self.NEAR, self.FAR, self.FAR), r.out)
        self.ok("--device", self.device, "set", "163=60")
        r = self.sensorctl("--device", self.device, "--json", "set", "167=41")
        self.assertEqual(EXIT_FAILED, r.code)
        self.assertIn("(%s is 60, so at most 40 here)" % self.NEAR, r.json()["results"][0]["error"])
        self.ok("--device", self.device, "set", "167=40")

    def test_list_shows_the_rule_under_both_keys(self):
        self.ok("--device", self.device, "set", "163=30")
        listed = {e["key"]: e for e in self.ok("--device", self.device, "--json", "list").json()}
        self.assertIn("(%s is 40, so at most 60 here)" % self.FAR, listed[163]["rule"])
        self.assertIn("(%s is 30, so at most 70 here)" % self.NEAR, listed[167]["rule"])
        out = self.ok("--device", self.device, "list").out
        self.assertEqual(2, len(re.findall(r"(?m)^\s+rule: KEY_IR_MANUAL_STRG_\w+ \+ KEY_IR_MANUAL_STRG_\w+ stay "
                                           r"within the infrared power budget of 100", out)), out)

    def test_another_module_has_no_budget(self):
        self.ok("set", "163=100", "167=100")
        self.assertNotIn("rule", {e["key"]: e for e in self.ok("--json", "list").json()}[163])

    def test_check_expects_the_refusal_and_reaches_each_value_beside_a_partner_that_leaves_room(self):
        r = self.sensorctl("--device", self.device, "--json", "check", "--keys", "163,167", root=False)
        self.assertEqual(EXIT_OK, r.code, r.out)
        rows = {row["key"]: row for row in r.json()["channels"][0]["keys"]}
        for key, partner in ((163, self.FAR), (167, self.NEAR)):
            with self.subTest(key):
                self.assertEqual("PASS", rows[key]["verdict"], rows[key])
                budget = [x["reason"] for x in rows[key]["results"] if x["check"] == "budget"]
                self.assertEqual(["100 beside %s=40 refused by the infrared power budget of 100, as the module's "
                                  "rule says; walked beside %s=0" % (partner, partner)], budget)
                self.assertIn("set 100, read back 100", [x["reason"] for x in rows[key]["results"]])


class ListTest(ToolTest):
    def test_list_json_agrees_with_the_adjusted_style(self):
        entries = self.ok("--json", "list").json()
        style = self.ok("--json", "style").json()["style"]
        params = {p["id"]: p for t in style["tabs"] for g in t["groups"] for p in g["params"]}
        by_key = {e["key"]: e for e in entries}
        self.assertEqual(len(entries), len(by_key), "each key once")
        merged = self.ok("--json", "style", "--merged").json()["style"]
        removed = {p["id"] for t in merged["tabs"] for g in t["groups"] for p in g["params"]} - set(params)
        for entry in entries:
            with self.subTest(entry["key"]):
                if entry["key"] not in params:
                    # The scheme keeps keys whose elements the dynamic style removed; they carry no style facts.
                    self.assertIn(entry["key"], removed)
                    self.assertNotIn("label", entry)
                    continue
                param = params[entry["key"]]
                self.assertEqual(param["label"], entry["label"])
                self.assertEqual(param["type"], entry["type"])
                for field in ("default", "min", "max", "items"):
                    self.assertEqual(param.get(field), entry.get(field), field)
                self.assertFalse(param["hidden"])
        # The ISP's lists took items away; the first five keys are the scheme keys in their places.
        self.assertEqual([1, 2, 3, 4, 5, 6, 7, 8, 9], [i["index"] for i in by_key[49]["items"]])
        self.assertEqual([8000, 8001, 8002, 8003, 8004], [e["key"] for e in entries[:5]])
        self.assertEqual(50, by_key[34]["value"])
        self.assertIn("video", by_key[2384]["flags"])
        self.assertIn("stored-only", by_key[8001]["flags"])

    def test_all_adds_the_hidden_elements(self):
        plain = {e["key"] for e in self.ok("--json", "list").json()}
        every = {e["key"]: e for e in self.ok("--json", "list", "--all").json()}
        hidden = set(every) - plain
        self.assertTrue(hidden)
        for key in hidden:
            self.assertIn("hidden", every[key]["flags"])

    def test_text_listing_shows_range_items_and_flags(self):
        out = self.ok("list").out
        self.assertRegex(out, r"(?m)^\s+34 KEY_BRIGHTNESS\s+Brightness\s+slider\s+value=50\s+0\.\.100 default=50$")
        self.assertRegex(out, r"(?m)^\s+2384 KEY_MIRROR .* flags=video$")
        self.assertRegex(out, r"(?m)^\s+1: Horizontal$")


    def test_text_listing_groups_by_tab_keeps_its_columns_and_names_menu_values(self):
        self.ok("set", "mirror=1")
        out = self.ok("list").out
        style = self.ok("--json", "style").json()["style"]
        headings = [line for line in out.splitlines() if line and not line.startswith(" ")]
        self.assertEqual([t["label"] for t in style["tabs"]] + ["Removed by the adjusted style"], headings)
        entries = [line for line in out.splitlines() if re.match(r"^\s+\d+ \S", line)]
        # The longest constant name sets the column: every value starts where the others do.
        self.assertEqual(1, len({line.index(" value=") for line in entries}), "\n".join(entries))
        self.assertRegex(out, r"(?m)^\s+2384 KEY_MIRROR\s+Mirror\s+combo\s+value=1 \(Horizontal\)\s+default=0 "
                              r"flags=video$")
        listed = {e["key"]: e for e in self.ok("--json", "list").json()}
        removed = [k for k, e in listed.items() if "removed" in e["flags"]]
        self.assertEqual([2048, 2064], sorted(removed))
        tail = out.split("Removed by the adjusted style\n")[1].splitlines()
        self.assertEqual(["2048", "2064"], [line.split()[0] for line in tail])
        self.assertTrue(all(line.endswith("flags=removed") for line in tail), tail)


class StatusTest(ToolTest):
    SCHEDULE = "scheme 1\nset 8001=0 8002=0 8003=8 8004=0\nscheme 0\nmode schedule\n"

    def test_the_schedule_decides_at_0759_and_0800(self):
        self.ok("shell", stdin=self.SCHEDULE)
        cases = [("07:59", 1), ("08:00", 0), ("20:00", 0)]
        for clock, scheme in cases:
            with self.subTest(clock):
                status = self.ok("--time", clock, "--json", "status").json()
                self.assertEqual("schedule", status["mode"])
                self.assertEqual(scheme, status["would_choose"])
                # init's own sensor pass has already switched.
                self.assertEqual(scheme, status["scheme"])
                self.assertEqual(clock, status["clock"])
        windows = self.ok("--json", "status").json()["windows"]
        self.assertEqual({"scheme": 1, "start": "00:00", "end": "08:00", "valid": True}, windows[1])
        reason = self.ok("--time", "07:59", "--json", "status").json()["reason"]
        self.assertIn("window of scheme 1", reason)
        self.assertIn("no window", self.ok("--time", "20:00", "--json", "status").json()["reason"])

    def test_why_the_scheme_stays_agrees_with_the_switching_flag_above_it(self):
        # Automatic switching is on in scheme mode normal: the reason must not say that it is off.
        out = self.ok("status").out
        self.assertIn("scheme mode normal (0); automatic switching on\n", out)
        self.assertIn("would choose  scheme 0: scheme mode normal: the sensor pass keeps the current scheme\n", out)
        out = self.ok("shell", stdin="mode schedule --auto off\nstatus\n").out
        self.assertIn("scheme mode schedule (1); automatic switching off\n", out)
        self.assertIn("would choose  scheme 0: automatic switching off: the sensor pass keeps the current scheme\n",
                      out)

    def test_day_night_mode_follows_the_isp(self):
        out = self.ok("shell", stdin="mode daynight\ndn night\npass\nstatus --json\ndn day\npass\n").out.splitlines()
        self.assertEqual("scheme 1", out[1])
        status = json.loads(out[2])
        self.assertEqual(("night", 1, 1), (status["day_night"], status["would_choose"], status["scheme"]))
        self.assertEqual("scheme 0", out[3])

    def test_status_reports_the_device_and_the_thermal_channel(self):
        status = self.sensorctl("--device", "thermal", "--channel", "2", "--json", "status", root=False)
        self.assertEqual(EXIT_OK, status.code, status.err)
        s = status.json()
        self.assertEqual((14, 2, 2, True, "QV-T2"),
                         (s["device_type"], s["channel"], s["channels"], s["thermal"], s["hardware_model"]))
        self.assertTrue(s["initialised"])


    def test_every_profile_and_channel_comes_up_with_its_styles(self):
        for name in sorted(os.listdir(DEVICES)):
            if not os.path.isdir(os.path.join(DEVICES, name)):
                continue
            channels = self.ok("--device", name, "--json", "status", root=False).json()["channels"]
            for channel in range(1, channels + 1):
                with self.subTest((name, channel)):
                    args = ("--device", name, "--channel", str(channel))
                    status = self.ok(*args, "--json", "status", root=False).json()
                    self.assertTrue(status["initialised"])
                    self.assertEqual(channel, status["channel"])
                    # The base style is found (else exit 1) and the stages differ, if at all, as a diff.
                    diff = self.ok(*args, "style", "--diff", root=False).out
                    self.assertTrue(diff == "" or diff.startswith("--- "), diff[:200])
        # A single thermal sensor is the library's channel 2: its files and merged style are named so.
        mono = self.ok("--device", "thermal-mono", "--json", "status", root=False).json()
        self.assertEqual((1, 2, True), (mono["channel"], mono["camera_id"], mono["thermal"]))


class ResetTest(ToolTest):
    def test_the_demo_never_resets_a_kept_root(self):
        self.ok("set", "brightness=77")
        r = self.sensorctl("demo")
        self.assertEqual((EXIT_USAGE, "", "sensorctl: demo lays a fresh flash root of its own (the tour ends with a "
                                          "factory reset); --root is not used\n"), (r.code, r.out, r.err))
        self.assertEqual("KEY_BRIGHTNESS=77\n", self.ok("get", "brightness").out)

    def test_factory_reset_needs_yes_and_brings_back_the_factory_values(self):
        self.ok("set", "mirror=2", "brightness=80")
        r = self.sensorctl("reset")
        self.assertEqual(EXIT_USAGE, r.code)
        self.assertIn("reset --yes", r.err)
        self.assertEqual(2, saved(self.flash(SCHEME0), 2384))
        self.assertEqual("factory reset of channel 1: ok\n", self.ok("reset", "--yes").out)
        self.assertEqual((0, 50), (saved(self.flash(SCHEME0), 2384), saved(self.flash(SCHEME0), 34)))
        self.assertEqual("KEY_MIRROR=0\nKEY_BRIGHTNESS=50\n", self.ok("get", "mirror", "brightness").out)

    def test_factory_reset_on_a_root_whose_path_a_shell_would_read(self):
        # Each name, spliced into the removal command bare, would change what it does.
        for name in ("cam one", "cam;touch pwned", "cam'q", "cam$HOME", "cam\ntouch pwned", "cam*"):
            with self.subTest(name):
                root = os.path.join(self.scratch, name)
                self.ok("--root", root, "set", "brightness=80", root=False)
                self.assertEqual("factory reset of channel 1: ok\n",
                                 self.ok("--root", root, "reset", "--yes", root=False).out)
                self.assertEqual(50, saved(os.path.join(root, SCHEME0), 34))
                self.assertFalse(os.path.exists(os.path.join(root, "pwned")))
                shutil.rmtree(root)
        self.assertEqual(["tmp"], os.listdir(self.scratch))

    def test_factory_reset_that_could_not_remove_the_files_fails(self):
        self.ok("set", "brightness=80")
        config = self.flash(os.path.dirname(SCHEME0))
        drop = None
        if os.geteuid() == 0:
            # Permissions do not hold back root: the reset runs without the capabilities that pass over them
            # (still root, so a tool in a private directory stays reachable).
            def drop():
                prctl = ctypes.CDLL(None, use_errno=True).prctl
                for cap in (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER):
                    if prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0:
                        raise OSError(ctypes.get_errno(), "cannot drop capability %d" % cap)
        os.chmod(config, 0o555)
        try:
            runs = [subprocess.run([SENSORCTL, "--root", self.root] + args, capture_output=True, text=True,
                                   env=self.env, timeout=60, preexec_fn=drop)
                    for args in (["reset", "--yes"], ["--json", "reset", "--yes"])]
        finally:
            os.chmod(config, 0o755)
        for r in runs:
            self.assertEqual(EXIT_FAILED, r.returncode, r.stdout + r.stderr)
            self.assertIn("sensorctl: factory reset of channel 1: not reset (509): the scheme files were not removed "
                          "and written anew", r.stderr)
            self.assertNotIn(": ok", r.stdout)
        self.assertIn("not reset (509)", json.loads(runs[1].stdout)["error"])
        self.assertEqual(80, saved(self.flash(SCHEME0), 34))

    def test_revert_and_restore_in_one_session(self):
        out = self.ok("shell", stdin="set --no-flush brightness=80\nget brightness\nrevert\nget brightness\n"
                                     "restore brightness\n").out
        self.assertEqual("KEY_BRIGHTNESS=80: ok\nKEY_BRIGHTNESS=80\nrevert to the saved scheme file: ok\n"
                         "KEY_BRIGHTNESS=50\nrestore KEY_BRIGHTNESS=50: ok\n", out)


class ShellTest(ToolTest):
    def test_bad_lines_get_one_line_each_and_the_script_goes_on(self):
        script = "\n".join([
            "get brightness",          # 1
            "bogus",                   # 2 unknown command
            "get nosuchkey",           # 3 unknown key
            "set brightness=abc",      # 4 not a number
            "channel 3",               # 5 no such channel
            "set brightness=61",       # 6
            "# a comment",             # 7
            "",                        # 8
            "set 'brightness=62",      # 9 unterminated quote
            "get brightness",          # 10
        ])  # no final newline: end of input ends the last line
        r = self.sensorctl("shell", stdin=script)
        self.assertEqual(EXIT_FAILED, r.code)
        self.assertEqual("KEY_BRIGHTNESS=50\nKEY_BRIGHTNESS=61: ok\nKEY_BRIGHTNESS=61\n", r.out)
        errors = r.err.splitlines()
        self.assertEqual([2, 3, 4, 5, 9], [int(re.match(r"sensorctl: line (\d+): ", e).group(1)) for e in errors])
        for fragment, line in zip(["unknown command 'bogus'", "unknown key 'nosuchkey'", "'abc' is not a number",
                                   "no channel 3", "unterminated quote"], errors):
            self.assertIn(fragment, line)

    def test_a_clean_script_ends_with_status_0_and_shows_the_traffic(self):
        r = self.ok("shell", stdin="set mirror=1\nisp\nnotices\nfiles\n")
        self.assertIn("ch1 set 2384 KEY_MIRROR = 1 -> 0\n", r.out)
        self.assertIn("ch1 notice 2384 KEY_MIRROR = 1\n", r.out)
        self.assertRegex(r.out, r"(?m)^\s+\d+  /mnt/mtd/code/config_file/sensor1_0\.cfg$")

    def test_an_injected_isp_failure_fails_the_set(self):
        r = self.sensorctl("shell", stdin="fail brightness\nset brightness=70\nget brightness\n")
        self.assertEqual(EXIT_FAILED, r.code)
        self.assertIn("KEY_BRIGHTNESS=70: failed", r.out)
        self.assertIn("line 2: ", r.err)


    def test_on_a_terminal_the_prompt_shows_and_tab_completes_a_key_name(self):
        # Without --verbose the library's traces go nowhere; the editor must still reach the terminal.
        with Terminal(self, ["--root", self.root, "shell"]) as t:
            t.expect(b"sensorctl> ")
            t.type(b"get KEY_BRIG\t")
            t.expect(b"HTNESS")
            t.type(b"\r")
            t.expect(b"KEY_BRIGHTNESS=50\r\nsensorctl> ")
            t.type(b"quit\r")
            self.assertEqual(0, t.end(), t.seen)

    def test_completion_on_a_terminal_fits_what_each_command_takes(self):
        with Terminal(self, ["--root", self.root, "shell"]) as t:
            t.expect(b"sensorctl> ")
            # A key of set is followed by '=', not a blank; after it the key's item labels complete.
            t.type(b"set KEY_BRIG\t")
            t.expect(b"HTNESS=")
            t.type(b"70 mirror=Hor\t")
            t.expect(b"izontal")  # the editor redraws the line from the cursor: "Hor" stays, "izontal" follows
            t.type(b"\r")
            t.expect(b"KEY_MIRROR=1: ok\r\nsensorctl> ")
            # status takes no key: a tab there offers nothing, and the line runs as typed.
            mark = len(t.seen)
            t.type(b"status KEY_\t")
            time.sleep(0.5)
            t.type(b"\x15scheme\r")
            t.expect(b"scheme 0\r\nsensorctl> ")
            self.assertNotIn(b"KEY_BRIGHTNESS", t.seen[mark:])
            t.type(b"quit\r")
            self.assertEqual(0, t.end(), t.seen)
        self.assertEqual({34: 70, 2384: 1}, {k: saved(self.flash(SCHEME0), k) for k in (34, 2384)})

    def test_ctrl_c_drops_the_line_and_ctrl_d_ends_on_a_new_line(self):
        with Terminal(self, ["--root", self.root, "shell"]) as t:
            t.expect(b"sensorctl> ")
            t.type(b"set brightness=99")
            t.expect(b"brightness=99")
            t.type(b"\x03")
            t.expect(b"sensorctl> ", after=b"brightness=99")
            t.type(b"get brightness\r")
            t.expect(b"KEY_BRIGHTNESS=50\r\nsensorctl> ")
            t.type(b"\x04")
            self.assertEqual(0, t.end(), t.seen)
            self.assertRegex(t.seen, rb"sensorctl> (\^D)?\r\n$")
        self.assertEqual(50, saved(self.flash(SCHEME0), 34))

    def test_history_is_kept_in_a_writable_home(self):
        home = self.home

        def session(home, keys=b"get contrast\r"):
            """A shell session in that home: the keys typed (a line reading the contrast), then quit."""
            with Terminal(self, ["--root", self.root, "shell"], env={"HOME": home}) as t:
                t.expect(b"sensorctl> ")
                if keys:
                    t.type(keys)
                    t.expect(b"KEY_CONTRAST=50\r\nsensorctl> ")
                t.type(b"quit\r")
                self.assertEqual(0, t.end(), t.seen)

        session(home)
        # The editor's own file format writes a blank as \\040.
        self.assertIn("get contrast", read(os.path.join(home, ".sensorctl_history")).replace("\\040", " "))
        session(home, b"\x1b[A\x1b[A\r")  # the previous session's line before its quit, from the history
        # A home that is no directory keeps no history and costs the session nothing.
        session(os.path.join(home, "none"), keys=None)
        # A history that is no regular file is left alone: reading a FIFO waited for a writer before the prompt.
        fifo_home = os.path.join(self.scratch, "fifo-home")
        os.mkdir(fifo_home)
        os.mkfifo(os.path.join(fifo_home, ".sensorctl_history"))
        session(fifo_home)

    def test_fail_clear_ends_an_injected_failure(self):
        r = self.sensorctl("shell", stdin="fail brightness\nset brightness=70\nfail brightness --clear\n"
                                          "set brightness=71\n")
        self.assertEqual(EXIT_FAILED, r.code)
        self.assertEqual(["ISP command 34 option 0 now answers -1",
                          "KEY_BRIGHTNESS=70: failed: the ISP answered -1 to set of command 34 (KEY_BRIGHTNESS)",
                          "ISP command 34 option 0 answers normally again",
                          "KEY_BRIGHTNESS=71: ok"], r.out.splitlines())
        self.assertEqual(71, saved(self.flash(SCHEME0), 34))


class ServeTest(ToolTest):
    def serve(self, *args):
        """The first line of serve's output (its address), the page's device answer there, and its standard error."""
        proc = subprocess.Popen([SENSORCTL, "serve", "--port", "0"] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=self.env)
        # A server that never prints its address is killed, so that the read below ends.
        guard = threading.Timer(60, proc.kill)
        guard.start()
        try:
            url = proc.stdout.readline().strip()
            direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # the address itself, no proxy
            with direct.open(url + "api/device", timeout=30) as answer:
                device = json.loads(answer.read())
        finally:
            proc.send_signal(signal.SIGTERM)
            _, err = proc.communicate(timeout=60)
            guard.cancel()
        self.assertEqual(0, proc.returncode, err)
        return url, device, err

    def test_a_bind_beyond_loopback_prints_an_address_a_browser_opens_and_one_warning(self):
        users = os.path.join(self.scratch, "users")
        write(users, "admin:secret1234\n")
        os.chmod(users, 0o600)
        url, device, err = self.serve("--bind", "0.0.0.0", "--users", users)
        self.assertRegex(url, r"^http://[^/]+:\d+/$")
        self.assertNotIn("0.0.0.0", url)
        self.assertEqual("plain", device["profile"])
        self.assertEqual(["sensorctl: warning: --bind 0.0.0.0: the settings page at %s, which can factory-reset the "
                          "camera, is now reachable from the network without a password (ONVIF asks for a "
                          "WS-Security UsernameToken)" % url], err.splitlines())
        url, _, err = self.serve()
        self.assertRegex(url, r"^http://127\.0\.0\.1:\d+/$")
        self.assertEqual("", err)


class RootInUseTest(ToolTest):
    def test_a_root_a_running_serve_holds_is_refused_to_a_command_that_changes_it(self):
        self.ok("set", "brightness=60")
        before = read(self.flash(SCHEME0), binary=True)
        proc = subprocess.Popen([SENSORCTL, "--root", self.root, "serve", "--port", "0"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=self.env)
        guard = threading.Timer(60, proc.kill)
        guard.start()
        try:
            self.assertRegex(proc.stdout.readline(), r"^http://127\.0\.0\.1:\d+/$")
            # The serve's camera would save its own scheme over this one's at its next Save.
            r = self.sensorctl("set", "brightness=70")
            self.assertEqual((EXIT_USAGE, ""), (r.code, r.out))
            self.assertEqual("sensorctl: flash root %s is in use by another sensorctl (a serve, a shell or a command "
                             "still running): two cameras on one flash would save over each other's schemes; stop it "
                             "first or give another --root\n" % self.root, r.err)
            self.assertEqual(before, read(self.flash(SCHEME0), binary=True))
            # Reading beside it is harmless, and a day lives on a copy, as the page's own Day view does.
            self.assertEqual("KEY_BRIGHTNESS=60\n", self.ok("get", "brightness").out)
            self.assertIn("summary: day 1:", self.ok("day", "--curve", "clear").out)
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.communicate(timeout=60)
            guard.cancel()
        self.assertEqual(0, proc.returncode)
        self.assertEqual("KEY_BRIGHTNESS=70: ok\n", self.ok("set", "brightness=70").out)


class Terminal:
    """sensorctl on a pseudo-terminal: what it wrote, keys typed, and its end; killed if it outlives the test."""

    def __init__(self, test, args, env=None):
        self.test, self.seen = test, b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(SENSORCTL, [SENSORCTL] + args, dict(test.env, TERM="xterm", **(env or {})))
            finally:
                os._exit(127)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.pid is not None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)

    def read_until(self, marker, start=0, timeout=30):
        end = time.time() + timeout
        while marker not in self.seen[start:] and time.time() < end:
            if select.select([self.fd], [], [], 0.2)[0]:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    break
        return marker in self.seen[start:]

    def expect(self, marker, after=None):
        start = self.seen.rfind(after) + len(after) if after else 0
        self.test.assertTrue(self.read_until(marker, start), self.seen)

    def type(self, keys, timeout=30):
        """Types once the editor reads keys one by one. It draws its prompt before it turns the terminal's line
        mode off, and a Ctrl-D that lands in between is taken by the terminal as the end of a line, which the
        switch then drops: the shell would wait for a key it was sent. A person cannot type that fast."""
        end = time.time() + timeout
        while time.time() < end:
            try:
                if not termios.tcgetattr(self.fd)[3] & termios.ICANON:
                    break
            except termios.error:  # the shell has ended: its terminal has no modes left to wait for
                break
            time.sleep(0.01)
        os.write(self.fd, keys)

    def end(self, timeout=30):
        """Waits until the shell ends and its terminal closes; its exit status. A shell that does not end fails
        the test (and is killed on the way out) rather than hanging the suite."""
        self.read_until(b"never", timeout=timeout)
        end = time.time() + timeout
        while time.time() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = None
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.1)
        self.test.fail("the shell did not end within %d s: %r" % (timeout, self.seen[-300:]))


class LintTest(ToolTest):
    def lint(self, directory):
        return self.sensorctl("lint", directory, root=False)

    def test_every_profile_passes(self):
        for name in sorted(os.listdir(DEVICES)):
            if not os.path.isdir(os.path.join(DEVICES, name)):
                continue
            with self.subTest(name):
                r = self.lint(os.path.join(DEVICES, name))
                self.assertEqual(EXIT_OK, r.code, r.out)
                self.assertNotIn(": error: ", r.out)
                # A copy inherits these; devices/README.md says why the variant set's blocks on other machines'
                # fields stay. Any other warning would be a fault the copy takes along.
                others = [l for l in r.out.splitlines() if ": warning: " in l and
                          not re.search(r": warning: condition field '\w+' is carried by no module ", l)]
                self.assertEqual([], others)

    def broken_copy(self, patch):
        tree = os.path.join(self.scratch, "profile")
        shutil.copytree(os.path.join(LINT_FIXTURES, "clean"), tree)
        apply_patch_files(tree, patch)
        return tree

    def test_each_broken_fixture_shows_its_message_at_its_line(self):
        self.assertEqual(EXIT_OK, self.lint(os.path.join(LINT_FIXTURES, "clean")).code)
        broken = os.path.join(LINT_FIXTURES, "broken")
        for name in sorted(os.listdir(broken)):
            with self.subTest(name):
                patch = read(os.path.join(broken, name))
                expected = re.findall(r"(?m)^# expect: (.*)$", patch)
                self.assertTrue(expected)
                tree = self.broken_copy(patch)
                r = self.lint(tree)
                messages = [l[len(tree) + 1:] for l in r.out.splitlines() if l.startswith(tree + "/")]
                for want in expected:
                    self.assertTrue(any(m.startswith(want) for m in messages), "%s not in %s" % (want, messages))
                self.assertEqual(len(expected), len(messages), messages)
                errors = any(": error: " in w for w in expected)
                self.assertEqual(EXIT_FAILED if errors else EXIT_OK, r.code)
                shutil.rmtree(tree)

    def test_more_than_170_id_value_elements(self):
        style = "hd1/moduleConfig/sensorConfig/style/Style.xml"
        tree = self.broken_copy("")
        path = os.path.join(tree, style)
        text = read(path)
        extra = "".join('        <param id="%d" value="0" type="hidden" />\n' % (20000 + i) for i in range(170))
        at = text.index('    </tab>\n    <tab key="light"')
        write(path, text[:at] + extra + text[at:])
        r = self.sensorctl("--json", "lint", tree, root=False)
        self.assertEqual(EXIT_FAILED, r.code)
        errors = [m for m in r.json()["messages"] if m["severity"] == "error"]
        self.assertEqual(1, len(errors), errors)
        # Seven id/value elements come before the added ones and one after: the 171st is the 164th added.
        first_added = text[:at].count("\n") + 1
        self.assertEqual((first_added + 163, "178 id/value elements"), (errors[0]["line"], errors[0]["text"][:21]))

    def test_json_messages_carry_file_line_column_and_severity(self):
        tree = self.broken_copy(read(os.path.join(LINT_FIXTURES, "broken", "unknown-id.patch")))
        report = self.sensorctl("--json", "lint", tree, root=False).json()
        self.assertEqual((0, 1), (report["errors"], report["warnings"]))
        message = report["messages"][0]
        self.assertEqual((tree + "/hd1/moduleConfig/sensorConfig/style/Style.xml", 25, 9, "warning"),
                         (message["file"], message["line"], message["column"], message["severity"]))


class StyleTest(ToolTest):
    def test_diff_turns_each_stage_into_the_next(self):
        base, merged, adjusted = (self.ok("style", flag).out for flag in ("--base", "--merged", "--adjusted"))
        self.assertEqual(merged, apply_unified_diff(base, self.ok("style", "--diff", "--merged").out))
        self.assertEqual(adjusted, apply_unified_diff(merged, self.ok("style", "--diff", "--adjusted").out))
        both = self.ok("style", "--diff").out
        self.assertEqual(2, both.count("\n--- ") + both.startswith("--- "))
        self.assertIn('-            <item index="10" label="1/2000" />', both)


class OptionsTest(ToolTest):
    def test_help_and_version_create_nothing(self):
        for args in (["--help"], ["list", "--help"], ["--version"]):
            with self.subTest(args):
                r = subprocess.run([SENSORCTL] + args, capture_output=True, text=True, cwd=self.scratch, env=self.env)
                self.assertEqual(EXIT_OK, r.returncode)
                self.assertTrue(r.stdout)
                self.assertEqual(["flash", "tmp"] if os.path.exists(self.root) else ["tmp"],
                                 sorted(os.listdir(self.scratch)))
                self.assertNoTemporaryRoot()

    def test_every_command_help_shows_the_global_options_and_an_example(self):
        commands = re.findall(r"(?m)^  (\w+)\s", self.ok("--help", root=False).out.split("Subcommands:")[1])
        self.assertIn("set", commands)
        for command in commands:
            with self.subTest(command):
                out = self.ok(command, "--help", root=False).out
                for option in ("-d, --device", "-r, --root", "-c, --channel", "-t, --time", "-j, --json",
                               "-v, --verbose"):
                    self.assertIn(option, out)
                self.assertRegex(out, r"\nExample:\n  sensorctl %s[ \n]" % command)
        shell = self.ok("shell", stdin="help\nfail --help\nset --help\n").out
        self.assertIn("Example:\n  fail brightness --result -5\n", shell)
        self.assertIn("Example:\n  set brightness=70,contrast=40", shell)
        self.assertNotIn("--device", shell)

    def test_short_global_options_stand_for_the_long_ones(self):
        self.ok("set", "brightness=61")
        r = self.ok("-r", self.root, "-d", "plain", "-c", "1", "-t", "07:59", "-j", "status", root=False)
        self.assertEqual(("07:59", True), (r.json()["clock"], r.json()["clock_fixed"]))
        self.assertEqual([{"key": 34, "name": "KEY_BRIGHTNESS", "value": 61}], self.ok("get", "-j", "34").json())
        self.assertIn("cmd_list", self.ok("-v", "list").err)

    def test_a_value_the_parser_refuses_is_said_as_typed_with_what_was_expected(self):
        cases = [
            (["scheme", "x"], "sensorctl: scheme x: not a number (see sensorctl scheme --help)\n"),
            (["--channel", "x", "get", "brightness"], "sensorctl: --channel x: not a number (see sensorctl get --help)\n"),
            (["day", "--days", "x"], "sensorctl: --days x: not a number, 1 to 31 expected (see sensorctl day --help)\n"),
            (["day", "--days", "40"], "sensorctl: --days 40: outside 1 to 31 (see sensorctl day --help)\n"),
            (["scheme", "1", "2", "3"],
             "sensorctl: The following arguments were not expected: 2 3 (see sensorctl scheme --help)\n"),
            # Numbers with leading zeros are decimal: the parser read 010 as eight and refused 08 as no number.
            (["scheme", "010"], "sensorctl: no scheme 10 (0 to 3, 4 for the factory set)\n"),
            (["--channel", "08", "status"], "sensorctl: no channel 8 on device 'plain' (it has channel 1)\n"),
            (["get", "34", "--frob", "--bar"],
             "sensorctl: The following arguments were not expected: --frob --bar (see sensorctl get --help)\n"),
        ]
        for args, line in cases:
            with self.subTest(args):
                r = self.sensorctl(*args)
                self.assertEqual((EXIT_USAGE, line), (r.code, r.err))
        self.assertEqual("scheme 2\nISP command 34 option 0 now answers -8\n",
                         self.ok("shell", stdin="scheme 02\nfail 34 --result -08\n").out)
        r = self.sensorctl("shell", stdin="dn dusk\ndebug x\nfail 34 -1 -7\nfail\n")
        self.assertEqual(["sensorctl: line 1: dn dusk: expected day or night (see dn --help)",
                          "sensorctl: line 2: debug x: not a number (see debug --help)",
                          "sensorctl: line 3: The following arguments were not expected: -1 -7 (see fail --help)",
                          "sensorctl: line 4: CMD is required (see fail --help)"], r.err.splitlines())

    def test_a_slip_of_the_keyboard_gets_a_did_you_mean(self):
        cases = [
            (["stauts"], "unknown command 'stauts' (see sensorctl --help); did you mean status?"),
            (["get", "brigthness"], "unknown key 'brigthness' (a number, a KEY_ name or a style label); "
                                    "did you mean brightness?"),
            (["get", "KEY_BRIGTNESS"], "did you mean KEY_BRIGHTNESS?"),
            (["set", "Saturaton=4"], "did you mean saturation?"),
        ]
        for args, message in cases:
            with self.subTest(args):
                r = self.sensorctl(*args)
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertIn(message, r.err)
        self.assertNotIn("did you mean", self.sensorctl("get", "frobnicate").err)
        r = self.sensorctl("shell", stdin="stauts\n")
        self.assertIn("line 1: unknown command 'stauts' (help lists them); did you mean status?", r.err)

    def test_a_channel_the_device_lacks_is_refused_before_anything_is_made(self):
        for device, channel, has in (("plain", "3", "it has channel 1"), ("plain", "0", "it has channel 1"),
                                     ("thermal", "3", "it has channels 1 to 2")):
            with self.subTest((device, channel)):
                r = self.sensorctl("--device", device, "--channel", channel, "status")
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual("sensorctl: no channel %s on device '%s' (%s)\n" % (channel, device, has), r.err)
                self.assertFalse(os.path.exists(self.root))
                self.assertNoTemporaryRoot()

    def test_an_incomplete_profile_names_the_missing_file(self):
        profile = os.path.join(self.scratch, "profile")
        shutil.copytree(os.path.join(DEVICES, "plain"), profile)
        cases = [("mnt/mtd/code/factory_setting/machineinfo.ini", "no machine information at "),
                 ("hd1/moduleConfig/moduleConfig.xml", "no module configuration at ")]
        for path, message in cases:
            with self.subTest(path):
                kept = read(os.path.join(profile, path))
                os.remove(os.path.join(profile, path))
                r = self.sensorctl("--device", profile, "list")
                self.assertEqual(EXIT_USAGE, r.code)
                self.assertEqual("sensorctl: %s%s/%s\n" % (message, profile, path), r.err)
                write(os.path.join(profile, path), kept)
        self.assertEqual(EXIT_USAGE, self.sensorctl("--device", "nosuchprofile", "list").code)

    def test_library_traces_never_reach_the_answer(self):
        quiet = self.ok("--json", "list")
        verbose = self.ok("--verbose", "--json", "list")
        self.assertEqual(quiet.json(), verbose.json())
        self.assertEqual("", quiet.err)
        self.assertIn("cmd_list", verbose.err)

    def test_the_temporary_root_is_removed_on_success_error_and_signals(self):
        self.ok("get", "brightness", root=False)
        self.assertNoTemporaryRoot()
        self.assertEqual(EXIT_USAGE, self.sensorctl("set", "brightness=500", root=False).code)
        self.assertNoTemporaryRoot()
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig):
                proc = subprocess.Popen([SENSORCTL, "shell"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=self.env)
                # The shell is up once it answers a line.
                proc.stdin.write(b"scheme\n")
                proc.stdin.flush()
                self.assertEqual(b"scheme 0\n", proc.stdout.readline())
                self.assertEqual(1, len(os.listdir(self.tmpdir)))
                proc.send_signal(sig)
                proc.communicate(timeout=30)
                proc.stdin.close()
                self.assertEqual(-sig, proc.returncode)
                self.assertNoTemporaryRoot()


class ProfileSearchTest(ToolTest):
    def test_a_tool_outside_its_build_tree_says_where_it_looked_and_takes_SENSORCTL_DEVICES(self):
        # A copy of the tool belongs to no build tree, source tree or installation.
        bindir = os.path.join(self.scratch, "bin")
        os.mkdir(bindir)
        tool = os.path.join(bindir, "sensorctl")
        shutil.copy2(SENSORCTL, tool)
        env = {k: v for k, v in self.env.items() if k != "SENSORCTL_DEVICES"}
        r = subprocess.run([tool, "get", "34"], capture_output=True, text=True, env=env, cwd=self.scratch)
        self.assertEqual(EXIT_USAGE, r.returncode, r.stderr)
        self.assertEqual("", r.stdout)
        self.assertEqual(1, r.stderr.count("\n"), r.stderr)
        for place in ("no device profile 'plain'", "$SENSORCTL_DEVICES (not set)",
                      os.path.join(self.scratch, "share", "sensorcontroller", "devices"), "devices/ above " + bindir,
                      "set SENSORCTL_DEVICES"):
            self.assertIn(place, r.stderr)
        r = subprocess.run([tool, "get", "34"], capture_output=True, text=True, cwd=self.scratch,
                           env=dict(env, SENSORCTL_DEVICES=DEVICES))
        self.assertEqual((EXIT_OK, "KEY_BRIGHTNESS=50\n"), (r.returncode, r.stdout), r.stderr)

    def test_a_SENSORCTL_DEVICES_that_is_no_directory_is_said_once(self):
        # Who sets it means their own profiles: one from another place is still used, but not in silence.
        missing = os.path.join(self.scratch, "my-profiles")
        r = subprocess.run([SENSORCTL, "--root", self.root, "get", "34"], capture_output=True, text=True,
                           env=dict(self.env, SENSORCTL_DEVICES=missing))
        self.assertEqual((EXIT_OK, "KEY_BRIGHTNESS=50\n"), (r.returncode, r.stdout), r.stderr)
        self.assertEqual("sensorctl: warning: SENSORCTL_DEVICES names %s, which is no directory; profiles are looked "
                         "up in the other places\n" % missing, r.stderr)


if __name__ == "__main__":
    unittest.main()
