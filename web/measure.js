// Figures of the web page (not a test): what the page loads, raw and compressed; the time
// from the click to the program's start (once the sound output plays), to the title and to
// the main menu, less the one-second delay calibration; the CPU the page uses while it waits
// at the main menu in headless chromium; and the sound output's underruns at the title, its
// melody playing, in chromium (shared memory, the message port, the CPU throttled x4),
// firefox and webkit.
// Run after web/build.sh:
//   node web/measure.js [seconds at the title, default 60] [seconds of idling, default 10]
// TUTOR_ENGINES="chromium firefox webkit" chooses the engines of the underrun runs.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./test/helpers');
const { enginesToTest, launchEngine } = require('./test/engines');

const titleSeconds = Number(process.argv[2] || 60);
const idleSeconds = Number(process.argv[3] || 10);

// Underruns while the title's melody plays for seconds, in one engine.
async function titleUnderruns(engine, url, seconds, throttle) {
  const tab = await engine.open(url + '?seed=1', { width: 720, height: 560 });
  await tab.waitFor(() => window.tutorState && window.tutorState.ready, null, 'the page');
  if (throttle) await (await tab.cdp()).send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await tab.click('#go');
  await tab.waitFor(() => window.tutorState.waitingForKey, null, 'the title', 30000);
  const read = () => tab.evaluate(() => ({ underruns: window.tutorState.underruns,
    pulled: window.tutorState.pulled, audio: window.tutorState.audio, sound: window.tutorState.sound,
    peak: window.tutorState.peak, start: window.tutorState.programAt - window.tutorState.clickAt }));
  const atStart = await read();
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const s = await read();
  const wall = (Date.now() - t0) / 1000;
  await tab.close();
  return { ...s, wall, played: (s.pulled - atStart.pulled) / 44100, startUnderruns: atStart.underruns,
    underruns: s.underruns };
}

// CPU seconds (user + system) of the descendants of a process: here the browser's processes,
// which Playwright starts as this process's children.
function treeCpuSeconds(rootPid = process.pid) {
  const tick = 100;  // USER_HZ on Linux
  const procs = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(d), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick });
    } catch (e) { /* gone meanwhile */ }
  }
  let total = 0;
  const todo = [rootPid];
  while (todo.length) {
    const pid = todo.pop();
    const p = procs.get(pid);
    if (!p) continue;
    if (pid !== rootPid) total += p.cpu;
    for (const [child, c] of procs) if (c.ppid === pid) todo.push(child);
  }
  return total;
}

(async () => {
  const server = await h.serve();
  const browser = await h.launch();
  try {
    // The first load: every file the page asks for.
    let page = await h.openPage(browser, server.url);
    await page.waitForTimeout(200);
    let raw = 0, gz = 0, br = 0;
    console.log('what the page loads:');
    for (const name of [...server.sent.keys()].sort()) {
      const body = fs.readFileSync(path.join(h.site, name));
      const g = zlib.gzipSync(body, { level: 9 }).length;
      const b = zlib.brotliCompressSync(body).length;
      raw += body.length, gz += g, br += b;
      console.log(`  ${name.padEnd(22)} ${String(body.length).padStart(8)} B  gzip ${String(g).padStart(7)} B  brotli ${String(b).padStart(7)} B`);
    }
    console.log(`  total                  ${String(raw).padStart(8)} B  gzip ${String(gz).padStart(7)} B  brotli ${String(br).padStart(7)} B`);
    await page.close();

    // Click to the title (the first screen that waits for a key) and, with Enter and "2"
    // typed as soon as it waits, to the main menu drawn; seven times. A calibration whose
    // second runs over a minute's end takes a second pass: an outlier of one more second.
    const toStart = [], toTitle = [], toMenu = [];
    for (let i = 0; i < 7; ++i) {
      page = await h.openPage(browser, server.url + '?seed=1&trace=1');
      await page.evaluate(() => {
        const t = window.tutorState.trace;
        t.push = function (line) {
          if (line.includes('<esc>') && !window.menuDrawnAt) window.menuDrawnAt = performance.now();
          return Array.prototype.push.call(this, line);
        };
      });
      await h.clickStart(page);
      await h.waitForKeyWait(page);
      await page.keyboard.press('Enter');
      await page.keyboard.press('2');
      await page.waitForFunction(() => window.menuDrawnAt);
      const [started, title, menu] = await page.evaluate(() => [
        window.tutorState.programAt - window.tutorState.clickAt,
        window.tutorState.menuAt - window.tutorState.clickAt,
        window.menuDrawnAt - window.tutorState.clickAt]);
      toStart.push(started);
      toTitle.push(title - 1000);
      toMenu.push(menu - 1000);
      await page.close();
    }
    const show = (label, v) => {
      v.sort((x, y) => x - y);
      console.log(`${label}, less the 1 s calibration: median ${v[3].toFixed(0)} ms, ` +
        `min ${v[0].toFixed(0)} ms, max ${v[6].toFixed(0)} ms`);
    };
    const showStart = (label, v) => {
      v.sort((x, y) => x - y);
      console.log(`${label}: median ${v[3].toFixed(0)} ms, min ${v[0].toFixed(0)} ms, max ${v[6].toFixed(0)} ms`);
    };
    showStart('click to the program\'s start (the sound output playing evenly)', toStart);
    show('click to the title', toTitle);
    show('click to the main menu (keys typed at once; the program pauses 300 ms on the way)',
      toMenu);

    // For comparison: an empty page in the same browser.
    const blank = await browser.newPage();
    await blank.goto('about:blank');
    await blank.waitForTimeout(1000);
    const pid = process.pid;
    const b0 = treeCpuSeconds(pid), bt = Date.now();
    await blank.waitForTimeout(idleSeconds * 1000);
    const blankShare = (treeCpuSeconds(pid) - b0) / ((Date.now() - bt) / 1000);
    await blank.close();

    // Idling at the main menu.
    page = await h.openPage(browser, server.url + '?seed=1');
    await h.clickStart(page);
    await h.waitForKeyWait(page);
    await page.keyboard.press('Enter');
    await page.keyboard.press('2');
    await page.waitForTimeout(1500);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async (name) =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const t0 = Date.now(), cpu0 = treeCpuSeconds(pid), task0 = await metric('TaskDuration');
    const s0 = await page.evaluate(() => ({ pulled: window.tutorState.pulled,
      underruns: window.tutorState.underruns }));
    await page.waitForTimeout(idleSeconds * 1000);
    const wall = (Date.now() - t0) / 1000;
    const cpu = treeCpuSeconds(pid) - cpu0, task = (await metric('TaskDuration')) - task0;
    const s1 = await page.evaluate(() => ({ pulled: window.tutorState.pulled,
      underruns: window.tutorState.underruns, audio: window.tutorState.audio }));
    console.log(`idle at the main menu for ${wall.toFixed(1)} s: all chromium processes ` +
      `${(100 * cpu / wall).toFixed(1)} % of one core (an empty page: ` +
      `${(100 * blankShare).toFixed(1)} %); the page's main thread busy ` +
      `${(100 * task / wall).toFixed(1)} %`);
    console.log(`  sound output ${s1.audio}: ${s1.pulled - s0.pulled} frames played, ` +
      `${s1.underruns - s0.underruns} underruns`);
    await browser.close();

    // The title with its melody, in each engine.
    const plain = await h.serve({ isolated: false });
    console.log(`underruns at the title, the melody playing, over ${titleSeconds} s (after the program's start):`);
    for (const name of enginesToTest()) {
      const engine = await launchEngine(name);
      try {
        const runs = name === 'chromium'
          ? [['shared memory', server.url], ['message port', plain.url], ['shared memory, CPU x4', server.url, 4],
            ['message port, CPU x4', plain.url, 4]]
          : [['', server.url]];
        for (const [how, url, throttle] of runs) {
          const r = await titleUnderruns(engine, url, titleSeconds, throttle);
          console.log(`  ${(name + (how ? ` (${how})` : '')).padEnd(36)} ${String(r.underruns).padStart(3)} underruns ` +
            `(${r.startUnderruns} before the title), ${r.played.toFixed(1)} s played in ${r.wall.toFixed(1)} s; ` +
            `the program started ${r.start.toFixed(0)} ms after the click; ${r.audio}`);
        }
      } finally {
        await engine.close();
      }
    }
    await plain.close();
  } finally {
    await browser.close().catch(() => {});
    await server.close();
  }
})();
