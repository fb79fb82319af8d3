"""Debian's onvif-util, which always finds a camera by WS-Discovery first, against `sensorctl serve --discovery` on
every shipped profile's channels, in a network namespace of its own with only the loopback (so that the probe's
multicast reaches nothing else): brightness and contrast set through its shell and checked in the controller."""
import os
import re
import subprocess
import sys
import tempfile

import onvif_rig as rig

checks = rig.Checks("onvif-util")


def in_namespace():
    """Runs this script again in a new network namespace, its loopback up and carrying multicast."""
    if os.environ.get("ONVIF_UTIL_NETNS") == "1":
        for step in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                     ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"]):
            subprocess.run(step, check=True)
        return False
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--net"]
    env = dict(os.environ, ONVIF_UTIL_NETNS="1")
    sys.exit(subprocess.run(unshare + [sys.executable] + sys.argv, env=env).returncode)


def shell(serve, lines):
    run = subprocess.run(["onvif-util", "-u", rig.USER, "-p", rig.PASSWORD, serve.host], input="\n".join(lines + ["quit"]) + "\n",
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout


def main():
    in_namespace()
    top = tempfile.mkdtemp(prefix="onvif-util-")
    users = rig.users_file(top)
    for profile in rig.profiles():
        with rig.Serve(profile, os.path.join(top, profile), users, ["--discovery"]) as serve:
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
