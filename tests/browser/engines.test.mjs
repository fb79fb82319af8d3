// The browser tests must run on Debian 12's own Node.js (18), not only on a newer one: every locked package's
// engines field admits it. A pin that drops Node 18 fails here on any machine, before it fails on Debian.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const debianNode = [18, 19, 0]; // bookworm's nodejs 18.19/18.20
const here = path.dirname(fileURLToPath(import.meta.url));
const lock = JSON.parse(readFileSync(path.join(here, "package-lock.json"), "utf8"));

// True when every ">=X.Y.Z" / "^X" / "X.x" term of one alternative admits the version; other forms are refused
// so that a range this reader does not understand is looked at instead of passed.
function admits(range, version) {
  const cmp = (a, b) => { for (let i = 0; i < 3; i++) if ((a[i] || 0) !== (b[i] || 0)) return (a[i] || 0) - (b[i] || 0); return 0; };
  const parse = (v) => v.split(".").map((n) => (n === "x" || n === "*" ? undefined : Number(n)));
  return range.split("||").some((alternative) => alternative.trim().split(/\s+/).every((term) => {
    let m;
    if ((m = /^>=\s*v?([\d.]+)$/.exec(term))) return cmp(version, parse(m[1])) >= 0;
    if ((m = /^\^v?(\d+)(\.[\d.x*]+)?$/.exec(term))) return version[0] === Number(m[1]) && cmp(version, parse(m[1] + (m[2] || ""))) >= 0;
    if ((m = /^<\s*v?([\d.]+)$/.exec(term))) return cmp(version, parse(m[1])) < 0;
    throw new Error(`engines range '${range}' is not one this check reads`);
  }));
}

test("every locked package runs on Debian 12's Node.js 18", () => {
  const refusing = Object.entries(lock.packages || {})
    .filter(([, pkg]) => pkg.engines && pkg.engines.node && !admits(pkg.engines.node, debianNode))
    .map(([name, pkg]) => `${name || "(top)"} wants node ${pkg.engines.node}`);
  assert.deepEqual(refusing, []);
});
