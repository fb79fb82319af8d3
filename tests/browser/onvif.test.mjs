// The settings page while an ONVIF client changes the camera: what the client set is shown at the page's next
// poll, sliders, lists and the scheme alike, without a reload.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launchBrowser } from "./support.mjs";

const envelope = (body) =>
  '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>' + body + "</s:Body></s:Envelope>";
const imaging = (operation, inner) =>
  `<${operation} xmlns="http://www.onvif.org/ver20/imaging/wsdl"><VideoSourceToken>VideoSource_1</VideoSourceToken>` +
  `${inner}</${operation}>`;

describe("a change made over ONVIF", () => {
  let server, browser, page;

  // Without users, serve on loopback answers ONVIF without a token.
  async function onvif(body) {
    const res = await fetch(new URL("/onvif/imaging_service", server.url), {
      method: "POST",
      headers: { "Content-Type": "application/soap+xml; charset=utf-8" },
      body: envelope(body),
    });
    assert.equal(res.status, 200, await res.text());
  }

  before(async () => {
    server = await startServer("plain");
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.goto(server.url);
    await page.waitForSelector("body[data-ready='1']", { timeout: 15000 });
    await page.click("#tabs button[data-key=image]");
  });
  after(async () => {
    await browser.close();
    await server.stop();
  });

  test("shows on the page at its next poll", async () => {
    const shown = () => page.evaluate(() => ({
      brightness: document.querySelector(".param[data-key='34'] input").value,
      dayNight: document.querySelector(".param[data-key='144'] select").value,
    }));
    assert.notDeepEqual(await shown(), { brightness: "23", dayNight: "2" }, "the fixture starts elsewhere");
    await onvif(imaging("SetImagingSettings",
      '<ImagingSettings><Brightness xmlns="http://www.onvif.org/ver10/schema">23</Brightness>' +
      '<IrCutFilter xmlns="http://www.onvif.org/ver10/schema">OFF</IrCutFilter></ImagingSettings>'));
    // The page polls once a second.
    await page.waitForFunction(() => document.querySelector(".param[data-key='34'] input").value === "23" &&
      document.querySelector(".param[data-key='144'] select").value === "2", null, { timeout: 3000 });
    assert.deepEqual(await shown(), { brightness: "23", dayNight: "2" });

    await onvif(imaging("SetCurrentPreset", "<PresetToken>Scheme_2</PresetToken>"));
    await page.waitForFunction(() => document.querySelector("#scheme").value === "2", null, { timeout: 3000 });
    await onvif(imaging("SetCurrentPreset", "<PresetToken>Mode_DayNight</PresetToken>"));
    await page.locator("#st-mode", { hasText: /day/i }).waitFor({ timeout: 3000 });
  });

  test("leaves alone the control being edited", async () => {
    const slider = page.locator(".param[data-key='34'] input");
    await slider.focus();
    await onvif(imaging("SetImagingSettings",
      '<ImagingSettings><Brightness xmlns="http://www.onvif.org/ver10/schema">31</Brightness></ImagingSettings>'));
    await new Promise((r) => setTimeout(r, 2200));
    assert.notEqual(await slider.inputValue(), "31", "a focused slider is not moved under the user's hand");
    await page.locator("#scheme").focus();
    await page.waitForFunction(() => document.querySelector(".param[data-key='34'] input").value === "31", null,
      { timeout: 3000 });
  });
});
