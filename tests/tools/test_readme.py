#!/usr/bin/env python3
"""The README's sensorctl transcripts against a real run: every fenced block that starts with `$ sensorctl` is
run command by command and its printed lines compared with the block's (a command shown without output is an
example to run, reported as skipped). SENSORCTL names the binary, SENSOR_SOURCE_DIR the source tree.

How a transcript line is read: the root of `--root DIR` is one flash root shared by the README's blocks in
order; `| head -N` keeps the first N lines and `| grep [-v] RE` the lines RE finds (or does not);
`< tour.script` feeds the lines its comment lists (comma-separated, the comment carried on by the output lines'
own `#` column); a wall time (`in 0.4 s`) matches any time; the standard error follows the standard output. The
prose just before a block may name what a shell on the same root ran first ("a shell on the same root ran `a`,
`b` and `c` first"), and `broken-profile` is the lint fixture with the patch the README names."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_sensorctl import SENSORCTL, SOURCE_DIR, LINT_FIXTURES, apply_patch_files, read  # noqa: E402

README = os.path.join(SOURCE_DIR, "README.md")
WALL_TIME = re.compile(r"\bin \d+(\.\d+)? s\b")


def transcripts(text):
    """(prose before the block, block lines) of every fenced block whose first line is `$ sensorctl ...`."""
    found, prose, block, inside = [], [], None, False
    for line in text.splitlines():
        if line.startswith("```"):
            if inside:
                if block and block[0].startswith("$ sensorctl"):
                    found.append(("\n".join(prose[-6:]), block))
                prose, block, inside = [], None, False
            else:
                block, inside = [], True
            continue
        (block if inside else prose).append(line)
    return found


def steps(block):
    """(command line, comment, expected lines) per `$ ` line of a block."""
    out = []
    for line in block:
        if line.startswith("$ "):
            command, _, comment = line[2:].partition("#")
            out.append([command.strip(), comment.strip(), []])
        else:
            out[-1][2].append(line)
    return out


class ReadmeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="sensorctl-readme-")
        self.root = os.path.join(self.scratch, "cam")
        self.env = dict(os.environ, TMPDIR=self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def run_line(self, command, stdin=None):
        argv = shlex.split(command)
        filters = []
        while "|" in argv:
            pipe = len(argv) - 1 - argv[::-1].index("|")
            filters.insert(0, argv[pipe + 1:])
            argv = argv[:pipe]
        if "<" in argv:
            argv = argv[:argv.index("<")]
        self.assertEqual("sensorctl", argv[0], command)
        # Whatever root the README names (/tmp/cam, ~/cam) is this test's one root.
        argv = [SENSORCTL] + [self.root if i > 1 and argv[i - 1] in ("--root", "-r") else a
                              for i, a in enumerate(argv) if i > 0]
        # A file the command writes into a folder of the source tree goes to the same folder in the scratch one.
        for a in argv[1:]:
            if "/" in a and not a.startswith(("/", "-")):
                os.makedirs(os.path.join(self.scratch, os.path.dirname(a)), exist_ok=True)
        r = subprocess.run(argv, input=stdin, capture_output=True, text=True, env=self.env, cwd=self.scratch,
                           timeout=120)
        lines = r.stdout.splitlines()
        for words in filters:
            if words[0] == "head":
                lines = lines[:int(words[-1].lstrip("-n"))]
            elif words[0] == "grep":
                invert = "-v" in words[1:-1]
                self.assertEqual(words[1:-1], ["-v"] if invert else [], command)
                lines = [l for l in lines if bool(re.search(words[-1], l)) != invert]
            else:
                self.fail("%s: only head and grep are read after a pipe" % command)
        return lines + r.stderr.splitlines()

    def prepare(self, prose):
        prose = " ".join(prose.split())
        m = re.search(r"a shell on the same root ran (.*?) first", prose)
        if m:
            script = "\n".join(re.findall(r"`([^`]+)`", m.group(1))) + "\n"
            self.run_line("sensorctl --root ROOT shell", stdin=script)
        m = re.search(r"`broken-profile` is `tests/tools/lint/clean` with `tests/tools/lint/broken/([^`]+)`", prose)
        if m:
            tree = os.path.join(self.scratch, "broken-profile")
            shutil.copytree(os.path.join(LINT_FIXTURES, "clean"), tree)
            apply_patch_files(tree, read(os.path.join(LINT_FIXTURES, "broken", m.group(1))))

    def test_every_transcript_matches_a_real_run(self):
        found = transcripts(read(README))
        self.assertTrue(found, "no `$ sensorctl` transcript in README.md")
        for prose, block in found:
            self.prepare(prose)
            for command, comment, expected in steps(block):
                with self.subTest(command):
                    if not expected:
                        self.skipTest("shown as an example to run, with no output to compare")
                    stdin = None
                    if "<" in shlex.split(command):
                        # The script's lines: the command's comment, carried on in the output's # column.
                        parts = [comment] + [l.partition("#")[2].strip() for l in expected if "#" in l]
                        expected = [l.partition("#")[0].rstrip() if "#" in l else l for l in expected]
                        stdin = "\n".join(p.strip() for p in " ".join(parts).split(",") if p.strip()) + "\n"
                    got = self.run_line(command, stdin)
                    norm = lambda lines: [WALL_TIME.sub("in N s", l.rstrip()) for l in lines]  # noqa: E731
                    self.assertEqual(norm(expected), norm(got),
                                     "README.md's transcript of `%s` is not what a real run prints" % command)


if __name__ == "__main__":
    unittest.main()
