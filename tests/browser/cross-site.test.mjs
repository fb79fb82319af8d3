// Attacks another web site could make on `sensorctl serve` through the user's browser, run in Chromium: pages
// on a second loopback origin, a file:// page and a rebound DNS name try to change the scheme, the light and
// to reset the camera. Each must fail and leave the flash as it was; the server's own page keeps working.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startServer, launchBrowser, savedValue } from "./support.mjs";

const kBrightness = 34;

// A second origin on the loopback: it serves whatever page a test puts there.
async function startAttacker() {
  const pages = new Map();
  const http = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(pages.get(req.url) || "<!DOCTYPE html><title>empty</title>");
  });
  await new Promise((resolve) => http.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${http.address().port}`,
    put: (route, html) => pages.set(route, html),
    close: () => new Promise((resolve) => http.close(resolve)),
  };
}

// A script that fires every write another site can send without asking: no-cors fetches with the simple
// types, and an ordinary cross-origin fetch with the JSON type (which needs a preflight). It records what the
// browser let it see.
function fetchAttack(target) {
  return `<!DOCTYPE html><title>attack</title><script>
    window.done = (async () => {
      const seen = [];
      const shots = [
        ["POST", "api/scheme", '{"scheme":2}', "text/plain", "no-cors"],
        ["POST", "api/sim/daynight", '{"night":true}', "text/plain", "no-cors"],
        ["POST", "api/reset", "", undefined, "no-cors"],
        ["PUT", "api/params/34", '{"value":5}', "application/json", "no-cors"],
        ["POST", "api/reset", "{}", "application/json", "cors"],
        ["POST", "api/scheme", '{"scheme":2}', "application/json", "cors"],
      ];
      for (const [method, route, body, type, mode] of shots) {
        try {
          const res = await fetch(${JSON.stringify(target)} + route,
            { method, mode, body: body || undefined, headers: type ? { "Content-Type": type } : {} });
          seen.push(mode + " " + route + " " + res.type + " " + res.status);
        } catch (e) {
          seen.push(mode + " " + route + " refused: " + e.message);
        }
      }
      return seen;
    })();
  </script>`;
}

// No script at all: a form whose text/plain body looks like JSON, sent when the user clicks.
function formAttack(target) {
  return `<!DOCTYPE html><title>form</title>
    <form method="POST" enctype="text/plain" action="${target}api/reset">
      <input name='{"x":"' value='"}'><button id="go" type="submit">win a prize</button>
    </form>`;
}

// Chromium may never finish closing a page a form has navigated (seen with the tools before these checks too):
// leaving it for a blank page first closes it at once.
async function leave(page) {
  await page.goto("about:blank");
  await page.close();
}

// A test that hangs fails instead of holding the stage.
const limit = { timeout: 60000 };

describe("another site cannot drive the camera", () => {
  let server, browser, attacker, root, pageDir;

  // What an attack could have changed: scheme, light, the live brightness and the saved one.
  async function expectUnchanged(what) {
    const status = (await server.api("GET", "/api/status")).body;
    assert.equal(status.scheme, 0, `${what}: scheme`);
    assert.equal(status.day_night, "day", `${what}: day/night`);
    assert.equal((await server.api("GET", "/api/sim/preview")).body.brightness, 77, `${what}: live brightness`);
    assert.equal(savedValue(root, kBrightness), 77, `${what}: brightness on flash`);
  }

  before(async () => {
    root = mkdtempSync(path.join(tmpdir(), "sensorctl-sites-"));
    pageDir = mkdtempSync(path.join(tmpdir(), "sensorctl-file-page-"));
    server = await startServer("plain", ["--root", root]);
    assert.equal((await server.api("PUT", "/api/params/34", { value: 77 })).status, 200);
    assert.equal((await server.api("POST", "/api/flush")).status, 200);
    attacker = await startAttacker();
    const port = new URL(server.url).port;
    browser = await launchBrowser([`--host-resolver-rules=MAP rebind.example 127.0.0.1`]);
    browser.port = port;
  });
  after(async () => {
    await browser.close();
    await attacker.close();
    await server.stop();
    rmSync(root, { recursive: true, force: true });
    rmSync(pageDir, { recursive: true, force: true });
  });

  test("fetches from a second loopback origin change neither scheme, light nor flash", limit, async () => {
    attacker.put("/fetch", fetchAttack(server.url));
    const page = await browser.context.newPage();
    await page.goto(`${attacker.origin}/fetch`);
    const seen = await page.evaluate(() => window.done);
    await leave(page);
    // The cors shots are stopped at the preflight: the browser never sends them.
    assert.ok(seen.filter((s) => s.startsWith("cors ")).every((s) => s.includes("refused")), seen.join("\n"));
    await expectUnchanged("no-cors and cors fetches");
  });

  test("a script-free text/plain form does not reset the camera", limit, async () => {
    attacker.put("/form", formAttack(server.url));
    const page = await browser.context.newPage();
    await page.goto(`${attacker.origin}/form`);
    const answer = page.waitForResponse((r) => r.url().endsWith("/api/reset"));
    await page.click("#go");
    assert.equal((await answer).status(), 403, "refused as another site's request");
    await leave(page);
    await expectUnchanged("form post");
  });

  test("a file:// page can neither fetch nor post a change", limit, async () => {
    const file = path.join(pageDir, "attack.html");
    writeFileSync(file, fetchAttack(server.url) + formAttack(server.url));
    const page = await browser.context.newPage();
    await page.goto(`file://${file}`);
    await page.evaluate(() => window.done);
    const answer = page.waitForResponse((r) => r.url().endsWith("/api/reset") && r.request().method() === "POST");
    await page.click("#go");
    assert.equal((await answer).status(), 403);
    await leave(page);
    await expectUnchanged("file page");
  });

  test("a rebound name gets no page, no answer and no change", limit, async () => {
    const page = await browser.context.newPage();
    const rebound = `http://rebind.example:${browser.port}/`;
    const res = await page.goto(rebound);
    assert.equal(res.status(), 403, "the page is not served under another name");
    // The attacker's page at that name is same-origin with it, so the browser would let it read answers.
    const seen = await page.evaluate(async () => {
      const put = await fetch("/api/params/34", {
        method: "PUT", headers: { "Content-Type": "application/json" }, body: '{"value":5}' });
      const reset = await fetch("/api/reset", { method: "POST", headers: { "Content-Type": "application/json" } });
      const device = await fetch("/api/device");
      return { put: put.status, reset: reset.status, device: device.status, body: await device.text() };
    });
    await leave(page);
    assert.deepEqual([seen.put, seen.reset, seen.device], [403, 403, 403], JSON.stringify(seen));
    assert.ok(!seen.body.includes("hardware_model"), "nothing of the device is read");
    await expectUnchanged("rebinding");
  });

  test("the server's own page still works under its security policy", limit, async () => {
    const page = await browser.context.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
    const res = await page.goto(server.url);
    assert.equal(res.headers()["x-frame-options"], "DENY");
    assert.match(res.headers()["content-security-policy"], /frame-ancestors 'none'/);
    await page.waitForSelector("body[data-ready='1']", { timeout: 15000 });
    // A change made on the page goes through: the JSON type is the page's own.
    const saved = page.waitForResponse((r) => r.url().includes("/api/flush"));
    await page.click("#save");
    assert.equal((await saved).status(), 200);
    await leave(page);
    assert.deepEqual(problems, [], "no script error and no blocked resource");
  });
});
