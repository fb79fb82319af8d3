"""Debian's python3-zeep, strict, on the ONVIF WSDL files: every Device, Media and Imaging operation on every
shipped profile's channels, each change checked in the controller through the page's API, every answer
validated against the XSD; the bad input a client can send over HTTP; persistence across a restart."""
import json
import os
import sys
import tempfile
import time
import urllib.error
import urllib.request

import onvif_rig as rig

WSDL = rig.wsdl_dir()
if WSDL is None:
    print("zeep client test skipped: no ONVIF WSDL files at ../shared/onvif/wsdl (set SENSOR_ONVIF_WSDL)")
    sys.exit(0)

from lxml import etree  # noqa: E402
from zeep import Client, Plugin, Settings  # noqa: E402
from zeep.exceptions import Fault  # noqa: E402
from zeep.wsse.username import UsernameToken  # noqa: E402

XSD = rig.XsdCheck(WSDL)
IMAGING_NS = "http://www.onvif.org/ver20/imaging/wsdl"
checks = rig.Checks("zeep")


class Validate(Plugin):
    """Every answer zeep receives is validated against the XSD before zeep reads it."""

    def ingress(self, envelope, http_headers, operation):
        XSD.validate(etree.tostring(envelope), operation.name)
        return envelope, http_headers


def services(serve, password=rig.PASSWORD):
    settings = Settings(strict=True)
    wsse = UsernameToken(rig.USER, password, use_digest=True)
    made = {}
    for name, wsdl, binding, path in (
            ("device", "ver10/device/wsdl/devicemgmt.wsdl", "{http://www.onvif.org/ver10/device/wsdl}DeviceBinding", "device_service"),
            ("media", "ver10/media/wsdl/media.wsdl", "{http://www.onvif.org/ver10/media/wsdl}MediaBinding", "media_service"),
            ("imaging", "ver20/imaging/wsdl/imaging.wsdl", "{http://www.onvif.org/ver20/imaging/wsdl}ImagingBinding", "imaging_service")):
        client = Client(os.path.join(WSDL, wsdl), wsse=wsse, settings=settings, plugins=[Validate()])
        made[name] = client.create_service(binding, f"{serve.base}/onvif/{path}")
    return made


def fault_of(call):
    try:
        call()
    except Fault as fault:
        return fault
    return None


def device_and_media(s, serve, profile):
    now = s["device"].GetSystemDateAndTime()
    checks.true(now.UTCDateTime.Date.Year >= 2026, f"{profile}: the camera's year")
    listed = s["device"].GetServices(IncludeCapability=True)
    checks.equal(3, len(listed), f"{profile}: GetServices lists three services")
    checks.true(s["device"].GetCapabilities(Category="All").Imaging.XAddr.endswith("/onvif/imaging_service"),
                f"{profile}: GetCapabilities names the imaging service")
    info = s["device"].GetDeviceInformation()
    checks.equal(serve.api("/api/device")["hardware_model"], info.Model, f"{profile}: model")
    checks.true(len(s["device"].GetScopes()) > 0, f"{profile}: scopes")
    checks.true(s["device"].GetHostname().Name, f"{profile}: host name")
    media_profiles = s["media"].GetProfiles()
    checks.equal(serve.channels(), len(media_profiles), f"{profile}: one media profile per channel")
    sources = s["media"].GetVideoSources()
    checks.equal([f"VideoSource_{n}" for n in range(1, serve.channels() + 1)], [v.token for v in sources],
                 f"{profile}: video sources")
    one = s["media"].GetProfile(ProfileToken=media_profiles[-1].token)
    checks.equal(sources[-1].token, one.VideoSourceConfiguration.SourceToken, f"{profile}: GetProfile's source")
    checks.true(one.VideoEncoderConfiguration is not None, f"{profile}: a video encoder configuration")
    checks.true(s["media"].GetVideoSourceConfigurations(), f"{profile}: video source configurations")
    fault = fault_of(lambda: s["media"].GetStreamUri(StreamSetup={"Stream": "RTP-Unicast", "Transport": {"Protocol": "RTSP"}},
                                                      ProfileToken=media_profiles[0].token))
    checks.true(fault is not None and "no video stream" in fault.message, f"{profile}: GetStreamUri says there is no stream")


def imaging(s, serve, profile, channel):
    img, token, where = s["imaging"], f"VideoSource_{channel}", f"{profile} channel {channel}"
    caps = img.GetServiceCapabilities()
    checks.equal(True, caps.Presets, f"{where}: presets capability")
    options = img.GetOptions(VideoSourceToken=token)
    settings = img.GetImagingSettings(VideoSourceToken=token)
    keys = serve.values(channel)
    checks.equal(keys.get(34), int(settings.Brightness), f"{where}: Brightness is the controller's")
    # A value inside the range, different from the current one, saved.
    low, high = int(options.Brightness.Min), int(options.Brightness.Max)
    wanted = low + 1 if int(settings.Brightness) != low + 1 else low + 2
    img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Brightness": wanted}, ForcePersistence=True)
    checks.equal(wanted, serve.values(channel)[34], f"{where}: Brightness set reaches the controller")
    checks.equal(wanted, int(img.GetImagingSettings(VideoSourceToken=token).Brightness), f"{where}: Brightness reads back")
    if options.IrCutFilterModes:
        target = "OFF" if "OFF" in options.IrCutFilterModes else options.IrCutFilterModes[0]
        img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"IrCutFilter": target})
        checks.equal({"ON": 1, "OFF": 2, "AUTO": 0}[target], serve.values(channel)[144], f"{where}: IR cut filter {target}")
    if options.Exposure is not None and options.Exposure.ExposureTime is not None:
        img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={
            "Exposure": {"Mode": "MANUAL", "ExposureTime": options.Exposure.ExposureTime.Max}})
        read = img.GetImagingSettings(VideoSourceToken=token).Exposure
        checks.equal(("MANUAL", options.Exposure.ExposureTime.Max), (read.Mode, read.ExposureTime), f"{where}: manual exposure")
        checks.equal(1, serve.values(channel)[16], f"{where}: exposure mode manual in the controller")
        checks.equal(f"1/{round(1e6 / options.Exposure.ExposureTime.Max)}", serve.label(channel, 50),
                     f"{where}: the fixed shutter in the controller")
    # Out of range: refused, nothing changed.
    before = serve.values(channel)
    fault = fault_of(lambda: img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Brightness": high + 1, "Contrast": low}))
    checks.true(fault is not None and "outside" in fault.message, f"{where}: out-of-range Brightness refused")
    checks.equal(before, serve.values(channel), f"{where}: a refused set changes nothing")
    fault = fault_of(lambda: img.GetImagingSettings(VideoSourceToken="VideoSource_99"))
    checks.true(fault is not None and "no video source" in fault.message, f"{where}: unknown token refused")

    move = img.GetMoveOptions(VideoSourceToken=token)
    motorised = serve.status(channel)["lens_id"] not in (0, None)
    offered = [] if move is None else [kind for kind in ("Absolute", "Relative", "Continuous") if getattr(move, kind) is not None]
    checks.equal(["Absolute", "Relative", "Continuous"] if motorised else [], offered,
                 f"{where}: move options follow the lens, none without a motorised one")
    if motorised:
        img.Move(VideoSourceToken=token, Focus={"Absolute": {"Position": 0.4}})
        checks.equal("MOVING", img.GetStatus(VideoSourceToken=token).FocusStatus20.MoveStatus, f"{where}: moving")
        deadline = time.time() + 5
        while img.GetStatus(VideoSourceToken=token).FocusStatus20.MoveStatus == "MOVING" and time.time() < deadline:
            time.sleep(0.05)
        checks.equal(0.4, round(img.GetStatus(VideoSourceToken=token).FocusStatus20.Position, 3), f"{where}: focus at 0.4")
        img.Move(VideoSourceToken=token, Focus={"Continuous": {"Speed": -0.5}})
        time.sleep(0.1)
        img.Stop(VideoSourceToken=token)
        status = img.GetStatus(VideoSourceToken=token).FocusStatus20
        checks.true(status.MoveStatus == "IDLE" and status.Position < 0.4, f"{where}: stopped nearer after a continuous move")
        # The motor (1000 steps at 500 a second at full speed) runs to the far limit and stays there, no faster.
        start, began = status.Position, time.monotonic()
        img.Move(VideoSourceToken=token, Focus={"Continuous": {"Speed": 1}})
        while img.GetStatus(VideoSourceToken=token).FocusStatus20.MoveStatus == "MOVING" and time.monotonic() - began < 10:
            time.sleep(0.02)
        took, status = time.monotonic() - began, img.GetStatus(VideoSourceToken=token).FocusStatus20
        checks.equal(("IDLE", 1.0), (status.MoveStatus, status.Position), f"{where}: a continuous move ends at the far limit")
        checks.true(took >= (1.0 - start) * 2 * 0.9, f"{where}: the motor's speed bounds the move ({took:.2f} s from {start})")
        fault_of(lambda: img.Move(VideoSourceToken=token, Focus={"Relative": {"Distance": 1}}))  # refused or held
        time.sleep(0.1)
        checks.equal(1.0, img.GetStatus(VideoSourceToken=token).FocusStatus20.Position, f"{where}: no step past the limit")
        # At half speed a fifth of the travel takes no less than 0.8 s.
        began = time.monotonic()
        img.Move(VideoSourceToken=token, Focus={"Absolute": {"Position": 0.8, "Speed": 0.5}})
        while img.GetStatus(VideoSourceToken=token).FocusStatus20.MoveStatus == "MOVING" and time.monotonic() - began < 10:
            time.sleep(0.02)
        took = time.monotonic() - began
        checks.true(took >= 0.8 * 0.9 and img.GetStatus(VideoSourceToken=token).FocusStatus20.Position == 0.8,
                    f"{where}: a half-speed move runs at half speed ({took:.2f} s)")
        # A move leaves focus to run once after moves (AUTO qualified by AFMode); AUTO set again takes it back.
        focus = img.GetImagingSettings(VideoSourceToken=token).Focus
        checks.equal(("AUTO", ["OnceAfterMove"]), (focus.AutoFocusMode, focus.AFMode),
                     f"{where}: after a move, focus once after moves")
        img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Focus": {"AutoFocusMode": "AUTO"}})
        focus = img.GetImagingSettings(VideoSourceToken=token).Focus
        checks.equal(("AUTO", None, 0), (focus.AutoFocusMode, focus.AFMode, serve.values(channel)[1536]),
                     f"{where}: AUTO set again is continuous autofocus")
        # Offered where the channel's style has semi-automatic focus; zeep takes AFModes into the wildcard the
        # schema puts before it in the Extension.
        focus_items = next(p["items"] for p in serve.api(f"/api/params?ch={channel}&all") if p["key"] == 1536)
        extension = options.Focus.Extension
        offered = [e.text for e in (extension._value_1 if extension is not None else []) if e.tag.endswith("}AFModes")]
        checks.equal(["OnceAfterMove"] if any(i["index"] == 1 for i in focus_items) else [], offered,
                     f"{where}: the options name OnceAfterMove where the style has it")
    else:
        fault = fault_of(lambda: img.Move(VideoSourceToken=token, Focus={"Absolute": {"Position": 0.4}}))
        checks.true(fault is not None, f"{where}: a fixed lens refuses a move")

    presets = img.GetPresets(VideoSourceToken=token)
    schemes = serve.status(channel)["schemes"]
    checks.equal([f"Scheme_{n}" for n in range(schemes)] + ["Mode_Schedule", "Mode_DayNight"], [p.token for p in presets],
                 f"{where}: presets are the schemes and the modes")
    img.SetCurrentPreset(VideoSourceToken=token, PresetToken="Mode_DayNight")
    checks.equal("daynight", serve.status(channel)["mode"], f"{where}: Day/Night preset sets the scheme mode")
    checks.equal("Mode_DayNight", img.GetCurrentPreset(VideoSourceToken=token).token, f"{where}: current preset Day/Night")
    img.SetCurrentPreset(VideoSourceToken=token, PresetToken="Scheme_1")
    status = serve.status(channel)
    checks.equal(("normal", 1), (status["mode"], status["scheme"]), f"{where}: a scheme preset makes the scheme current")
    checks.equal("Scheme_1", img.GetCurrentPreset(VideoSourceToken=token).token, f"{where}: current preset Scheme_1")
    img.SetCurrentPreset(VideoSourceToken=token, PresetToken="Mode_Schedule")
    checks.equal(("schedule", "Mode_Schedule"), (serve.status(channel)["mode"], img.GetCurrentPreset(VideoSourceToken=token).token),
                 f"{where}: the Schedule preset is the scheme mode and the current preset")
    # What the page chooses is what GetCurrentPreset answers: a scheme under the mode Normal, nothing for the
    # factory row, a mode.
    checks.equal(200, serve.post(f"/api/mode?ch={channel}", '{"mode": "normal"}', "application/json")[0], "mode normal")
    for route, body, preset in (("/api/scheme", {"scheme": 3}, "Scheme_3"), ("/api/scheme", {"scheme": schemes}, None),
                                ("/api/mode", {"mode": "daynight"}, "Mode_DayNight")):
        status, _ = serve.post(f"{route}?ch={channel}", json.dumps(body), "application/json")
        current = img.GetCurrentPreset(VideoSourceToken=token)
        checks.equal((200, preset), (status, current.token if current is not None else None),
                     f"{where}: the page's {body} is the current preset")
    img.SetCurrentPreset(VideoSourceToken=token, PresetToken="Scheme_0")


def bad_http_input(serve):
    """Each bad request a client can send, with its fault, and nothing changed in the controller or on flash:
    every set in the table asks for persistence, so a half-applied one would reach the scheme file."""
    path, offset = "/onvif/imaging_service", rig.camera_clock(serve)
    envelope = '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>{}</s:Body></s:Envelope>'

    def setting(value, source="VideoSource_1", operation="SetImagingSettings", namespace=IMAGING_NS):
        return (f'<{operation} xmlns="{namespace}"><VideoSourceToken>{source}</VideoSourceToken><ImagingSettings>'
                f'<Brightness xmlns="http://www.onvif.org/ver10/schema">{value}</Brightness></ImagingSettings>'
                f'<ForcePersistence>true</ForcePersistence></{operation}>')

    good = rig.signed(setting(9), offset)
    cases = [  # (what, request text, HTTP status, fault codes)
        ("broken XML", good.replace("</s:Body>", ""), 400, ["env:Sender", "ter:WellFormed"]),
        ("a SOAP 1.1 envelope", good.replace("http://www.w3.org/2003/05/soap-envelope",
                                             "http://schemas.xmlsoap.org/soap/envelope/"), 500, ["env:VersionMismatch"]),
        ("an operation in a wrong namespace", rig.signed(setting(9, namespace="http://www.onvif.org/ver10/media/wsdl"),
                                                         offset), 500, ["env:Receiver", "ter:ActionNotSupported"]),
        ("an unknown operation", rig.signed(setting(9, operation="SetImagingSettingz"), offset), 500,
         ["env:Receiver", "ter:ActionNotSupported"]),
        ("an unknown token", rig.signed(setting(9, "VideoSource_9"), offset), 400,
         ["env:Sender", "ter:InvalidArgVal", "ter:NoSource"]),
        ("an out-of-range value", rig.signed(setting(101), offset), 400,
         ["env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"]),
        ("a wrong type", rig.signed(setting("abc"), offset), 400, ["env:Sender", "ter:InvalidArgVal", "ter:SettingsInvalid"]),
        ("a body over the limit", rig.signed(setting("9" + " " * 70000), offset), 400, ["env:Sender", "ter:WellFormed"]),
        ("deep nesting", rig.signed(setting("<a>" * 60 + "9" + "</a>" * 60), offset), 400, ["env:Sender", "ter:WellFormed"]),
        ("a stale Created", rig.signed(setting(9), offset, skew=-30), 400, ["env:Sender", "ter:NotAuthorized"]),
        ("a future Created", rig.signed(setting(9), offset, skew=30), 400, ["env:Sender", "ter:NotAuthorized"]),
        ("a wrong password", rig.signed(setting(9), offset, password="not-the-password"), 400,
         ["env:Sender", "ter:NotAuthorized"]),
        ("no Security header", envelope.format(setting(9)), 400, ["env:Sender", "ter:NotAuthorized"]),
    ]
    before, flash = serve.values(1), serve.flash()
    for what, text, status, codes in cases:
        answer = serve.post(path, text)
        checks.equal((status, codes), (answer[0], rig.fault_codes(answer[1])), what)
        checks.equal((before, flash), (serve.values(1), serve.flash()), f"{what}: nothing changed, on flash neither")
    status, _ = serve.post(path, good, "text/plain")
    checks.equal(415, status, "a POST that is not SOAP")
    try:
        urllib.request.urlopen(serve.base + path, timeout=5)
        checks.true(False, "GET on a service path")
    except urllib.error.HTTPError as error:
        checks.equal((405, ["env:Sender"]), (error.code, rig.fault_codes(error.read().decode())[:1]), "GET on a service path")
    fault = fault_of(lambda: services(serve, "not-the-password")["imaging"].SetImagingSettings(
        VideoSourceToken="VideoSource_1", ImagingSettings={"Brightness": 9}, ForcePersistence=True))
    checks.true(fault is not None and "Sender not Authorized" in fault.message, "zeep with a wrong password")
    checks.equal((before, flash), (serve.values(1), serve.flash()), "bad input changed nothing, on flash neither")
    # The same set, well signed, is taken and saved: the table's requests were refused for what they are.
    checks.equal(200, serve.post(path, good)[0], "the good request")
    checks.true(serve.values(1)[34] == 9 and serve.flash() != flash, "the good request lands and is saved")


def persistence(users, top):
    """ForcePersistence survives a restart of serve on the same root, a set without it does not; on a channel of
    each kind (the thermal profile's second channel keeps scheme files of its own)."""
    for profile, channel in (("plain", 1), ("thermal", 2)):
        root, token, where = os.path.join(top, f"persist-{profile}"), f"VideoSource_{channel}", f"{profile} channel {channel}"
        with rig.Serve(profile, root, users) as serve:
            img = services(serve)["imaging"]
            img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Brightness": 21}, ForcePersistence=True)
            img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Contrast": 22}, ForcePersistence=True)
            img.SetImagingSettings(VideoSourceToken=token, ImagingSettings={"Brightness": 33})
            checks.equal(33, serve.values(channel)[34], f"{where}: an unsaved set is in force before the restart")
        with rig.Serve(profile, root, users) as serve:
            read = services(serve)["imaging"].GetImagingSettings(VideoSourceToken=token)
            checks.equal((21, 22), (int(read.Brightness), int(read.Contrast)),
                         f"{where}: after a restart the saved sets survive, the unsaved one does not")
            checks.equal((21, 22), (serve.values(channel)[34], serve.values(channel)[2353]), f"{where}: in the controller")


def clock_follows_time(top):
    """GetSystemDateAndTime is the simulated clock `--time` sets: a time of day hours from the real one, running
    from there."""
    local = time.localtime(time.time() + 6 * 3600)
    hour, minute = local.tm_hour, local.tm_min
    with rig.Serve("plain", os.path.join(top, "clock-root"), extra=["--time", f"{hour:02d}:{minute:02d}"]) as serve:
        now = services(serve)["device"].GetSystemDateAndTime().LocalDateTime.Time
        shown = now.Hour * 60 + now.Minute
        checks.true(shown - (hour * 60 + minute) in (0, 1), f"the camera's clock is --time's {hour:02d}:{minute:02d}, "
                    f"not {now.Hour:02d}:{now.Minute:02d}")
        clock = serve.api("/api/status?ch=1")["sim_clock"]
        checks.equal((True, 1), (clock["hour"] * 60 + clock["minute"] - (hour * 60 + minute) in (0, 1), clock["speed"]),
                     f"the page's clock starts at --time and runs ({clock})")


def main():
    top = tempfile.mkdtemp(prefix="onvif-zeep-")
    users = rig.users_file(top)
    for profile in rig.profiles():
        with rig.Serve(profile, os.path.join(top, profile), users) as serve:
            s = services(serve)
            device_and_media(s, serve, profile)
            for channel in range(1, serve.channels() + 1):
                imaging(s, serve, profile, channel)
            if profile == "plain":
                bad_http_input(serve)
    persistence(users, top)
    clock_follows_time(top)
    print(f"zeep: {XSD.count} answers validated against the XSD")
    checks.true(XSD.count > 0, "answers were validated")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
