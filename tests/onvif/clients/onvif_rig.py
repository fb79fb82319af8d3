"""What the real-client scripts share: a `sensorctl serve` of one profile on a kept root, the controller's own
view of its state (the page's JSON API), and the check of every ONVIF answer against the XSD."""
import base64
import datetime
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import urllib.request
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "../../.."))
SENSORCTL = os.environ.get("SENSORCTL", os.path.join(TOP, "build/sensorctl"))
USER, PASSWORD = "operator", "f0cus-and-iris"
ENV_NS = "http://www.w3.org/2003/05/soap-envelope"


def profiles():
    """Every shipped profile."""
    top = os.path.join(TOP, "devices")
    return sorted(d for d in os.listdir(top) if os.path.isfile(os.path.join(top, d, "hd1/moduleConfig/moduleConfig.xml")))


def wsdl_dir():
    """The ONVIF WSDL/XSD files, or None (the caller says it skips)."""
    path = os.environ.get("SENSOR_ONVIF_WSDL", os.path.join(TOP, "../shared/onvif/wsdl"))
    return os.path.abspath(path) if os.path.isfile(os.path.join(path, "ver10/schema/onvif.xsd")) else None


def users_file(directory):
    path = os.path.join(directory, "users")
    with open(path, "w") as out:
        out.write(f"{USER}:{PASSWORD}\n")
    os.chmod(path, 0o600)
    return path


class Serve:
    """`sensorctl serve --device P --root R --port 0`, stopped with SIGTERM as a user's kill would."""

    def __init__(self, profile, root, users=None, extra=()):
        self.root = root
        args = [SENSORCTL, "serve", "--device", profile, "--root", root, "--port", "0"] + list(extra)
        if users:
            args += ["--users", users]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.url = self.proc.stdout.readline().strip()
        self.onvif_line = self.proc.stdout.readline().strip()
        if not self.url.startswith("http://"):
            raise RuntimeError(f"serve did not start: {self.url} {self.proc.stderr.read()}")
        expected = "ONVIF device service: " + self.url.rstrip("/") + "/onvif/device_service ("
        if not self.onvif_line.startswith(expected):
            raise RuntimeError(f"serve's second line is not the ONVIF address: {self.onvif_line!r}")
        self.base = self.url.rstrip("/")
        m = re.match(r"http://([^:/]+):(\d+)", self.url)
        self.host, self.port = m.group(1), int(m.group(2))
        self.device_service = self.base + "/onvif/device_service"

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(timeout=20)
        if code != 0:
            raise RuntimeError(f"serve ended with {code}: {self.proc.stderr.read()}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.stop()

    def api(self, path):
        with urllib.request.urlopen(self.base + path, timeout=10) as answer:
            return json.load(answer)

    def channels(self):
        return len(self.api("/api/device")["channels"])

    def values(self, channel):
        """The controller's current values of a channel: key -> value, as the page reads them."""
        return {p["key"]: p["value"] for p in self.api(f"/api/params?ch={channel}&all")}

    def label(self, channel, key):
        """The label of the item the controller holds for a key ("1/25" for the fixed shutter)."""
        entry = next(p for p in self.api(f"/api/params?ch={channel}&all") if p["key"] == key)
        return next(item["label"] for item in entry["items"] if item["index"] == entry["value"])

    def flash(self):
        """Every file of the camera's flash (the root) with a digest of its bytes."""
        out = {}
        for directory, _, files in os.walk(self.root):
            for name in files:
                path = os.path.join(directory, name)
                with open(path, "rb") as f:
                    out[os.path.relpath(path, self.root)] = hashlib.sha256(f.read()).hexdigest()
        return out

    def status(self, channel):
        return self.api(f"/api/status?ch={channel}")

    def post(self, path, body, content_type="application/soap+xml; charset=utf-8"):
        """A raw POST: (status, body text)."""
        request = urllib.request.Request(self.base + path, data=body.encode(), method="POST",
                                         headers={"Content-Type": content_type})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, answer.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode()


TT = "http://www.onvif.org/ver10/schema"


def camera_clock(serve):
    """The camera's clock minus this machine's, from GetSystemDateAndTime as a client learns it."""
    status, text = serve.post("/onvif/device_service",
                              '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>'
                              '<GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>')
    utc = ET.fromstring(text).find(f".//{{{TT}}}UTCDateTime")
    date, time = utc.find(f"{{{TT}}}Date"), utc.find(f"{{{TT}}}Time")
    camera = datetime.datetime(*(int(date.findtext(f"{{{TT}}}{n}")) for n in ("Year", "Month", "Day")),
                               *(int(time.findtext(f"{{{TT}}}{n}")) for n in ("Hour", "Minute", "Second")),
                               tzinfo=datetime.timezone.utc)
    return camera - datetime.datetime.now(datetime.timezone.utc)


def element(name):
    """A regular expression for one element of that local name, any prefix, its start tag, text and end tag."""
    return re.compile(r"(<(?:\w+:)?" + name + r"\b[^>]*>)([^<]*)(</(?:\w+:)?" + name + ">)")


def resign(body, password, offset):
    """The token signed anew: Created now on the camera's clock in the client's own form, the digest over the
    client's own nonce."""
    created_match = element("Created").search(body)
    if not created_match:
        return body
    now = datetime.datetime.now(datetime.timezone.utc) + offset
    if created_match.group(2).endswith("+00:00"):
        created = now.replace(microsecond=0).isoformat()
    else:
        created = now.strftime("%Y-%m-%dT%H:%M:%S.") + f"{now.microsecond // 1000:03d}Z"
    nonce = element("Nonce").search(body).group(2)
    digest = base64.b64encode(hashlib.sha1(base64.b64decode(nonce) + created.encode() + password.encode()).digest())
    body = element("Created").sub(lambda m: m.group(1) + created + m.group(3), body)
    return element("Password").sub(lambda m: m.group(1) + digest.decode() + m.group(3), body)


def signed(body, offset, user=USER, password=PASSWORD, skew=0.0):
    """An envelope around body with a PasswordDigest token created skew seconds off the camera's clock."""
    envelope = ('<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Header><Security xmlns="'
                'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"><UsernameToken>'
                f'<Username>{user}</Username><Password Type="http://docs.oasis-open.org/wss/2004/01/'
                'oasis-200401-wss-username-token-profile-1.0#PasswordDigest">-</Password>'
                f'<Nonce>{base64.b64encode(os.urandom(16)).decode()}</Nonce><Created xmlns="'
                'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd">Z</Created>'
                f'</UsernameToken></Security></s:Header><s:Body>{body}</s:Body></s:Envelope>')
    return resign(envelope, password, offset + datetime.timedelta(seconds=skew))


def fault_codes(text):
    """The Code and Subcode values of a fault answer, outermost first."""
    root = ET.fromstring(text)
    codes, level = [], root.find(f".//{{{ENV_NS}}}Fault/{{{ENV_NS}}}Code")
    while level is not None:
        codes.append(level.findtext(f"{{{ENV_NS}}}Value"))
        level = level.find(f"{{{ENV_NS}}}Subcode")
    return codes


class XsdCheck:
    """Validates the Body of answers against the services' schemas, extracted from the WSDL files into a temporary
    directory (the files themselves stay where they are). Debian's python3-xmlschema validates, as XSD 1.1: the
    schema files break XSD 1.0's unique particle rule (an optional element before a wildcard), so libxml2's
    xmllint refuses to compile them."""

    SERVICES = ("ver10/device/wsdl/devicemgmt.wsdl", "ver10/media/wsdl/media.wsdl", "ver20/imaging/wsdl/imaging.wsdl")
    XS = "http://www.w3.org/2001/XMLSchema"

    def __init__(self, wsdl):
        self.dir = tempfile.mkdtemp(prefix="onvif-xsd-")
        from lxml import etree  # keeps the namespaces in scope that QName attributes use
        self.etree = etree
        imports = []
        for service in self.SERVICES:
            source = os.path.join(wsdl, service)
            schema = etree.parse(source).getroot().find(f".//{{{self.XS}}}schema")
            for node in schema.iter():
                location = node.get("schemaLocation")
                if location and not location.startswith(("http:", "file:", "/")):
                    node.set("schemaLocation", os.path.normpath(os.path.join(os.path.dirname(source), location)))
            out = os.path.join(self.dir, os.path.basename(service) + ".xsd")
            with open(out, "wb") as stream:
                stream.write(etree.tostring(schema, xml_declaration=True, encoding="utf-8"))
            imports.append((schema.get("targetNamespace"), out))
        self.wrapper = os.path.join(self.dir, "answers.xsd")
        with open(self.wrapper, "w") as out:
            out.write(f'<xs:schema xmlns:xs="{self.XS}" targetNamespace="urn:sensorctl:answers">\n')
            for namespace, location in imports:
                out.write(f'  <xs:import namespace="{namespace}" schemaLocation="{location}"/>\n')
            out.write("</xs:schema>\n")
        import warnings
        import xmlschema
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self.schema = xmlschema.XMLSchema11(self.wrapper)
        self.count = 0

    def validate(self, envelope_text, what):
        root = self.etree.fromstring(envelope_text.encode() if isinstance(envelope_text, str) else envelope_text)
        body = root.find(f"{{{ENV_NS}}}Body")
        if body is None or len(body) == 0:
            raise AssertionError(f"{what}: the answer has no Body content")
        if body[0].tag == f"{{{ENV_NS}}}Fault":
            return
        errors = list(self.schema.iter_errors(body[0]))
        if errors:
            raise AssertionError(f"{what}: the answer does not validate: {errors[0].reason} at {errors[0].path}\n"
                                 f"{envelope_text}")
        self.count += 1


class Checks:
    """Counts checks and failures; a failure is reported and the run goes on to the end."""

    def __init__(self, name):
        self.name, self.passed, self.failed = name, 0, []

    def equal(self, expected, actual, what):
        if expected == actual:
            self.passed += 1
        else:
            self.failed.append(f"{what}: expected {expected!r}, got {actual!r}")
            print(f"{self.name}: FAIL {what}: expected {expected!r}, got {actual!r}", file=sys.stderr)

    def true(self, condition, what):
        self.equal(True, bool(condition), what)

    def finish(self):
        print(f"{self.name}: {self.passed} checks passed, {len(self.failed)} failed")
        return 1 if self.failed or self.passed == 0 else 0
