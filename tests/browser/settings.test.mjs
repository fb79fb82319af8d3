// The settings page in headless Chromium against a real `sensorctl serve`: what it draws from each profile's
// adjusted style, and that its controls reach the simulated ISP and the flash.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startServer, launchBrowser, artifactPath, repoTop, savedValue as savedOnFlash } from "./support.mjs";

// Every profile shipped in devices/.
const profiles = readdirSync(path.join(repoTop, "devices"), { withFileTypes: true })
  .filter((d) => d.isDirectory()).map((d) => d.name).sort();

async function openPage(browser, server) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.waitForSelector("body[data-ready='1']", { timeout: 15000 });
  return { page, errors };
}

// Polls an API read until it satisfies the check (the page applies changes asynchronously).
async function eventually(read, check, what) {
  let last;
  for (let i = 0; i < 50; i++) {
    last = await read();
    if (check(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what}: last seen ${JSON.stringify(last)}`);
}

// Everything the page shows of a channel must be what the adjusted style and the controller say.
async function checkPageAgainstStyle(page, server, ch) {
  const style = (await server.api("GET", `/api/style?ch=${ch}&form=adjusted`)).body;
  const values = new Map((await server.api("GET", `/api/params?ch=${ch}`)).body.map((p) => [p.key, p.value]));
  const shown = await page.evaluate(() => ({
    tabs: [...document.querySelectorAll("#tabs button")].map((b) => b.dataset.label),
    rows: Object.fromEntries([...document.querySelectorAll(".param")].map((row) => {
      const input = row.querySelector("input, select");
      return [row.dataset.key, {
        type: row.dataset.type,
        label: row.dataset.label,
        tag: input.tagName.toLowerCase(),
        inputType: input.type,
        min: input.min, max: input.max,
        options: input.tagName === "SELECT" ? [...input.options].filter((o) => !o.disabled).map((o) => Number(o.value)) : null,
        value: input.type === "checkbox" ? (input.checked ? 1 : 0) : Number(input.value),
        group: row.closest("fieldset") ? row.closest("fieldset").dataset.label : "",
      }];
    })),
  }));
  assert.deepEqual(shown.tabs, style.tabs.map((t) => t.label), "tabs in the style's order");
  const expectedKinds = {
    slider: { tag: "input", inputType: "range" },
    combo: { tag: "select", inputType: "select-one" },
    spin: { tag: "input", inputType: "number" },
    switch: { tag: "input", inputType: "checkbox" },
  };
  let drawn = 0;
  for (const tab of style.tabs) {
    for (const group of tab.groups) {
      for (const p of group.params) {
        const row = shown.rows[String(p.id)];
        if (p.hidden || p.type === "hidden") {
          assert.equal(row, undefined, `hidden ${p.label} is not shown`);
          continue;
        }
        assert.ok(row, `${tab.label}/${p.label} (${p.id}) is shown`);
        drawn++;
        assert.equal(row.label, p.label);
        assert.equal(row.group, group.label, `${p.label} sits in its group`);
        assert.deepEqual({ tag: row.tag, inputType: row.inputType }, expectedKinds[p.type], `${p.label} drawn as ${p.type}`);
        if (p.type === "slider") assert.deepEqual([Number(row.min), Number(row.max)], [p.min, p.max], `${p.label} range`);
        if (p.type === "combo") assert.deepEqual(row.options, p.items.map((i) => i.index), `${p.label} items`);
        if (values.has(p.id)) assert.equal(row.value, values.get(p.id), `${p.label} shows the controller's value`);
      }
    }
  }
  assert.equal(Object.keys(shown.rows).length, drawn, "no control beyond the style's");
  // The preview reads this channel's own ISP: its brightness is the one the controller holds.
  const isp = (await server.api("GET", `/api/sim/preview?ch=${ch}`)).body;
  assert.equal(isp.brightness, values.get(34), "the preview reads the channel's ISP");
  await page.waitForFunction((b) => JSON.parse(document.querySelector("#preview").dataset.drawn || "{}").brightness === b, isp.brightness);
  if (isp.palette !== undefined) {
    // The caption names the palette by its item's label (key 8201), not by its number alone.
    const palette = style.tabs.flatMap((t) => t.groups).flatMap((g) => g.params).find((p) => p.id === 8201);
    const item = palette.items.find((i) => i.index === isp.palette);
    const caption = (await page.textContent("#preview-caption")).replace(/\s/g, "");
    assert.ok(caption.includes(`palette${item.label}(${isp.palette})`), `caption names ${item.label}: ${caption}`);
  }
  return style;
}

for (const profile of profiles) {
  describe(`${profile} profile`, () => {
    let server, browser;
    before(async () => {
      server = await startServer(profile);
      browser = await launchBrowser();
    });
    after(async () => {
      await browser.close();
      const end = await server.stop();
      assert.deepEqual(end, { code: 0, signal: null }, `serve stops cleanly on SIGTERM: ${server.stderr()}`);
    });

    test("the page shows the tabs and controls of every channel's adjusted style", async () => {
      const { page, errors } = await openPage(browser, server);
      const device = (await server.api("GET", "/api/device")).body;
      for (const { ch } of device.channels) {
        if (ch !== 1) {
          await page.selectOption("#channel", String(ch));
          await page.waitForFunction((c) => document.querySelector("#channel").value === String(c), ch);
          await page.waitForTimeout(300);
        }
        await checkPageAgainstStyle(page, server, ch);
        await page.click("#tabs button[data-key=image]");
        await page.screenshot({ path: artifactPath(`${profile}${ch === 1 ? "" : `-ch${ch}`}.png`), fullPage: true });
      }
      assert.equal(await page.isVisible("#channel-box"), device.channels.length > 1, "channel selector on two-sensor devices only");
      assert.deepEqual(errors, []);
      await page.close();
    });
  });
}

describe("changes made on the page", () => {
  let server, browser, page, root;
  const savedValue = (key) => savedOnFlash(root, key);
  const preview = () => server.api("GET", "/api/sim/preview").then((r) => r.body);
  const picture = () => page.evaluate(() => document.querySelector("#preview").toDataURL());

  before(async () => {
    root = mkdtempSync(path.join(tmpdir(), "sensorctl-page-"));
    server = await startServer("plain", ["--root", root]);
    browser = await launchBrowser();
    ({ page } = await openPage(browser, server));
  });
  after(async () => {
    await browser.close();
    await server.stop();
    rmSync(root, { recursive: true, force: true });
  });

  test("the header's controls are drawn once the controller's state is known", async () => {
    const slow = await browser.context.newPage();
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await slow.route("**/api/status*", async (route) => { await held; await route.continue(); });
    await slow.goto(server.url);
    await slow.waitForSelector("#tabs button");
    assert.equal(await slow.isVisible("#switching"), false, "no switch drawn before the state is known");
    release();
    await slow.waitForSelector("body[data-ready='1']");
    assert.equal(await slow.isChecked("#switching"), true, "automatic switching is on, and shown so");
    await slow.close();
  });

  test("moving a slider lands the value in the ISP and changes the preview", async () => {
    await page.click("#tabs button[data-key=image]");
    const before = await picture();
    await page.locator(".param[data-key='34'] input").fill("80");
    await eventually(preview, (isp) => isp.brightness === 80, "ISP brightness");
    await page.waitForFunction(() => JSON.parse(document.querySelector("#preview").dataset.drawn).brightness === 80);
    assert.notEqual(await picture(), before, "the preview is drawn anew");
    assert.equal((await server.api("GET", "/api/params")).body.find((p) => p.key === 34).value, 80);
  });

  test("choosing combo items lands them in the ISP and turns the preview", async () => {
    const cases = [
      { tab: "image", key: 2384, value: 1, field: "mirror" },
      { tab: "image", key: 2385, value: 1, field: "corridor" },
      { tab: "daynight", key: 144, value: 2, field: "day_night_mode" },
    ];
    for (const c of cases) {
      await page.click(`#tabs button[data-key=${c.tab}]`);
      const before = await picture();
      await page.selectOption(`.param[data-key='${c.key}'] select`, String(c.value));
      await eventually(preview, (isp) => isp[c.field] === c.value, `ISP ${c.field}`);
      await page.waitForFunction((f) => JSON.parse(document.querySelector("#preview").dataset.drawn)[f.field] === f.value, c);
      assert.notEqual(await picture(), before, `the preview shows ${c.field} ${c.value}`);
    }
    const size = await page.evaluate(() => [document.querySelector("#preview").width, document.querySelector("#preview").height]);
    assert.deepEqual(size, [270, 480], "the corridor mode turns the picture upright");
    assert.equal((await preview()).monochrome, true, "black-and-white mode draws the picture without colour");
  });

  test("items the ISP's dynamic list removed are not offered", async () => {
    const merged = (await server.api("GET", "/api/style?form=merged")).body;
    const mergedItems = merged.tabs.flatMap((t) => t.groups).flatMap((g) => g.params)
      .find((p) => p.id === 2497).items.map((i) => i.index);
    assert.ok(mergedItems.includes(50), "the merged style lists 50 frames a second");
    const offered = await page.locator(".param[data-key='2497'] option").evaluateAll((os) => os.map((o) => Number(o.value)));
    assert.deepEqual(offered, [25, 30]);
  });

  test("a refused value shows its error beside the control and changes nothing", async () => {
    const cases = [
      { why: "outside the style's range", tab: "scheme", key: 8001, value: "30", words: /not allowed.*0\.\.24/, held: 8 },
      { why: "the ISP refuses it", tab: "image", key: 2337, value: "70", held: 50, failCmd: 2337,
        words: /not applied: the ISP answered -1 to set of command 2337 \(KEY_SATURATION\)/ },
    ];
    for (const c of cases) {
      if (c.failCmd) assert.equal((await server.api("POST", "/api/sim/fail", { cmd: c.failCmd })).status, 200);
      await page.click(`#tabs button[data-key=${c.tab}]`);
      const input = page.locator(`.param[data-key='${c.key}'] input`);
      const width = (await input.boundingBox()).width;
      await input.fill(c.value);
      if ((await input.getAttribute("type")) === "number") await input.press("Enter");
      const result = page.locator(`.param[data-key='${c.key}'] .result.bad`);
      await result.waitFor();
      assert.match(await result.textContent(), c.words, c.why);
      assert.equal((await input.boundingBox()).width, width, `${c.why}: the message leaves the control its width`);
      assert.equal((await server.api("GET", "/api/params")).body.find((p) => p.key === c.key).value, c.held, c.why);
      assert.equal(Number(await input.inputValue()), c.held, `${c.why}: the control shows the controller's value again`);
      if (c.failCmd) await server.api("POST", "/api/sim/fail", { cmd: c.failCmd, clear: true });
    }
  });

  test("Save writes the scheme file, and a window Save refuses is explained", async () => {
    await page.click("#tabs button[data-key=image]");
    await page.locator(".param[data-key='2353'] input").fill("64");
    await eventually(preview, (isp) => isp.contrast === 64, "ISP contrast");
    await page.click("#save");
    await page.locator("#message", { hasText: "saved" }).waitFor();
    assert.equal(savedValue(2353), 64, "the file holds the new contrast");
    assert.equal(savedValue(34), 80, "and the brightness set before");

    // 20:00 to 08:00 is a window flush refuses with 507.
    assert.equal((await server.api("PUT", "/api/params/8001", { value: 20 })).status, 200);
    assert.equal((await server.api("PUT", "/api/params/8003", { value: 8 })).status, 200);
    await page.click("#save");
    const message = await page.locator("#message.bad").textContent();
    assert.match(message, /507/);
    assert.match(message, /start time is not before its end time/);
    assert.equal(savedValue(8001), 8, "the refused window is not written");
  });

  test("Factory reset asks first and brings the factory values back", async () => {
    await page.click("#reset");
    await page.click("#confirm-reset button[value=cancel]");
    assert.equal((await server.api("GET", "/api/params")).body.find((p) => p.key === 34).value, 80, "cancel keeps the values");
    await page.click("#reset");
    await page.click("#confirm-reset-ok");
    await eventually(preview, (isp) => isp.brightness === 50, "ISP brightness after the reset");
    await page.waitForFunction(() => document.querySelector(".param[data-key='34'] input").value === "50");
  });

  test("the status bar follows the simulated clock and the sensor's light", async () => {
    await page.fill("#sim-clock", "21:30");
    await page.selectOption("#sim-speed", "0");
    await page.click("#sim-time button[type=submit]");
    await page.locator("#st-clock", { hasText: "21:30:00 (stopped)" }).waitFor();
    // A text field shows the clock as the status bar does; a time field would draw the locale's 12-hour form.
    assert.deepEqual(await page.evaluate(() => [document.querySelector("#sim-clock").type, document.querySelector("#sim-clock").value]),
      ["text", "21:30"]);
    await page.fill("#sim-clock", "9:30 PM");
    await page.click("#sim-time button[type=submit]");
    await page.locator("#sim-note.bad", { hasText: "24-hour" }).waitFor();
    // What was typed stays until it is set, though a poll of the status comes between the typing and the click.
    await page.fill("#sim-clock", "07:15");
    await page.locator("#sim-clock").blur();
    await page.waitForResponse((r) => r.url().includes("/api/status"));
    assert.equal(await page.inputValue("#sim-clock"), "07:15");
    await page.click("#sim-time button[type=submit]");
    await page.locator("#st-clock", { hasText: "07:15:00 (stopped)" }).waitFor();
    // The Fail field holds no number until one is typed: its hint is no value.
    assert.equal(await page.inputValue("#sim-fail-cmd"), "");
    assert.doesNotMatch(await page.getAttribute("#sim-fail-cmd", "placeholder"), /^\d+$/);
    await page.click("label:has(> input[name=sim-dn][value=night])");
    await page.locator("#st-dn", { hasText: "night" }).waitFor();
  });
});

describe("the infrared power budget of a limited-infrared module", () => {
  let server, browser, page, device;

  before(async () => {
    // The plain profile's module 5 (isInfrared=17), which the shipped moduleConfig.xml lists.
    device = mkdtempSync(path.join(tmpdir(), "sensorctl-limited-ir-"));
    cpSync(path.join(repoTop, "devices/plain"), device, { recursive: true });
    const machine = path.join(device, "mnt/mtd/code/factory_setting/machineinfo.ini");
    writeFileSync(machine, readFileSync(machine, "utf8").replace("IPC-A1", "IPC-A3"));
    server = await startServer(device);
    browser = await launchBrowser();
    ({ page } = await openPage(browser, server));
  });
  after(async () => {
    await browser.close();
    await server.stop();
    rmSync(device, { recursive: true, force: true });
  });

  test("the rule is shown beside both strengths and a set past it is refused naming the partner", async () => {
    await page.click("#tabs button[data-key=light]");
    const rule = (key) => page.textContent(`.param[data-key='${key}'] .rule`);
    assert.match(await rule(163), /KEY_IR_MANUAL_STRG_NEAR \+ KEY_IR_MANUAL_STRG_FAR stay within the infrared power budget of 100 \(KEY_IR_MANUAL_STRG_FAR is 40, so at most 60 here\)/);
    assert.match(await rule(167), /\(KEY_IR_MANUAL_STRG_NEAR is 40, so at most 60 here\)/);
    const near = page.locator(".param[data-key='163'] input");
    await near.fill("100");
    const refused = page.locator(".param[data-key='163'] .result.bad");
    await refused.waitFor();
    assert.match(await refused.textContent(), /not applied: refused: .*\(KEY_IR_MANUAL_STRG_FAR is 40, so at most 60 here\)/);
    assert.equal(Number(await near.inputValue()), 40, "the slider shows the controller's value again");
    await near.fill("60");
    await page.waitForFunction(() => /NEAR is 60, so at most 40/.test(document.querySelector(".param[data-key='167'] .rule").textContent));
  });
});

describe("the Day view", () => {
  let server, browser, page, root;
  const schemeFile = () => path.join(root, "mnt/mtd/code/config_file/sensor1_0.cfg");
  const delay = () => server.api("GET", "/api/params?ch=1").then((r) => r.body.find((p) => p.key === 147).value);

  before(async () => {
    root = mkdtempSync(path.join(tmpdir(), "sensorctl-day-"));
    server = await startServer("plain", ["--root", root]);
    browser = await launchBrowser();
    ({ page } = await openPage(browser, server));
  });
  after(async () => {
    await browser.close();
    await server.stop();
    rmSync(root, { recursive: true, force: true });
  });

  test("the side panel's text fields show their whole hint, and a key the Try field names ambiguously is explained", async () => {
    // A hint cut at the field's edge reads as another value ("147=6").
    const cut = await page.evaluate(() => ["#sim-clock", "#day-try"].flatMap((id) => {
      const field = document.querySelector(id), css = getComputedStyle(field);
      const ctx = document.createElement("canvas").getContext("2d");
      ctx.font = `${css.fontWeight} ${css.fontSize} ${css.fontFamily}`;
      const room = field.clientWidth - parseFloat(css.paddingLeft) - parseFloat(css.paddingRight);
      const needed = ctx.measureText(field.placeholder).width;
      return needed > room ? [`${id}: '${field.placeholder}' needs ${Math.ceil(needed)} px, has ${room}`] : [];
    }));
    assert.deepEqual(cut, []);
    await page.fill("#day-try", "NearLevel=60");
    await page.click("#day-run");
    await page.locator("#day-note.bad", { hasText: "'NearLevel' names 2 keys" }).waitFor();
    assert.doesNotMatch(await page.textContent("#day-note"), /internal error/);
  });

  test("a run draws the day on a copy, with the camera's unsaved values; the live camera changes only through the link", async () => {
    const delayBefore = await delay();
    // A threshold changed and not saved: the camera as it is now, which the run takes.
    assert.equal((await server.api("PUT", "/api/params/145", { value: 25 })).status, 200);
    const fileBefore = readFileSync(schemeFile());
    assert.notEqual(delayBefore, 60);
    await page.selectOption("#day-curve", "storm");
    await page.fill("#day-try", "147=60");
    await page.click("#day-run");
    await page.waitForFunction(() => {
      const img = document.querySelector("#day-picture");
      return !img.hidden && img.complete && img.naturalWidth > 0;
    }, null, { timeout: 120000 });
    const run = (await server.api("GET", "/api/day")).body;
    assert.equal(run.state, "done");
    assert.deepEqual(run.asked.try, { 147: 60 });
    assert.equal(run.result.keys.delay, 60, "the run lived with the tried delay");
    assert.equal(run.result.keys.day_to_night, 25, "and the unsaved threshold");
    await page.locator("#day-note", { hasText: "unsaved 145=25 included), trying 147=60." }).waitFor();
    const switches = run.result.summary.day_night_switches_per_day[0];
    assert.ok(switches > 0);
    await page.locator("#day-summary", { hasText: `${switches} day/night switches` }).waitFor();
    // The picture shown is the run's: its day/night band has one stretch per stay.
    const svg = await page.evaluate(async () => (await fetch(document.querySelector("#day-picture").src)).text());
    assert.equal((svg.match(/class="band-dn"/g) || []).length, switches + 1);
    await page.screenshot({ path: artifactPath("day-view.png") });

    assert.equal(await delay(), delayBefore, "the run left the live camera's delay alone");
    assert.deepEqual(readFileSync(schemeFile()), fileBefore, "and its scheme file");
    await page.click("#day-apply");
    await eventually(delay, (v) => v === 60, "the link sets the tried delay on the camera");
  });
});

describe("a server that stops under the page", () => {
  test("the page says so above the status bar and beside a change, not in the browser's words", async () => {
    const server = await startServer("plain");
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openPage(browser, server);
      await page.click("#tabs button[data-key=image]");
      assert.deepEqual(await server.stop(), { code: 0, signal: null });
      await page.locator("#message.bad", { hasText: "sensorctl serve does not answer" }).waitFor();
      assert.match(await page.getAttribute("#status", "class"), /\bstale\b/, "the status bar is no longer followed");
      await page.locator(".param[data-key='34'] input").fill("70");
      const refused = page.locator(".param[data-key='34'] .result.bad");
      await refused.waitFor();
      assert.equal(await refused.textContent(), "sensorctl serve does not answer: it has stopped, or this machine cannot reach it");
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
});
