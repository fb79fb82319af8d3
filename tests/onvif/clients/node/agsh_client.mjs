// The npm onvif client against `sensorctl serve` on every shipped profile's channels: settings, options, the
// IR-cut filter, exposure, white balance, focus move/stop/status and the current preset, each change checked in
// the controller through the page's API.
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readdirSync, existsSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import onvif from 'onvif';

const top = join(dirname(fileURLToPath(import.meta.url)), '../../../..');
const sensorctl = process.env.SENSORCTL || join(top, 'build/sensorctl');
const user = 'operator', password = 'f0cus-and-iris';
let passed = 0;
const failed = [];

function equal(expected, actual, what) {
    if (JSON.stringify(expected) === JSON.stringify(actual)) { passed++; return; }
    failed.push(what);
    console.error(`agsh: FAIL ${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function serve(profile, root, users) {
    const child = spawn(sensorctl, ['serve', '--device', profile, '--root', root, '--port', '0', '--users', users],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
    const url = (await lines.next()).value;
    await lines.next();  // the ONVIF line
    const m = /^http:\/\/([^:/]+):(\d+)\//.exec(url);
    if (!m) throw new Error(`serve did not start: ${url}`);
    const base = url.replace(/\/$/, '');
    const api = async (path) => (await fetch(base + path)).json();
    return {
        host: m[1], port: Number(m[2]), api,
        values: async (ch) => Object.fromEntries((await api(`/api/params?ch=${ch}&all`)).map((p) => [p.key, p.value])),
        stop: () => new Promise((resolve) => { child.on('exit', resolve); child.kill('SIGTERM'); }),
    };
}

async function connect(server) {
    return new Promise((resolve, reject) => {
        const cam = new onvif.Cam({ hostname: server.host, port: server.port, username: user, password,
                                    path: '/onvif/device_service', timeout: 10000 },
                                  (err) => (err ? reject(err) : resolve(cam)));
    });
}

function call(cam, name, options) {
    return promisify(cam[name].bind(cam))(options);
}

async function channel(cam, server, profile, ch) {
    const token = `VideoSource_${ch}`, where = `${profile} channel ${ch}`;
    const options = await call(cam, 'getVideoSourceOptions', { token });
    const settings = await call(cam, 'getImagingSettings', { token });
    equal((await server.values(ch))[34], settings.brightness, `${where}: brightness is the controller's`);

    const wanted = options.brightness.min + 3;
    await call(cam, 'setImagingSettings', { token, brightness: wanted });
    equal(wanted, (await server.values(ch))[34], `${where}: brightness set reaches the controller`);
    equal(wanted, (await call(cam, 'getImagingSettings', { token })).brightness, `${where}: brightness reads back`);

    const irModes = [].concat(options.irCutFilterModes || []);
    if (irModes.includes('OFF')) {
        await call(cam, 'setImagingSettings', { token, irCutFilter: 'OFF' });
        equal(2, (await server.values(ch))[144], `${where}: IR cut filter off (black and white)`);
        await call(cam, 'setImagingSettings', { token, irCutFilter: 'AUTO' });
        equal(0, (await server.values(ch))[144], `${where}: IR cut filter automatic`);
    }
    if (options.exposure && options.exposure.exposureTime) {
        const time = options.exposure.exposureTime.max;
        await call(cam, 'setImagingSettings', { token, exposure: { mode: 'MANUAL', exposureTime: time } });
        const values = await server.values(ch);
        equal(1, values[16], `${where}: manual exposure in the controller`);
        const shutter = (await server.api(`/api/params?ch=${ch}&all`)).find((p) => p.key === 50);
        equal(`1/${Math.round(1e6 / time)}`, shutter.items.find((item) => item.index === shutter.value).label,
              `${where}: the fixed shutter in the controller`);
        const read = (await call(cam, 'getImagingSettings', { token })).exposure;
        equal(['MANUAL', time], [read.mode, read.exposureTime], `${where}: exposure reads back`);
    }
    if (options.whiteBalance) {
        await call(cam, 'setImagingSettings', { token, whiteBalance: { mode: 'MANUAL', crGain: 100, cbGain: 140 } });
        const values = await server.values(ch);
        equal([1, 100, 140], [values[768], values[770], values[771]], `${where}: manual white balance in the controller`);
    }

    const move = await call(cam, 'imagingGetMoveOptions', { token });
    const motorised = ![0, null].includes((await server.api(`/api/status?ch=${ch}`)).lens_id);
    equal(motorised, Boolean(move.absolute), `${where}: move options follow the lens`);
    if (motorised) {
        await call(cam, 'imagingMove', { token, absolute: { position: 0.6 } });
        equal('MOVING', (await call(cam, 'imagingGetStatus', { token })).focusStatus20.moveStatus, `${where}: moving`);
        let status;
        for (let i = 0; i < 100; i++) {
            status = (await call(cam, 'imagingGetStatus', { token })).focusStatus20;
            if (status.moveStatus === 'IDLE') break;
            await sleep(50);
        }
        equal(['IDLE', 0.6], [status.moveStatus, status.position], `${where}: focus came to 0.6`);
        await call(cam, 'imagingMove', { token, continuous: { speed: -1 } });
        await sleep(100);
        await call(cam, 'imagingStop', { token });
        status = (await call(cam, 'imagingGetStatus', { token })).focusStatus20;
        equal(['IDLE', true], [status.moveStatus, status.position < 0.6], `${where}: a continuous move stopped nearer`);
    }

    await call(cam, 'setCurrentImagingPreset', { token, presetToken: 'Scheme_2' });
    equal(2, (await server.api(`/api/status?ch=${ch}`)).scheme, `${where}: preset Scheme_2 is the current scheme`);
    equal('Scheme_2', (await call(cam, 'getCurrentImagingPreset', { token })).$.token, `${where}: current preset`);
    await call(cam, 'setCurrentImagingPreset', { token, presetToken: 'Scheme_0' });
}

const work = mkdtempSync(join(tmpdir(), 'onvif-agsh-'));
const users = join(work, 'users');
writeFileSync(users, `${user}:${password}\n`);
chmodSync(users, 0o600);
const profiles = readdirSync(join(top, 'devices'))
    .filter((d) => existsSync(join(top, 'devices', d, 'hd1/moduleConfig/moduleConfig.xml'))).sort();
for (const profile of profiles) {
    const server = await serve(profile, join(work, profile), users);
    try {
        const cam = await connect(server);
        const channels = (await server.api('/api/device')).channels.length;
        equal(channels, cam.profiles.length, `${profile}: one media profile per channel`);
        for (let ch = 1; ch <= channels; ch++) await channel(cam, server, profile, ch);
    } catch (err) {
        failed.push(`${profile}: ${err.message}`);
        console.error(`agsh: FAIL ${profile}: ${err.stack}`);
    } finally {
        await server.stop();
    }
}
console.log(`agsh: ${passed} checks passed, ${failed.length} failed`);
process.exit(failed.length || !passed ? 1 : 0);
