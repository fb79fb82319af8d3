"""Debian's libonvif through its C API (imaging_driver.c, built here with the system's compiler) on every shipped
profile's channels: brightness, contrast, saturation and sharpness read, set and checked in the controller.
libonvif always sends all four values, so on a channel without colour saturation its set is refused whole, with
nothing changed."""
import os
import subprocess
import sys
import tempfile

import onvif_rig as rig

KEYS = {"brightness": 34, "contrast": 2353, "saturation": 2337, "sharpness": 2321}
checks = rig.Checks("libonvif")


def build(directory):
    program = os.path.join(directory, "imaging_driver")
    cflags = subprocess.run(["pkg-config", "--cflags", "libxml-2.0"], capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["cc", "-Wall", "-Wextra", "-Werror", "-o", program, os.path.join(rig.HERE, "libonvif/imaging_driver.c"),
                    "-I/usr/include/" + subprocess.run(["gcc", "-dumpmachine"], capture_output=True, text=True).stdout.strip()]
                   + cflags + ["-lonvif"], check=True)
    return program


def drive(program, serve, channel, values=()):
    run = subprocess.run([program, serve.device_service, rig.USER, rig.PASSWORD, str(channel - 1)] + [str(v) for v in values],
                         capture_output=True, text=True, timeout=30)
    line = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else run.stderr.strip()
    if run.returncode != 0:
        return line
    return dict(field.split("=", 1) for field in line.split())


def has_key(serve, channel, key):
    return any(p["key"] == key and "type" in p and "hidden" not in p["flags"]
               for p in serve.api(f"/api/params?ch={channel}&all"))


def main():
    top = tempfile.mkdtemp(prefix="onvif-libonvif-")
    program = build(top)
    users = rig.users_file(top)
    for profile in rig.profiles():
        with rig.Serve(profile, os.path.join(top, profile), users) as serve:
            for channel in range(1, serve.channels() + 1):
                where = f"{profile} channel {channel}"
                read = drive(program, serve, channel)
                if not isinstance(read, dict):
                    checks.true(False, f"{where}: read: {read}")
                    continue
                checks.equal(f"VideoSource_{channel}", read["source"], f"{where}: the profile's video source")
                values = serve.values(channel)
                checks.equal(values[34], int(read["brightness"]), f"{where}: brightness is the controller's")
                wanted = {"brightness": 61, "contrast": 42, "saturation": 43, "sharpness": 44}
                answer = drive(program, serve, channel, [wanted[k] for k in ("brightness", "contrast", "saturation", "sharpness")])
                if has_key(serve, channel, KEYS["saturation"]):
                    checks.true(isinstance(answer, dict), f"{where}: set taken ({answer})")
                    values = serve.values(channel)
                    checks.equal(wanted, {k: values[KEYS[k]] for k in KEYS}, f"{where}: all four in the controller")
                    if isinstance(answer, dict):
                        checks.equal(wanted, {k: int(answer[k]) for k in KEYS}, f"{where}: all four read back")
                else:
                    checks.equal("error: set imaging settings: ter:InvalidArgVal", answer,
                                 f"{where}: a set with saturation refused on a channel without it")
                    checks.equal(values, serve.values(channel), f"{where}: the refused set changed nothing")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
