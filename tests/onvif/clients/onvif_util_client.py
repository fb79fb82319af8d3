"""Debian's onvif-util, which always finds a camera by WS-Discovery first, against `sensorctl serve --discovery` on
every shipped profile's channels, in a network namespace of its own with only the loopback (so that the probe's
multicast reaches nothing else): brightness and contrast set through its shell and checked in the controller; a
Probe to another address unanswered and a flood of Probes answered within a budget; and the README's session, as
written."""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import onvif_rig as rig

checks = rig.Checks("onvif-util")


def in_namespace():
    """Runs this script again in a new network namespace, its loopback up and carrying multicast."""
    if os.environ.get("ONVIF_UTIL_NETNS") == "1":
        # A second interface with an address of its own, which a camera bound to the loopback must not answer on.
        for step in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                     ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"],
                     ["ip", "link", "add", "other0", "type", "veth", "peer", "name", "other1"],
                     ["ip", "addr", "add", OTHER_ADDRESS + "/24", "dev", "other0"],
                     ["ip", "link", "set", "other0", "up"], ["ip", "link", "set", "other1", "up"],
                     # The README's address, on the loopback as docs/onvif.md sets it up.
                     ["ip", "addr", "add", README_ADDRESS + "/32", "dev", "lo"]):
            subprocess.run(step, check=True)
        return False
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--net"]
    env = dict(os.environ, ONVIF_UTIL_NETNS="1")
    sys.exit(subprocess.run(unshare + [sys.executable] + sys.argv, env=env).returncode)


OTHER_ADDRESS = "192.0.2.2"
README_ADDRESS = "192.0.2.10"
PROBE = os.path.join(rig.TOP, "tests/data/onvif/captures/onvif-util/00-discovery-probe-1.xml")


def probe_answered(address):
    """Whether the captured Probe sent straight to ADDRESS (not to the group) gets an answer within a second."""
    with open(PROBE, "rb") as f:
        text = f.read().split(b"\n", 1)[1]  # the capture's note of where it came from
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(1)
        s.sendto(text, (address, 3702))
        try:
            return len(s.recv(65536)) > 0
        except socket.timeout:
            return False


def flood_answers(count):
    """Answers to COUNT copies of the captured Probe sent to the group at once, and the seconds the sending took."""
    with open(PROBE, "rb") as f:
        text = f.read().split(b"\n", 1)[1]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        s.bind(("127.0.0.1", 0))
        start = time.monotonic()
        for _ in range(count):
            s.sendto(text, ("239.255.255.250", 3702))
        took = time.monotonic() - start
        s.settimeout(1)
        answers = 0
        try:
            while s.recv(65536):
                answers += 1
        except socket.timeout:
            pass
    return answers, took


def shell(serve, lines):
    run = subprocess.run(["onvif-util", "-u", rig.USER, "-p", rig.PASSWORD, serve.host], input="\n".join(lines + ["quit"]) + "\n",
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout


def readme_session():
    """The README's onvif-util session, its commands run as written (sensorctl being the one built) in a directory
    of their own: serve's three lines and onvif-util's output are the README's, and the brightness it set is the
    controller's."""
    with open(os.path.join(rig.TOP, "README.md")) as f:
        section = f.read().split("\n## ONVIF\n", 1)[1].split("\n## ", 1)[0]
    blocks = [block.split("\n") for block in re.findall(r"```console\n(.*?)\n```", section, re.S)]
    (users, serve_line, *serve_shows), (client_line, *client_shows) = blocks
    work = tempfile.mkdtemp(prefix="onvif-readme-")
    subprocess.run(["sh", "-c", users[2:]], cwd=work, check=True)
    serve = subprocess.Popen(["sh", "-c", "exec " + serve_line[2:].replace("build/sensorctl", rig.SENSORCTL, 1)], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        shown = [serve.stdout.readline().rstrip("\n"), serve.stdout.readline().rstrip("\n"), serve.stderr.readline().rstrip("\n")]
        checks.equal(serve_shows, shown, "README: serve's lines")
        run = subprocess.run(["sh", "-c", client_line[2:]], cwd=work, capture_output=True, text=True, timeout=60)
        checks.equal([line.rstrip() for line in client_shows], [line.rstrip() for line in run.stdout.rstrip("\n").split("\n")],
                     "README: onvif-util's session")
        brightness = re.search(r"set brightness (\d+)", client_line).group(1)
        with urllib.request.urlopen(shown[0] + "api/params?ch=1", timeout=10) as answer:
            values = {p["key"]: p["value"] for p in json.load(answer)}
        checks.equal(int(brightness), values.get(34), "README: the brightness it set is the controller's")
    finally:
        serve.terminate()
        serve.wait(timeout=20)


def main():
    in_namespace()
    readme_session()
    top = tempfile.mkdtemp(prefix="onvif-util-")
    users = rig.users_file(top)
    for profile in rig.profiles():
        with rig.Serve(profile, os.path.join(top, profile), users, ["--discovery"]) as serve:
            # Only the group on the bound interface is listened to: a Probe sent to another of the machine's
            # addresses, or to the bound one directly, reveals nothing.
            for address in (OTHER_ADDRESS, "127.0.0.1"):
                checks.true(not probe_answered(address), f"{profile}: a Probe sent to {address}:3702 unanswered")
            if profile == rig.profiles()[0]:
                # Each answer is seven times a small Probe and goes wherever the source says: a flood of Probes
                # gets a budget of answers (a burst of 20, 10 a second after it), not one each.
                answers, took = flood_answers(500)
                checks.true(1 <= answers <= 20 + 10 * (took + 1) + 1,
                            f"{profile}: 500 Probes at once got {answers} answers in {took:.2f} s, within the budget")
                time.sleep(2.1)  # the budget full again for onvif-util's own Probes
            for channel in range(1, serve.channels() + 1):
                where = f"{profile} channel {channel}"
                before = serve.values(channel)
                brightness, contrast = 60 + channel, 30 + channel
                code, out = shell(serve, [f"get profile {channel - 1}", "get imaging", f"set brightness {brightness}",
                                          f"set contrast {contrast}", "get imaging"])
                checks.equal(0, code, f"{where}: onvif-util ended")
                checks.true(f"found host: {serve.host}" in out, f"{where}: found by discovery")
                checks.true(f"Profile set to Profile_{channel}" in out, f"{where}: its media profile")
                shown = [int(v) for v in re.findall(r"Brightness: (\d+)", out)]
                checks.equal(before[34], shown[0] if shown else None, f"{where}: brightness shown is the controller's")
                values = serve.values(channel)
                if 2337 in before:
                    checks.equal((brightness, contrast), (values[34], values[2353]), f"{where}: set in the controller")
                    checks.equal(brightness, shown[-1] if shown else None, f"{where}: brightness read back")
                else:
                    # It sends all four values; this channel has no colour saturation.
                    checks.true("ERROR: set brightness - ter:InvalidArgVal" in out, f"{where}: its set refused")
                    checks.equal(before, values, f"{where}: the refused set changed nothing")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
