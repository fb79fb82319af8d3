// What every browser test needs: a sensorctl serve of one profile on a free loopback port, and Debian's
// Chromium driven by playwright-core in a fresh profile directory.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import readline from "node:readline";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoTop = path.resolve(here, "../..");
export const sensorctl = process.env.SENSORCTL || path.join(repoTop, "build/sensorctl");
// Screenshots are test artifacts of the build, not of the source tree.
export const artifactDir = process.env.SENSOR_ARTIFACTS || path.join(repoTop, "build/browser-artifacts");

function chromiumOnPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch (e) { /* try the next name */ }
  }
  throw new Error("chromium is not on PATH (Debian package chromium)");
}

// Starts `sensorctl serve` on a fresh temporary root and waits for the URL on its first line of output.
export async function startServer(profile, extraArgs = []) {
  const child = spawn(sensorctl, ["serve", "--device", profile, "--port", "0", ...extraArgs], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const lines = readline.createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no URL from sensorctl serve within 20 s: ${stderr}`)), 20000);
    child.on("exit", (code) => reject(new Error(`sensorctl serve exited with ${code}: ${stderr}`)));
    lines.once("line", (line) => { clearTimeout(timer); resolve(line.trim()); });
  });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    url,
    async api(method, route, body) {
      const res = await fetch(new URL(route, url), {
        method,
        headers: method === "GET" ? {} : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return { status: res.status, body: await res.json() };
    },
    // Stops the server as a user would (SIGTERM) and gives its exit status.
    async stop() {
      child.kill("SIGTERM");
      return exited;
    },
    stderr: () => stderr,
  };
}

// A value of a scheme file on the flash root, by key; undefined when the key is not in it.
export function savedValue(root, key, ch = 1, scheme = 0) {
  const bytes = readFileSync(path.join(root, `mnt/mtd/code/config_file/sensor${ch}_${scheme}.cfg`));
  for (let i = 0; i + 8 <= bytes.length; i += 8) if (bytes.readUInt32LE(i) === key) return bytes.readUInt32LE(i + 4);
  return undefined;
}

// extraArgs: further Chromium switches, e.g. --host-resolver-rules.
export async function launchBrowser(extraArgs = []) {
  const userDataDir = mkdtempSync(path.join(tmpdir(), "sensorctl-chromium-"));
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    ...extraArgs,
  ];
  // Chromium's sandbox refuses to run as root; everyone else keeps it.
  const root = process.getuid && process.getuid() === 0;
  if (root) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumOnPath(),
    headless: true, // --headless
    chromiumSandbox: !root,
    args,
    viewport: { width: 1360, height: 900 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

export function artifactPath(name) {
  mkdirSync(artifactDir, { recursive: true });
  return path.join(artifactDir, name);
}
