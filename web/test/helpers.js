// What the browser tests share: the page served from build-web/site, Debian's chromium,
// native headless runs of the same program, and reading frames out of both.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { PNG } = require('pngjs');

const top = path.resolve(__dirname, '..', '..');
const site = process.env.TUTOR_SITE || path.join(top, 'build-web', 'site');
const tutor = process.env.TUTOR_NATIVE || path.join(top, 'build', 'tutor');
const assets = path.join(top, 'assets');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.data': 'application/octet-stream',
};

// A static file server on a free loopback port; it counts what it sends. The page is
// cross-origin isolated (the sound output's ring buffer is shared memory) unless
// isolated is false.
async function serve({ isolated = true } = {}) {
  const sent = new Map();
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    sent.set(path.relative(site, file), body.length);  // icons/… as they are in the site
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    res.writeHead(200, headers);
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

async function launch() {
  const args = ['--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// A page of the tutor, with its errors collected.
async function openPage(browser, url, viewport = { width: 1400, height: 1000 }) {
  const page = await browser.newPage({ viewport });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
  return page;
}

async function clickStart(page) {
  await page.click('#go');
  await page.waitForFunction(() => window.tutorState.started);
}

async function waitForKeyWait(page) {
  await page.waitForFunction(() => window.tutorState.waitingForKey, null, { timeout: 15000 });
}

// Resolves once the page has shown a frame begun after the call: by then it has handled
// what came before (a resize, the program's changes, which it paints at the next frame).
async function painted(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));
}

async function waitForEnd(page) {
  await page.waitForFunction(() => window.tutorState.ended !== null, null, { timeout: 60000 });
  return page.evaluate(() => window.tutorState.ended);
}

// A key as a keyboard of another layout gives it: a Hebrew layout's letter key sends its
// letter as the keydown's key (Playwright's own keyboard knows only the US layout).
async function pressLayoutKey(page, key, code) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
  await cdp.detach();
}

// RGBA bytes of an ImageData the page holds: the canvas, or a screenshot of a key script.
async function pageFrame(page, shot) {
  const b64 = await page.evaluate((name) => {
    const img = name
      ? window.tutorState.shots[name]
      : document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480);
    if (!img) return null;
    const bytes = img.data;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, shot || null);
  return b64 === null ? null : Buffer.from(b64, 'base64');
}

// SHA-256 of every screenshot the page holds, by name.
async function pageShotDigests(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const [name, img] of Object.entries(window.tutorState.shots)) {
      const d = await crypto.subtle.digest('SHA-256', img.data);
      out[name] = [...new Uint8Array(d)].map((b) => b.toString(16).padStart(2, '0')).join('');
    }
    return out;
  });
}

function digest(rgba) {
  return require('node:crypto').createHash('sha256').update(rgba).digest('hex');
}

// A key script with a screenshot after each of its lines: shot:s1.png, shot:s2.png …
function withShots(keys) {
  let n = 0;
  return keys.split('\n').map((line) => line.trim() && !line.trim().startsWith('#')
    ? `${line}\nshot:s${++n}.png` : line).join('\n');
}

// A scratch folder for a native run's files, removed when the test process ends.
const scratch = [];
process.on('exit', () => {
  for (const d of scratch) fs.rmSync(d, { recursive: true, force: true });
});
function scratchDir() {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'tutor-web-test-'));
  scratch.push(d);
  return d;
}

// The native headless run of a key script (extra: more command-line words): its exit status,
// its trace, what it sounded (as --wav writes it) and its screenshots (the end of the run and
// every shot:NAME of the script, NAME then taken as a file in a scratch folder).
function nativeRun(keys, extra = []) {
  const dir = scratchDir();
  const script = keys.replace(/shot:(\S+)/g, (_, n) => `shot:${path.join(dir, n)}`);
  const end = path.join(dir, 'end.png');
  let status = 0;
  try {
    execFileSync(tutor, ['--headless', '--seed', '1', '--data', assets, '--keys',
      script, '--trace', path.join(dir, 'trace'), '--screenshot', end, '--wav',
      path.join(dir, 'sound.wav'), ...extra], { stdio: 'pipe' });
  } catch (e) {
    if (typeof e.status !== 'number') throw e;
    status = e.status;
  }
  const trace = fs.readFileSync(path.join(dir, 'trace'), 'utf8');
  const frame = (name) => PNG.sync.read(fs.readFileSync(path.join(dir, name))).data;
  return { status, trace, frame, end: frame('end.png'), dir, palette: () => pngPalette(end),
    sound: () => wavSamples(path.join(dir, 'sound.wav')) };
}

// The 16 colours of a palette-indexed PNG file (the native screenshots), as [r, g, b].
function pngPalette(file) {
  const b = fs.readFileSync(file);
  for (let at = 8; at + 8 <= b.length; at += 12 + b.readUInt32BE(at)) {
    if (b.toString('latin1', at + 4, at + 8) === 'PLTE') {
      const out = [];
      for (let i = 0; i < b.readUInt32BE(at) / 3; ++i) out.push([...b.subarray(at + 8 + 3 * i, at + 11 + 3 * i)]);
      return out;
    }
  }
  throw new Error(`${file}: no palette`);
}

// The samples of a 16-bit mono WAV file.
function wavSamples(file) {
  const b = fs.readFileSync(file);
  for (let at = 12; at + 8 <= b.length; at += 8 + b.readUInt32LE(at + 4)) {
    if (b.toString('latin1', at, at + 4) === 'data') {
      const data = b.subarray(at + 8, at + 8 + b.readUInt32LE(at + 4));
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
    }
  }
  throw new Error(`${file}: no samples`);
}

// What the page's sound output played (the page opened with record=1).
async function pageSound(page) {
  const b64 = await page.evaluate(() => {
    const chunks = window.tutorState.recorded;
    let s = '';
    for (const c of chunks) {
      const bytes = new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
      s += String.fromCharCode.apply(null, bytes);
    }
    return btoa(s);
  });
  const b = Buffer.from(b64, 'base64');
  return new Int16Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.length));
}

// Where the samples of part stand in whole, from index from on; -1 when they are not there.
function findSamples(whole, part, from = 0) {
  outer: for (let i = from; i + part.length <= whole.length; ++i) {
    if (whole[i] !== part[0]) continue;
    for (let j = 1; j < part.length; ++j) if (whole[i + j] !== part[j]) continue outer;
    return i;
  }
  return -1;
}

// The native run's samples from one time of its trace to another (milliseconds), less the
// silence about them.
function nativeSound(sound, fromMs, toMs) {
  const at = (ms) => Math.min(sound.length, Math.max(0, Math.round(ms * 44.1)));
  let a = at(fromMs), b = at(toMs);
  while (a < b && sound[a] === 0) ++a;
  while (b > a && sound[b - 1] === 0) --b;
  return sound.subarray(a, b);
}

// What the page's sound output must have played, sample for sample, in this order: the first
// melodyMs of the FM chip's sound (the melody's notes come with the timer tick, which fires
// on the same samples as natively) and every word spoken to its end. What the program
// itself does to the sound lands on the sample of its moment on the page's clock, which
// follows the real clock between the waits (a person's keys, a page busy past a wait's
// end): 150 ms keeps clear of a change the program makes 0.25 s after the melody starts.
//
// With tones, also the PC speaker's first run of tones (a wrong answer's, a praise's): the
// program makes them with its own pauses, so they are the native samples only while the
// page's clock keeps the timeline (no stall).
function soundsToHear(native, melodyMs = 150, { tones = false } = {}) {
  const sound = native.sound();
  const out = [];
  let melody = false, word = null;
  if (tones) {
    // The speaker's events from its first tone on, as long as each comes within 200 ms of
    // the one before.
    const speaker = native.trace.split('\n').map((l) => /^(\d+) (sound|nosound)\b/.exec(l)).filter((m) => m);
    let end = 0;
    while (end + 1 < speaker.length && Number(speaker[end + 1][1]) - Number(speaker[end][1]) <= 200) ++end;
    if (speaker.length && speaker[end][2] === 'nosound') {
      const from = Number(speaker[0][1]), to = Number(speaker[end][1]);
      out.push({ ms: from, what: `the speaker's tones from ${from} ms`, samples: nativeSound(sound, from, to) });
    }
  }
  for (const line of native.trace.split('\n')) {
    const m = /^(\d+) (fm on|voice start|voice end|voice stop)\b(.*)/.exec(line);
    if (!m) continue;
    const ms = Number(m[1]);
    if (m[2] === 'fm on' && !melody) {
      melody = true;
      out.push({ ms, what: `the FM melody's first ${melodyMs} ms`, samples: nativeSound(sound, ms, ms + melodyMs) });
    } else if (m[2] === 'voice start') {
      word = { ms, name: m[3].trim() };
    } else if (m[2] === 'voice end' && word) {
      out.push({ ms: word.ms, what: word.name, samples: nativeSound(sound, word.ms - 1, ms + 1) });
      word = null;
    } else {
      word = null;
    }
  }
  return out.filter((s) => s.samples.length > 0).sort((x, y) => x.ms - y.ms);
}

// How long what the page played sounds, in whole milliseconds that hold a sample not 0.
function soundingMs(played) {
  let ms = 0;
  for (let i = 0; i + 44 <= played.length; i += 44) {
    for (let k = i; k < i + 44; ++k) {
      if (played[k] !== 0) {
        ++ms;
        break;
      }
    }
  }
  return ms;
}

// Checks that what the page played holds each of the native run's sounds, in order; returns
// what is missing, or null.
function missingSound(played, hear) {
  let at = 0;
  for (const s of hear) {
    at = findSamples(played, s.samples, at);
    if (at < 0) return `${s.what} (${s.samples.length} samples) is not in what the page played`;
    at += s.samples.length;
  }
  return null;
}

// Where two RGBA frames differ: null when they are equal pixel for pixel.
function frameDifference(a, b, width = 640) {
  if (!a || !b) return 'a frame is missing';
  if (a.length !== b.length) return `sizes differ: ${a.length} and ${b.length} bytes`;
  let count = 0;
  let first = null;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      if (!first) first = { x: (i / 4) % width, y: Math.floor(i / 4 / width) };
      ++count;
    }
  }
  return count ? `${count} pixels differ, the first at (${first.x}, ${first.y})` : null;
}

// The trace's events without their times, which follow a real clock in the browser.
// Screenshots are left out: their frames are compared, and their files differ.
function events(trace) {
  return (Array.isArray(trace) ? trace : trace.split('\n'))
    .map((l) => l.replace(/^\d+ /, ''))
    .filter((l) => l.trim() && !l.startsWith('shot '));
}

// A trace's events in two lists, each in its order: the program's own and those of the FM
// chip. The melody's notes come with the timer's tick, which in the page runs as far ahead
// of the program as the sound is rendered ahead (up to 0.1 s), so the two lists may
// interleave differently than in the native run.
function programAndTick(trace) {
  const all = events(trace);
  const tick = (e) => /^fm /.test(e);
  return { program: all.filter((e) => !tick(e)), fm: all.filter(tick) };
}

// What the page's clock reports (tutorState.clock): how often it left the sound's timeline
// (stalls: its lead did not hold) and how long, and the gaps it took as pauses.
const pageClock = (page) => page.evaluate(() => window.tutorState.clock);

// Where the page's clock stalled, a line for the test's output; null when it kept the
// timeline throughout (then the page's sound and FM events are the native run's exactly).
// The native run's --clock for the time of day the page's program started at. The program
// reads the time of day: its start-up calibration times one second by it and takes a second
// pass where that second runs into a new minute (about one run in 60), and then everything,
// the title's melody with it, comes a second later on the program's clock. A native run
// started at another time of day is another run.
async function pageTimeOfDay(page) {
  const at = await page.evaluate(() => {
    // The page's own wall clock, as the program reads it.
    const d = new Date(Date.now() - performance.now() + window.tutorState.programAt);
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T` +
      `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
  });
  return ['--clock', at];
}

function stallReport(clock) {
  if (!clock.stalls) return null;
  return `the page's clock left the timeline ${clock.stalls} times (the longest ${clock.longestMs} ms, ` +
    `${clock.totalMs} ms in all): compared in order only`;
}

// Whether the page's output ran dry in the run (underruns, which its clock counts among its
// stalls): there the pupil heard a gap, and no sound can be required whole.
async function ranDry(page, t) {
  const state = await page.evaluate(() => ({ underruns: window.tutorState.underruns, clock: window.tutorState.clock }));
  if (!(state.underruns > 0 && state.clock.stalls > 0)) return false;
  t.diagnostic(`the output ran dry (${state.underruns} underruns; ${stallReport(state.clock)}): ` +
    'its sounds are not required whole');
  return true;
}

// Whether the FM chip's notes of two traces, up to the program's first key, come in the same
// order (one list the beginning of the other): what still holds after a stall, when the notes
// are no longer on the native run's samples and the key comes after more or fewer of them.
function fmNotesInOrder(trace, nativeTrace) {
  const notes = (t) => {
    const all = events(t);
    const key = all.findIndex((e) => /^key /.test(e));
    return all.slice(0, key < 0 ? all.length : key).filter((e) => /^fm on /.test(e));
  };
  const a = notes(trace), b = notes(nativeTrace);
  const n = Math.min(a.length, b.length);
  return (a.length > 0) === (b.length > 0) && a.slice(0, n).every((e, i) => e === b[i]);
}

// The hooks of a test file that needs the page served and Chromium running: before its
// tests the builds are looked for and both are started (the server by start, serve()
// unless given), after them both are stopped. The object returned holds them meanwhile.
function pageFixture(start = serve) {
  const { before, after } = require('node:test');
  const assert = require('node:assert');
  const f = { server: null, browser: null };
  before(async () => {
    assert.ok(fs.existsSync(path.join(site, 'tutor.wasm')), `no page in ${site}: web/build.sh`);
    assert.ok(fs.existsSync(tutor), `no native build at ${tutor}`);
    f.server = await start();
    f.browser = await launch();
  });
  after(async () => {
    if (f.browser) await f.browser.close();
    if (f.server) await (f.server.stop ? f.server.stop() : f.server.close());
  });
  return f;
}

module.exports = {
  top, site, tutor, serve, launch, pageFixture, openPage, clickStart, waitForKeyWait, painted,
  waitForEnd, pressLayoutKey, pageFrame, pageShotDigests, digest, withShots, nativeRun, frameDifference, events,
  pageSound, findSamples, soundsToHear, missingSound, soundingMs, pngPalette, programAndTick, PNG,
  pageClock, pageTimeOfDay, stallReport, fmNotesInOrder, ranDry,
};
