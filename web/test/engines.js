// The three browser engines behind one small interface, so that the same page checks run in
// each: Chromium (Debian's chromium through playwright-core), Firefox (Debian's firefox-esr
// through puppeteer-core over WebDriver BiDi) and WebKitGTK (Debian's WebKitWebDriver with
// its MiniBrowser, on a private Xvfb display, spoken to in plain WebDriver over HTTP).
//
//   const engine = await launchEngine('firefox');
//   const tab = await engine.open(url, { width, height });
//   await tab.evaluate(fn, arg); await tab.waitFor(fn, arg, what); await tab.click('#go');
//   await tab.press('Enter'); await tab.painted(); const png = await tab.canvasPng();
//   const held = await tab.viewPixels(); await tab.close();
//   await engine.close();
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const h = require('./helpers');

const kEngines = ['chromium', 'firefox', 'webkit'];

// The engines to test: all three, or those named in TUTOR_ENGINES (space separated).
function enginesToTest() {
  const named = (process.env.TUTOR_ENGINES || kEngines.join(' ')).split(/\s+/).filter((n) => n);
  for (const n of named) if (!kEngines.includes(n)) throw new Error(`unknown engine ${n}`);
  return named;
}

// Polls fn in the page until it returns a truthy value; what names the wait in the error.
async function pollUntil(tab, fn, arg, what, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await tab.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > end) throw new Error(`${tab.engine}: timed out after ${timeout} ms waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Resolves once the page has shown a frame begun after the call: the page paints the
// program's changes at the next animation frame, so what was drawn before is then on screen.
const painted = (tab) =>
  tab.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));

// The view canvas's pixels as the page holds them, as a PNG reader gives them (RGBA).
async function viewPixels(tab) {
  const [width, height, b64] = await tab.evaluate(() => {
    const v = document.getElementById('view');
    const bytes = v.getContext('2d').getImageData(0, 0, v.width, v.height).data;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return [v.width, v.height, btoa(s)];
  });
  return { width, height, data: Buffer.from(b64, 'base64') };
}

// A tab over a Playwright or a puppeteer page (their calls used here are alike), with the
// page's errors collected; extra holds what differs.
function pageTab(engine, page, extra) {
  const tab = {
    engine,
    page,
    errors: [],
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    waitFor: (fn, arg, what, timeout = 20000) => pollUntil(tab, fn, arg, what, timeout),
    painted: () => painted(tab),
    viewPixels: () => viewPixels(tab),
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    close: () => page.close(),
    ...extra,
  };
  page.on('pageerror', (e) => tab.errors.push(e.message));
  return tab;
}

// ---- Chromium: Playwright.
async function chromium() {
  const browser = await h.launch();
  return {
    name: 'chromium',
    async open(url, viewport, { initScript } = {}) {
      const page = await browser.newPage({ viewport, deviceScaleFactor: 1 });
      const tab = pageTab('chromium', page, {
        canvasPng: () => page.locator('#view').screenshot(),
        cdp: () => page.context().newCDPSession(page),
      });
      if (initScript) await page.addInitScript(initScript);
      await page.goto(url);
      return tab;
    },
    close: () => browser.close(),
  };
}

// A PulseAudio server of the tests' own with a null sink, which keeps a real clock as a
// desktop's sound output does: Firefox plays nothing on a machine without a sound output
// (as a CI machine is), where Chromium and WebKit fall back to a silent one of their own.
// Resolves with { proc, server } (server: for PULSE_SERVER), or null without pulseaudio.
async function privatePulse() {
  const { execFileSync } = require('node:child_process');
  const os = require('node:os');
  const path = require('node:path');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tutor-pulse-'));
  const sock = path.join(dir, 'native');
  let proc;
  try {
    proc = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit',
      '--system=false', '-L', 'module-null-sink sink_name=tests',
      '-L', `module-native-protocol-unix socket=${sock} auth-anonymous=1`],
    { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: path.join(dir, 'run') },
      stdio: 'ignore' });
  } catch (e) {
    return null;
  }
  const stop = () => {
    proc.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  const alive = await new Promise((resolve) => {
    proc.on('error', () => resolve(false));
    setTimeout(() => resolve(true), 0);
  });
  if (!alive) return null;
  const server = `unix:${sock}`;
  // Ready once it answers; a busy machine may take seconds to start it.
  for (const end = Date.now() + 30000; Date.now() < end && proc.exitCode === null;) {
    try {
      execFileSync('pactl', ['info'], { env: { ...process.env, PULSE_SERVER: server }, stdio: 'ignore' });
      return { server, stop };
    } catch (e) {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  stop();
  return null;
}

// ---- Firefox: puppeteer-core over WebDriver BiDi, no driver of its own.
async function firefox() {
  const puppeteer = require('puppeteer-core');
  const pulse = await privatePulse();
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    env: pulse ? { ...process.env, PULSE_SERVER: pulse.server } : process.env,
    // Sound may start without a click on the page, as a test's click is not always taken
    // for a person's.
    extraPrefsFirefox: { 'media.autoplay.default': 0 },
  });
  return {
    name: 'firefox',
    async open(url, viewport, { initScript } = {}) {
      const page = await browser.newPage();
      await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
      const tab = pageTab('firefox', page, {
        canvasPng: async () => Buffer.from(await (await page.$('#view')).screenshot()),
      });
      if (initScript) await page.evaluateOnNewDocument(initScript);
      await page.goto(url);
      return tab;
    },
    async close() {
      await browser.close();
      if (pulse) pulse.stop();
    },
  };
}

// ---- WebKitGTK: WebKitWebDriver starts MiniBrowser; both on a display of their own.
const kWebDriverKeys = {
  Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Tab: '\uE004',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Xvfb on a display it picks itself, or with TUTOR_TEST_DISPLAY_BASE set on the first free
// one from that number up; resolves with the process and the display's name once it takes
// clients.
function startXvfb() {
  const base = process.env.TUTOR_TEST_DISPLAY_BASE;
  const tryDisplay = (number) => new Promise((resolve) => {
    const x = spawn('Xvfb', [...(number === null ? [] : [`:${number}`]), '-displayfd', '3', '-screen', '0',
      '1280x1024x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let out = '';
    x.on('error', () => resolve(null));
    x.on('exit', () => resolve(null));  // that number is taken (or no Xvfb)
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ proc: x, display: ':' + out.trim() });
    });
  });
  return (async () => {
    const numbers = base ? Array.from({ length: 100 }, (_, i) => Number(base) + i) : [null];
    for (const n of numbers) {
      const x = await tryDisplay(n);
      if (x) return x;
    }
    throw new Error('Xvfb did not start');
  })();
}

function miniBrowser() {
  for (const v of ['4.1', '4.0']) {
    const p = `/usr/lib/x86_64-linux-gnu/webkit2gtk-${v}/MiniBrowser`;
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no MiniBrowser: install webkit2gtk-driver');
}

async function webkit() {
  const xvfb = await startXvfb();
  const env = { ...process.env, DISPLAY: xvfb.display };
  let driver = null;
  let base = '';
  let s = '';  // the session's path
  const wd = async (method, path, body, timeoutMs = 120000) => {
    const r = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const j = await r.json();
    if (j.value && j.value.error) throw new Error(`webkit: ${path}: ${j.value.error}: ${j.value.message}`);
    return j.value;
  };
  // A driver and its browser, with a session whose page loads give up after 20 s.
  const begin = async () => {
    const port = await freePort();
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
    base = `http://127.0.0.1:${port}`;
    let session = null;
    // The driver takes sessions once it listens: a busy machine may take seconds to start it.
    for (const end = Date.now() + 60000; !session;) {
      try {
        session = await wd('POST', '/session', {
          capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] } } },
        });
      } catch (e) {
        if (Date.now() > end) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    s = `/session/${session.sessionId}`;
    await wd('POST', s + '/timeouts', { pageLoad: 20000 });
  };
  const end = async () => {
    try {
      await wd('DELETE', s, undefined, 10000);
    } catch (e) {
      // A browser that hangs is killed with its driver.
      try {
        require('node:child_process').execFileSync('pkill', ['-KILL', '-P', String(driver.pid)]);
      } catch (e2) {
        // gone already
      }
    }
    driver.kill('SIGKILL');
  };
  // Now and then MiniBrowser never finishes leaving a page that plays sound: then the
  // browser is started afresh, and the navigation tried once more.
  const go = async (url) => {
    try {
      await wd('POST', s + '/url', { url });
    } catch (e) {
      if (!/timeout/i.test(String(e))) throw e;
      await end();
      await begin();
      await wd('POST', s + '/url', { url });
    }
  };
  await begin();
  const element = async (selector) =>
    Object.values(await wd('POST', s + '/element', { using: 'css selector', value: selector }))[0];
  const evaluate = async (fn, arg) => {
    const script = 'const done = arguments[arguments.length - 1];' +
      `Promise.resolve().then(() => (${fn.toString()})(arguments[0])).then(` +
      '(v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: String(e && e.stack || e) }));';
    const r = await wd('POST', s + '/execute/async', { script, args: [arg === undefined ? null : arg] });
    if (r.err) throw new Error(`webkit: ${r.err}`);
    return r.ok;
  };
  return {
    name: 'webkit',
    // One window: a new page replaces the last one. The window's outer size is set so that
    // its inner size is the viewport asked for.
    async open(url, viewport) {
      await go('about:blank');
      await wd('POST', s + '/window/rect', viewport);
      const inner = await evaluate(() => [window.innerWidth, window.innerHeight]);
      await wd('POST', s + '/window/rect', { width: 2 * viewport.width - inner[0],
        height: 2 * viewport.height - inner[1] });
      await go(url);
      const tab = {
        engine: 'webkit',
        errors: [],
        evaluate,
        waitFor: (fn, arg, what, timeout = 20000) => pollUntil(tab, fn, arg, what, timeout),
        painted: () => painted(tab),
        viewPixels: () => viewPixels(tab),
        click: async (selector) => wd('POST', s + `/element/${await element(selector)}/click`, {}),
        press: async (key) => {
          const value = kWebDriverKeys[key] || key;
          await wd('POST', s + '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
            { type: 'keyDown', value }, { type: 'keyUp', value }] }] });
        },
        // The window's screenshot cut at the canvas's box: the driver's own element
        // screenshot is shifted against the page here.
        canvasPng: async () => {
          const r = await evaluate(() => {
            const b = document.getElementById('view').getBoundingClientRect();
            return [b.left, b.top, b.width, b.height].map(Math.round);
          });
          const whole = h.PNG.sync.read(Buffer.from(await wd('GET', s + '/screenshot'), 'base64'));
          const cut = new h.PNG({ width: r[2], height: r[3] });
          h.PNG.bitblt(whole, cut, r[0], r[1], r[2], r[3], 0, 0);
          return h.PNG.sync.write(cut);
        },
        close: () => go('about:blank'),
      };
      return tab;
    },
    async close() {
      try {
        await end();
      } finally {
        xvfb.proc.removeAllListeners('exit');
        xvfb.proc.kill();
      }
    },
  };
}

function launchEngine(name) {
  return { chromium, firefox, webkit }[name]();
}

module.exports = { kEngines, enginesToTest, launchEngine };
