// The image-settings page: draws the adjusted style of the chosen channel, applies every change at once
// through the JSON API and follows the controller's status live.
"use strict";

const $ = (sel) => document.querySelector(sel);

const state = {
  device: null,
  channel: 1,
  schemes: 0,        // user schemes; the factory row has this index
  params: new Map(), // key -> list entry of /api/params
  controls: new Map(), // key -> { row, set(value) }
  scheme: null,
};

class ApiError extends Error {
  constructor(status, body) {
    super((body && body.error) || `HTTP ${status}`);
    this.status = status;
    this.body = body;
  }
}

const kNoAnswer = "sensorctl serve does not answer: it has stopped, or this machine cannot reach it";

async function api(method, path, body) {
  const sep = path.includes("?") ? "&" : "?";
  const url = path.startsWith("/api/sim/time") || path === "/api/device" ? path : `${path}${sep}ch=${state.channel}`;
  const init = { method, headers: {} };
  // The server takes a change only with the JSON type, which another site's page cannot send unasked.
  if (method !== "GET") init.headers["Content-Type"] = "application/json";
  if (body !== undefined) init.body = JSON.stringify(body);
  let res;
  try {
    res = await fetch(url, init);
  } catch (e) {
    // The browser's own words ("Failed to fetch") do not say that the camera's server is gone.
    throw new Error(kNoAnswer);
  }
  let data = null;
  try { data = await res.json(); } catch (e) { data = null; }
  if (!res.ok) throw new ApiError(res.status, data);
  return data;
}

// Style labels are written as joined words ("StartHour"); the page shows them as words.
function words(label) {
  return String(label || "")
    .replace(/([a-z])([A-Z0-9])/g, "$1 $2")
    .replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2")
    .replace(/^./, (c) => c.toUpperCase());
}

let messageTimer = 0;
function say(text, kind) {
  const box = $("#message");
  box.textContent = text;
  box.className = "message" + (kind ? " " + kind : "");
  box.hidden = false;
  clearTimeout(messageTimer);
  if (kind !== "bad") messageTimer = setTimeout(() => { box.hidden = true; }, 4000);
}

// ---- controls -------------------------------------------------------------------------------------------

function showResult(row, ok, text) {
  const out = row.querySelector(".result");
  out.textContent = text;
  out.className = "result " + (ok ? "ok" : "bad");
  row.classList.toggle("refused", !ok);
  if (ok) setTimeout(() => { if (out.textContent === text) out.textContent = ""; }, 1500);
}

async function applyValue(key, value) {
  const entry = state.controls.get(key);
  try {
    const res = await api("PUT", `/api/params/${key}`, { value });
    entry.set(res.value);
    showResult(entry.row, true, "✓");
    // A rule names the partner's value: both keys' rules change with it.
    if (state.params.get(key) && state.params.get(key).rule) await loadValues();
    refreshPreview();
  } catch (e) {
    showResult(entry.row, false, e.message);
    // Show what the controller holds again, not the refused value.
    const now = state.params.get(key);
    if (now) entry.set(now.value);
  }
}

function makeSlider(p, id) {
  const input = Object.assign(document.createElement("input"), { type: "range", id, step: 1 });
  input.min = p.min; input.max = p.max;
  const shown = document.createElement("output");
  input.addEventListener("input", () => { shown.textContent = input.value; });
  input.addEventListener("change", () => applyValue(p.id, Number(input.value)));
  return { nodes: [input, shown], set(v) { input.value = v; shown.textContent = v; } };
}

function makeCombo(p, id) {
  const select = Object.assign(document.createElement("select"), { id });
  for (const item of p.items || []) {
    const opt = new Option(words(item.label), item.index);
    opt.dataset.label = item.label;
    select.add(opt);
  }
  select.addEventListener("change", () => applyValue(p.id, Number(select.value)));
  return {
    nodes: [select],
    set(v) {
      // A value the list no longer offers is shown as what it is rather than as another item.
      if (![...select.options].some((o) => Number(o.value) === v)) {
        const opt = new Option(`${v} (not offered)`, v);
        opt.disabled = true;
        opt.className = "stray";
        select.add(opt);
      }
      select.value = String(v);
    },
  };
}

function makeSpin(p, id) {
  const input = Object.assign(document.createElement("input"), { type: "number", id, step: 1 });
  if (p.min !== undefined && p.min !== null) input.min = p.min;
  if (p.max !== undefined && p.max !== null) input.max = p.max;
  input.addEventListener("change", () => {
    if (input.value.trim() === "") return;
    applyValue(p.id, Number(input.value));
  });
  return { nodes: [input], set(v) { input.value = v; } };
}

function makeSwitch(p, id) {
  const wrap = document.createElement("span");
  wrap.className = "switch";
  const input = Object.assign(document.createElement("input"), { type: "checkbox", id });
  input.setAttribute("role", "switch");
  wrap.append(input, document.createElement("span"));
  input.addEventListener("change", () => applyValue(p.id, input.checked ? 1 : 0));
  return { nodes: [wrap], set(v) { input.checked = v !== 0; } };
}

const makers = { slider: makeSlider, combo: makeCombo, spin: makeSpin, switch: makeSwitch };

function paramRow(p) {
  const row = document.createElement("div");
  row.className = "param";
  row.dataset.key = p.id;
  row.dataset.type = p.type;
  row.dataset.label = p.label;
  const id = `p-${p.id}`;
  const label = Object.assign(document.createElement("label"), { htmlFor: id, textContent: words(p.label) });
  label.title = `key ${p.id}`;
  const control = (makers[p.type] || makeSpin)(p, id);
  const box = document.createElement("div");
  box.className = "control";
  box.append(...control.nodes);
  const result = document.createElement("span");
  result.className = "result";
  // A rule beyond the style's range (the infrared power budget), filled in with the values.
  const rule = document.createElement("span");
  rule.className = "rule";
  rule.hidden = true;
  row.append(label, box, result, rule);
  state.controls.set(p.id, { row, set: control.set });
  return row;
}

function fillGroups(panel, groups) {
  for (const group of groups) {
    const shown = group.params.filter((p) => !p.hidden && p.type !== "hidden");
    if (shown.length === 0) continue;
    let parent = panel;
    if (group.label) {
      parent = document.createElement("fieldset");
      parent.dataset.label = group.label;
      parent.append(Object.assign(document.createElement("legend"), { textContent: words(group.label) }));
      panel.append(parent);
    }
    for (const p of shown) parent.append(paramRow(p));
  }
}

function selectTab(index) {
  document.querySelectorAll("#tabs button").forEach((b, i) => b.setAttribute("aria-selected", String(i === index)));
  document.querySelectorAll("#panels .panel").forEach((p, i) => { p.hidden = i !== index; });
}

function drawStyle(tabs) {
  const nav = $("#tabs");
  const panels = $("#panels");
  nav.replaceChildren();
  panels.replaceChildren();
  state.controls.clear();
  tabs.forEach((tab, i) => {
    const button = Object.assign(document.createElement("button"), { textContent: words(tab.label) });
    button.setAttribute("role", "tab");
    button.dataset.key = tab.key;
    button.dataset.label = tab.label;
    button.addEventListener("click", () => selectTab(i));
    nav.append(button);
    const panel = document.createElement("div");
    panel.className = "panel";
    panel.setAttribute("role", "tabpanel");
    panel.dataset.key = tab.key;
    fillGroups(panel, tab.groups);
    panels.append(panel);
  });
  selectTab(0);
}

async function loadValues() {
  const list = await api("GET", "/api/params");
  state.params = new Map(list.map((p) => [p.key, p]));
  for (const [key, entry] of state.controls) {
    const p = state.params.get(key);
    // The control the user is on keeps what the user holds; it catches up once the user leaves it.
    if (p && !entry.row.contains(document.activeElement)) entry.set(p.value);
    const rule = entry.row.querySelector(".rule");
    rule.textContent = (p && p.rule) || "";
    rule.hidden = !(p && p.rule);
  }
}

async function loadChannel() {
  const style = await api("GET", "/api/style?form=adjusted");
  drawStyle(style.tabs);
  await loadValues();
  await refreshStatus();
  await refreshPreview();
}

// ---- scheme, mode, buttons ------------------------------------------------------------------------------

function fillSchemes(count) {
  const select = $("#scheme");
  select.replaceChildren();
  for (let i = 0; i < count; i++) select.add(new Option(`Scheme ${i}`, i));
  select.add(new Option("Factory", count));
}

$("#scheme").addEventListener("change", async (ev) => {
  try {
    await api("POST", "/api/scheme", { scheme: Number(ev.target.value) });
    await loadValues();
    await refreshStatus();
    await refreshPreview();
  } catch (e) { say(e.message, "bad"); }
});

$("#switching").addEventListener("change", async (ev) => {
  try {
    await api("POST", "/api/switching", { auto: ev.target.checked });
    await refreshStatus();
  } catch (e) { say(e.message, "bad"); }
});

$("#save").addEventListener("click", async () => {
  try {
    const res = await api("POST", "/api/flush");
    say(res.message, res.saved ? "good" : "");
  } catch (e) { say(e.message, "bad"); }
});

$("#revert").addEventListener("click", async () => {
  try {
    const res = await api("POST", "/api/revert");
    say(res.message, res.ok ? "good" : "bad");
    await loadValues();
    await refreshPreview();
  } catch (e) { say(e.message, "bad"); }
});

$("#reset").addEventListener("click", () => $("#confirm-reset").showModal());
$("#confirm-reset").addEventListener("close", async () => {
  if ($("#confirm-reset").returnValue !== "reset") return;
  try {
    const res = await api("POST", "/api/reset");
    say(res.message, "good");
    await loadChannel();
  } catch (e) { say(e.message, "bad"); }
});

$("#channel").addEventListener("change", async (ev) => {
  useChannel(Number(ev.target.value));
  try { await loadChannel(); } catch (e) { say(e.message, "bad"); }
});

function useChannel(ch) {
  state.channel = ch;
  state.scheme = null;
  state.schemes = state.device.channels.find((c) => c.ch === ch).schemes;
  fillSchemes(state.schemes);
}

// ---- simulated camera -----------------------------------------------------------------------------------

function simNote(text, bad) {
  const note = $("#sim-note");
  note.textContent = text;
  note.className = "note" + (bad ? " bad" : "");
}

// A clock field the user has typed in keeps what was typed until it is set: a poll between the typing and the
// click on Set (focus has left the field by then) would put the running clock back into it.
const simEdited = new Set();
for (const id of ["#sim-clock", "#sim-speed"]) {
  $(id).addEventListener("input", () => simEdited.add(id));
  $(id).addEventListener("change", () => simEdited.add(id));
}

$("#sim-time").addEventListener("submit", async (ev) => {
  ev.preventDefault();
  const clock = $("#sim-clock").value.trim();
  if (!/^([01][0-9]|2[0-3]):[0-5][0-9]$/.test(clock)) {
    simNote(`"${clock}" is no 24-hour time HH:MM.`, true);
    return;
  }
  const [hour, minute] = clock.split(":").map(Number);
  try {
    await api("POST", "/api/sim/time", { hour, minute, speed: Number($("#sim-speed").value) });
    simEdited.clear();
    simNote(`Clock set to ${$("#sim-clock").value}.`);
    await refreshStatus();
  } catch (e) { simNote(e.message, true); }
});

document.querySelectorAll("input[name=sim-dn]").forEach((radio) =>
  radio.addEventListener("change", async () => {
    try {
      await api("POST", "/api/sim/daynight", { night: radio.value === "night" });
      simNote(`The sensor now sees ${radio.value === "night" ? "night" : "day"}.`);
      await refreshPreview();
      await refreshStatus();
    } catch (e) { simNote(e.message, true); }
  }));

$("#sim-fail").addEventListener("submit", async (ev) => {
  ev.preventDefault();
  const cmd = Number($("#sim-fail-cmd").value);
  try {
    await api("POST", "/api/sim/fail", { cmd, result: Number($("#sim-fail-result").value) });
    simNote(`ISP command ${cmd} now fails.`);
  } catch (e) { simNote(e.message, true); }
});

$("#sim-fail-clear").addEventListener("click", async () => {
  const cmd = Number($("#sim-fail-cmd").value);
  try {
    await api("POST", "/api/sim/fail", { cmd, clear: true });
    simNote(`ISP command ${cmd} answers normally again.`);
  } catch (e) { simNote(e.message, true); }
});

// ---- the Day view -------------------------------------------------------------------------------------

// "147=60 145=25" into {"147": 60, "145": 25}; keys as the API takes them (number, constant or label).
function parseTried(text) {
  const tried = {};
  for (const part of text.trim().split(/\s+/).filter(Boolean)) {
    const m = /^([^=\s]+)=(-?\d+)$/.exec(part);
    if (!m) throw new Error(`"${part}" is not KEY=NUMBER`);
    tried[m[1]] = Number(m[2]);
  }
  return tried;
}

function dayNote(text, bad) {
  const note = $("#day-note");
  note.textContent = text;
  note.className = "note" + (bad ? " bad" : "");
}

let dayTried = {};
// The server bounds a run to 120 s; the page stops asking a little later.
const kDayPolls = 650;

$("#day-form").addEventListener("submit", async (ev) => {
  ev.preventDefault();
  let tried;
  try { tried = parseTried($("#day-try").value); } catch (e) { dayNote(e.message, true); return; }
  $("#day-apply").hidden = true;
  $("#day-run").disabled = true;
  try {
    await api("POST", "/api/day", { curve: $("#day-curve").value, try: tried });
    dayNote("The camera is living the day…");
    let run = null;
    for (let i = 0; i < kDayPolls; i++) {
      await new Promise((r) => setTimeout(r, 200));
      run = await api("GET", "/api/day");
      if (run.state !== "running") break;
    }
    if (!run || run.state !== "done") throw new Error((run && run.error) || "the day run did not finish");
    const picture = $("#day-picture");
    picture.src = `/api/day/picture.svg?run=${run.run}`;
    $("#day-picture-link").href = picture.src;
    picture.hidden = false;
    const s = run.result.summary;
    const stay = s.shortest_stay ? `; shortest stay ${s.shortest_stay.seconds} s (${s.shortest_stay.state} from ${s.shortest_stay.from})` : "";
    $("#day-summary").textContent = `${s.day_night_switches_per_day[0]} day/night switches, ` +
      `${s.scheme_switches_per_day[0]} scheme switches${stay}.` + (s.warning ? ` Warning: ${s.warning}.` : "");
    dayTried = run.asked.try;
    $("#day-apply").hidden = Object.keys(dayTried).length === 0;
    const unsaved = Object.entries(run.asked.unsaved.values).map(([k, v]) => `${k}=${v}`);
    const base = unsaved.length ? `the current settings (scheme ${run.asked.unsaved.scheme}'s unsaved ${unsaved.join(" ")} included)` : "the saved settings";
    dayNote(`A day under the ${run.asked.curve} curve, on ${base}` +
      (Object.keys(dayTried).length ? `, trying ${Object.entries(dayTried).map(([k, v]) => `${k}=${v}`).join(" ")}.` : "."));
  } catch (e) { dayNote(e.message, true); }
  $("#day-run").disabled = false;
});

$("#day-apply").addEventListener("click", async (ev) => {
  ev.preventDefault();
  try {
    for (const [key, value] of Object.entries(dayTried)) await api("PUT", `/api/params/${key}`, { value });
    await loadValues();
    dayNote("The tried values are set in the camera's current scheme; Save writes them to flash.");
  } catch (e) { dayNote(e.message, true); }
});

// ---- live status and preview ----------------------------------------------------------------------------

const pad = (n) => String(n).padStart(2, "0");

function schemeName(n) {
  return n === state.schemes ? "factory" : String(n);
}

async function refreshStatus() {
  const st = await api("GET", "/api/status");
  $("#st-scheme").textContent = schemeName(st.scheme);
  $("#st-mode").textContent = `${st.mode}, ${st.auto_switch ? "automatic switching" : "no automatic switching"}`;
  $("#st-mode").title = st.reason;
  $("#st-dn").textContent = st.day_night;
  const c = st.sim_clock;
  $("#st-clock").textContent = `${pad(c.hour)}:${pad(c.minute)}:${pad(c.second)}` +
    (c.speed === 1 ? "" : c.speed === 0 ? " (stopped)" : ` (${c.speed}×)`);
  const untouched = (id) => document.activeElement !== $(id) && !simEdited.has(id);
  if (untouched("#sim-clock")) $("#sim-clock").value = `${pad(c.hour)}:${pad(c.minute)}`;
  if (untouched("#sim-speed")) $("#sim-speed").value = String(c.speed);
  const sw = st.last_switch;
  $("#st-switch").textContent = sw
    ? `${schemeName(sw.from)} → ${schemeName(sw.to)} at ${pad(sw.clock.hour)}:${pad(sw.clock.minute)} (${sw.reason})`
    : "none yet";
  $("#switching").checked = st.auto_switch;
  $("#header-controls").hidden = false;
  if (document.activeElement !== $("#scheme")) $("#scheme").value = String(st.scheme);
  if (state.scheme !== null && st.scheme !== state.scheme) await loadValues();
  state.scheme = st.scheme;
}

let preview = null;
async function refreshPreview() {
  const isp = await api("GET", "/api/sim/preview");
  await preview.draw(isp);
  $("#preview-caption").textContent =
    `From the simulated ISP: brightness ${isp.brightness}, contrast ${isp.contrast}` +
    (isp.saturation === undefined ? "" : `, saturation ${isp.saturation}`) +
    `, sharpness ${isp.sharpness}, mirror ${isp.mirror}` +
    (isp.corridor === undefined ? "" : `, corridor ${isp.corridor}`) +
    (isp.palette === undefined ? `, ${isp.monochrome ? "monochrome" : "colour"}`
      : `, palette ${isp.palette_label ? `${words(isp.palette_label)} (${isp.palette})` : isp.palette}`) + ".";
}

let ticking = false;
let unanswered = false;  // the last poll failed: said once, until one succeeds again
async function tick() {
  if (ticking || document.hidden) return;
  ticking = true;
  try {
    await refreshStatus();
    // Values also change from elsewhere (an ONVIF client, the controller's own rules): shown at the next poll.
    await loadValues();
    await refreshPreview();
    if (unanswered) say("sensorctl serve answers again.");
    unanswered = false;
  } catch (e) {
    // The next tick tries again; until then the status bar is marked as no longer followed.
    if (!unanswered) say(e.message, "bad");
    unanswered = true;
  }
  $("#status").classList.toggle("stale", unanswered);
  ticking = false;
}

async function start() {
  preview = Preview.create($("#preview"), "testcard.svg");
  state.device = await api("GET", "/api/device");
  const d = state.device;
  $("#device").textContent = `${d.profile} · device type ${d.device_type} · ${d.hardware_model}`;
  const chans = $("#channel");
  for (const c of d.channels) chans.add(new Option(`${c.ch} · ${c.thermal ? "thermal" : "visible"}`, c.ch));
  $("#channel-box").hidden = d.channels.length < 2;
  useChannel(d.channels[0].ch);
  await loadChannel();
  document.body.dataset.ready = "1";
  setInterval(tick, 1000);
}

start().catch((e) => say(`The page could not start: ${e.message}`, "bad"));
