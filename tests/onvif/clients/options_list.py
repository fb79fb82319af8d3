"""GetOptions and GetImagingSettings on every shipped profile's channels against what `sensorctl list` shows for
that channel on the same root: each field is offered exactly when list shows its key, with list's range, items
or modes; a key the channel lacks is in neither the options nor the settings."""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import onvif_rig as rig

TT = "http://www.onvif.org/ver10/schema"
TIMG = "http://www.onvif.org/ver20/imaging/wsdl"
# option path -> (key, how list's entry reads as that option). Ranges: "range" (min..max), "shutter" (items "1/N"
# seconds as microseconds), "metres" (items "10cm", "1m"); modes: the ONVIF word of each item value list offers.
FIELDS = {
    "BacklightCompensation/Mode": (128, {0: "OFF", 1: "ON"}),
    "BacklightCompensation/Level": (130, "range"),
    "Brightness": (34, "range"),
    "ColorSaturation": (2337, "range"),
    "Contrast": (2353, "range"),
    "Exposure/Mode": (16, {0: "AUTO", 1: "MANUAL"}),
    "Exposure/MinExposureTime": (51, "shutter"),
    "Exposure/MaxExposureTime": (49, "shutter"),
    "Exposure/ExposureTime": (50, "shutter"),
    "Exposure/MaxGain": (65, "range"),
    "Exposure/Gain": (66, "range"),
    "Focus/AutoFocusModes": (1536, {0: "AUTO", 1: "AUTO", 2: "MANUAL"}),
    "Focus/NearLimit": (1537, "metres"),
    "IrCutFilterModes": (144, {1: "ON", 2: "OFF", 0: "AUTO"}),
    "Sharpness": (2321, "range"),
    "WideDynamicRange/Mode": (2368, {0: "OFF", 1: "ON", 2: "ON", 3: "ON"}),
    "WideDynamicRange/Level": (2369, "range"),
    "WhiteBalance/Mode": (768, {0: "AUTO", 1: "MANUAL"}),
    "WhiteBalance/YrGain": (770, "range"),
    "WhiteBalance/YbGain": (771, "range"),
}
# The setting each option stands for, where the names differ; a group's setting is the group itself.
SETTING = {"IrCutFilterModes": "IrCutFilter", "Focus/AutoFocusModes": "Focus", "WhiteBalance/YrGain": "WhiteBalance/CrGain",
           "WhiteBalance/YbGain": "WhiteBalance/CbGain"}
checks = rig.Checks("options")


def listed(root, profile, channel):
    """`sensorctl list --json` of the channel on the root serve runs on: key -> entry."""
    run = subprocess.run([rig.SENSORCTL, "list", "--device", profile, "--root", root, "--channel", str(channel), "--json"],
                         capture_output=True, text=True, check=True)
    return {entry["key"]: entry for entry in json.loads(run.stdout)}


def seconds(label):
    top, _, bottom = label.partition("/")
    return float(top) / float(bottom) if bottom else float(top)


def metres(label):
    return float(label[:-2]) / 100 if label.endswith("cm") else float(label[:-1])


def expected(entry, how):
    """What the options should say for list's entry: (min, max) or the sorted set of words."""
    items = [item for item in entry.get("items", [])]
    if how == "range":
        return (float(entry["min"]), float(entry["max"]))
    if how == "shutter":
        times = [seconds(item["label"]) * 1e6 for item in items]
        return (round(min(times), 3), round(max(times), 3))
    if how == "metres":
        near = [metres(item["label"]) for item in items]
        return (min(near), max(near))
    values = [item["index"] for item in items] if items else [0, 1]  # a switch is 0 and 1
    return sorted({how[v] for v in values if v in how})


def shown(options, path):
    """What GetOptions says at path: (min, max), the sorted words, or None when it leaves the field out."""
    group, _, name = path.rpartition("/")
    parent = options.find(f"{{{TT}}}{group}") if group else options
    if parent is None:
        return None
    found = parent.findall(f"{{{TT}}}{name}")
    if not found:
        return None
    if found[0].find(f"{{{TT}}}Min") is not None:
        return tuple(round(float(found[0].findtext(f"{{{TT}}}{end}")), 3) for end in ("Min", "Max"))
    return sorted({f.text for f in found})


def answer(serve, operation, channel):
    body = ('<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>'
            f'<{operation} xmlns="{TIMG}"><VideoSourceToken>VideoSource_{channel}</VideoSourceToken></{operation}>'
            '</s:Body></s:Envelope>')
    status, text = serve.post("/onvif/imaging_service", body)
    checks.equal(200, status, f"{operation} answered")
    return ET.fromstring(text).find(f".//{{{TIMG}}}{'ImagingOptions' if operation == 'GetOptions' else 'ImagingSettings'}")


def main():
    top = tempfile.mkdtemp(prefix="onvif-options-")
    for profile in rig.profiles():
        root = os.path.join(top, profile)
        # Without users, serve on loopback answers ONVIF without a token.
        with rig.Serve(profile, root) as serve:
            for channel in range(1, serve.channels() + 1):
                where = f"{profile} channel {channel}"
                keys = listed(root, profile, channel)
                options, settings = answer(serve, "GetOptions", channel), answer(serve, "GetImagingSettings", channel)
                for path, (key, how) in FIELDS.items():
                    want = expected(keys[key], how) if key in keys else None
                    if want == []:
                        want = None  # list offers none of the items ONVIF has a word for
                    checks.equal(want, shown(options, path), f"{where}: {path} offered as list shows key {key}")
                    if want is None and not path.endswith("/Mode"):  # a group's Mode is required while it stands
                        setting = SETTING.get(path, path)
                        group, _, name = setting.rpartition("/")
                        parent = settings.find(f"{{{TT}}}{group}") if group else settings
                        present = parent is not None and parent.find(f"{{{TT}}}{name}") is not None
                        checks.equal(False, present, f"{where}: {setting} left out of the settings like key {key}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
