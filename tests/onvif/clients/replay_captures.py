"""Every request five real clients sent (tests/data/onvif/captures), replayed in order with its own headers and
prefixes against `sensorctl serve` on every shipped profile's channels: each answer is a success that validates
against the XSD or the fault that request has on that channel, and a set's values are the controller's after it.
The captured tokens are signed anew for the camera's clock, keeping each client's nonce, Created form and
prefixes; the wrong-password run is signed with a wrong password."""
import http.client
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

import onvif_rig as rig

WSDL = rig.wsdl_dir()
if WSDL is None:
    print("capture replay skipped: no ONVIF WSDL files at ../shared/onvif/wsdl (set SENSOR_ONVIF_WSDL)")
    sys.exit(0)

CAPTURES = os.path.join(rig.TOP, "tests/data/onvif/captures")
USER = "admin"  # the name every captured client used
TT = rig.TT
TIMG = "http://www.onvif.org/ver20/imaging/wsdl"
PRE_AUTH = {"GetSystemDateAndTime", "GetServices", "GetServiceCapabilities"}
NO_STREAM = ["env:Receiver", "ter:ActionNotSupported"]
# The keys a SetImagingSettings field lands in, for the check that a taken set is the controller's.
SET_KEYS = {"Brightness": 34, "Contrast": 2353, "ColorSaturation": 2337, "Sharpness": 2321}
checks = rig.Checks("replay")
sets = {"taken": 0, "refused": 0}


def read_capture(path):
    """(operation, request line's path, headers, body) of one captured request."""
    with open(path, newline="") as f:
        text = f.read()
    head, _, body = text.replace("\r\n", "\n").partition("\n\n")
    body = body.split("\n# stub:")[0]  # the measuring stub's verdict follows the body
    lines = head.split("\n")
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if ":" in line]
    operation = os.path.basename(path)[3:-4]
    return operation, lines[0].split()[1], headers, body


def runs():
    for run in sorted(os.listdir(CAPTURES)):
        files = sorted(f for f in os.listdir(os.path.join(CAPTURES, run)) if f.endswith(".txt"))
        yield run, [read_capture(os.path.join(CAPTURES, run, f)) for f in files]


def for_channel(body, channel):
    """The request as the client sends it for that channel's source and media profile."""
    for name, stem in (("VideoSourceToken", "VideoSource_"), ("ProfileToken", "Profile_"), ("SourceToken", "VideoSource_")):
        body = rig.element(name).sub(lambda m: m.group(1) + (stem + str(channel) if m.group(2) == stem + "1" else m.group(2))
                                 + m.group(3), body)
    return body


def send(serve, path, headers, body):
    connection = http.client.HTTPConnection(serve.host, serve.port, timeout=10)
    connection.putrequest("POST", path, skip_host=True, skip_accept_encoding=True)
    for name, value in headers:
        if name.lower() == "host":
            value = f"{serve.host}:{serve.port}"
        elif name.lower() == "content-length":
            value = str(len(body.encode()))
        connection.putheader(name, value)
    connection.endheaders(body.encode())
    answer = connection.getresponse()
    # Read as it came: libonvif asks for gzip and cannot read it, so an answer must come uncompressed.
    head = (answer.getheader("Content-Type", ""), answer.getheader("Content-Encoding"), answer.getheader("Content-Length"))
    result = answer.status, head, answer.read().decode()
    connection.close()
    return result


def options_of(serve, channel, offset):
    """The channel's GetOptions answer, as an element."""
    body = f'<GetOptions xmlns="{TIMG}"><VideoSourceToken>VideoSource_{channel}</VideoSourceToken></GetOptions>'
    _, text = serve.post("/onvif/imaging_service", rig.signed(body, offset, USER))
    return ET.fromstring(text).find(f".//{{{TIMG}}}ImagingOptions")


# A setting's name in the options where they differ.
OPTION_NAME = {"IrCutFilter": "IrCutFilterModes", "AutoFocusMode": "AutoFocusModes", "CrGain": "YrGain", "CbGain": "YbGain"}


def outside_options(settings, options):
    """The settings the options do not allow: a field they lack, a mode they do not list, a number outside
    their range. Read from the options alone, not from the camera's own rules."""
    out = []
    for field in settings:
        name = field.tag.split("}")[1]
        offered = options.findall(f"{{{TT}}}{OPTION_NAME.get(name, name)}")
        if not offered:
            out.append(name)
        elif len(field):
            out += [f"{name}/{bad}" for bad in outside_options(field, offered[0])]
        elif offered[0].find(f"{{{TT}}}Min") is not None:
            if not float(offered[0].findtext(f"{{{TT}}}Min")) <= float(field.text) <= float(offered[0].findtext(f"{{{TT}}}Max")):
                out.append(f"{name} {field.text}")
        elif field.text.strip() not in [o.text for o in offered]:
            out.append(f"{name} {field.text}")
    return out


def expected_fault(run, operation, body, serve, channel, offset):
    """The fault this request has on this channel, None when it succeeds; with the reason in words."""
    no_user = re.search(r"<(?:\w+:)?Username\s*/>|<(?:\w+:)?Username>\s*<", body)
    if operation not in PRE_AUTH and (run.endswith("badpass") or no_user):
        return ["env:Sender", "ter:NotAuthorized"], "a wrong password or no user name"
    if operation in ("GetStreamUri", "GetSnapshotUri"):
        return NO_STREAM, "there is no video stream"
    source = rig.element("VideoSourceToken").search(body)
    if source and not source.group(2).startswith("VideoSource_"):
        return ["env:Sender", "ter:InvalidArgVal", "ter:NoSource"], "an unknown video source"
    preset = rig.element("PresetToken").search(body)
    if operation == "SetCurrentPreset" and preset and int(preset.group(2).split("_")[1]) >= serve.status(channel)["schemes"]:
        return ["env:Sender", "ter:InvalidArgVal"], "a scheme the channel lacks"
    if operation in ("Move", "Stop", "GetStatus") and serve.status(channel)["lens_id"] in (0, None):
        return ["env:Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource"], "a fixed lens"
    if operation == "SetImagingSettings":
        settings = ET.fromstring(body).find(f".//{{{TIMG}}}ImagingSettings")
        refused = outside_options(settings, options_of(serve, channel, offset))
        if refused:
            return ["env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"], f"settings outside the options {refused}"
    return None, "succeeds"


def replay(serve, xsd, profile, channel):
    offset = rig.camera_clock(serve)
    for run, requests in runs():
        for operation, path, headers, captured in requests:
            where = f"{profile} channel {channel} {run} {operation}"
            password = "not-the-password" if run.endswith("badpass") else rig.PASSWORD
            body = for_channel(rig.resign(captured, password, offset), channel)
            codes, why = expected_fault(run, operation, body, serve, channel, offset)
            before = serve.values(channel)
            status, (content_type, encoding, length), text = send(serve, path, headers, body)
            checks.true(content_type.startswith("application/soap+xml") and encoding is None and length is not None,
                        f"{where}: a SOAP answer, uncompressed, of a stated length ({content_type}, {encoding}, {length})")
            # npm onvif reads only plain decimals as numbers.
            checks.equal([], re.findall(r">[-+]?[0-9.]+[eE][-+]?[0-9]+<", text), f"{where}: numbers as plain decimals")
            if codes is None:
                checks.equal(200, status, f"{where}: answered ({' '.join(re.sub('<[^>]+>', ' ', text).split())[-160:]})")
                if status == 200:
                    try:
                        xsd.validate(text, where)
                        checks.true(True, where)
                    except AssertionError as error:
                        checks.true(False, str(error)[:600])
                if operation == "SetImagingSettings" and status == 200:
                    settings = ET.fromstring(body).find(f".//{{{TIMG}}}ImagingSettings")
                    sent = {n: round(float(settings.findtext(f"{{{TT}}}{n}"))) for n in SET_KEYS
                            if settings.find(f"{{{TT}}}{n}") is not None}
                    values = serve.values(channel)
                    checks.equal(sent, {n: values[SET_KEYS[n]] for n in sent}, f"{where}: the set is the controller's")
                    sets["taken"] += 1
            else:
                # Java and WCF clients fail on a prefix the fault does not declare itself.
                checks.true(re.search(r"<(\w+:)?Fault\b[^>]*xmlns:ter=\"http://www.onvif.org/ver10/error\"", text),
                            f"{where}: the fault declares ter itself")
                checks.equal((codes, "reason"), (rig.fault_codes(text), "reason" if text.count("Text") else ""),
                             f"{where}: the fault of {why}")
                if operation.startswith("Set"):
                    checks.equal(before, serve.values(channel), f"{where}: a refused set changes nothing")
                    sets["refused"] += 1


def main():
    xsd = rig.XsdCheck(WSDL)
    top = tempfile.mkdtemp(prefix="onvif-replay-")
    users = os.path.join(top, "users")
    with open(users, "w") as out:
        out.write(f"{USER}:{rig.PASSWORD}\n")
    os.chmod(users, 0o600)
    for profile in rig.profiles():
        with rig.Serve(profile, os.path.join(top, profile), users) as serve:
            for channel in range(1, serve.channels() + 1):
                replay(serve, xsd, profile, channel)
    print(f"replay: {xsd.count} answers validated against the XSD; {sets['taken']} sets taken, {sets['refused']} refused")
    checks.true(xsd.count > 0 and sets["taken"] > 0 and sets["refused"] > 0, "answers were validated, sets taken and refused")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
