// The page in every engine a child's device may have (Chromium, Firefox, WebKit): what the
// page shows (page screenshots, through the compositor) equals, pixel for pixel, the native
// headless frame of the same keys and seed on the screens that poll the keyboard, wait or
// block for a key; the sound output plays the program's samples from the title melody's
// first note without a gap; a refused command line ends the run as the native program ends
// it. Every failure names the engine. TUTOR_ENGINES="chromium firefox" runs only those.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const h = require('./helpers');
const { enginesToTest, launchEngine } = require('./engines');

// 1x fits, and only 1x: each frame pixel is one device pixel (device pixel ratio 1).
const kViewport = { width: 720, height: 560 };
const kSeed = '408710021';  // the chapters' scenarios' seed (see tests/scenarios)

async function openTab(engine, url, opts) {
  const tab = await engine.open(url, kViewport, opts);
  await tab.waitFor(() => window.tutorState && window.tutorState.ready, null, 'the page to load');
  return tab;
}

async function start(tab) {
  await tab.click('#go');
  await tab.waitFor(() => window.tutorState.started, null, 'the click to start the program');
}

const traceOf = (tab) => tab.evaluate(() => window.tutorState.trace);
const keyEvents = (trace) => h.events(trace).filter((e) => /^key /.test(e)).length;

// The screens, each reached with a key script (fed by the program itself, the same keys as
// the native run's) or with keys typed on the page. A screen is compared with the native
// frame where the program first asks for a key after the script's last key ('first ask'),
// or where it stands after ten seconds of asking ('steady': a marker or cursor is drawn
// inside the loop that asks). blink: the palette colours a cursor takes in turn; its pixels
// may show any one of them.
const screens = [
  { name: 'the calculator after 1 2 + 3 = (mean practice)', keys: 'Enter 2 1 Enter Enter wait:10 1 2 + 3 =',
    frame: 'first ask' },
  { name: 'the times-table explorer after two arrow moves', keys: 'Enter 2 4 1 1 Up Up', frame: 'first ask' },
  { name: 'the line editor with its blinking cursor (the mean\'s answer)',
    keys: 'Enter 2 1 Enter Enter wait:10 4 + 8 6 + 1 8 = / 3 = Esc', frame: 'steady', blink: [9, 10, 11, 12, 13] },
  { name: 'the long-division practice marker', keys: 'Enter 2 8 5 2 Right', frame: 'steady' },
  { name: 'the quick game, its second exercise', keys: 'Enter 2 9 1 Enter 5 1 Enter wait:200 7',
    frame: 'first ask' },
  { name: 'a blocking key wait (the main menu), the keys typed on the page', typed: ['Enter', '2'],
    keys: 'Enter 2', frame: 'first ask' },
];

// Where the page's screenshot differs from the expected frame (RGBA); null when it does not.
// With blink, the pixels where the expected frame and the frame without the cursor differ
// may all show one of the blink's colours instead.
function screenDifference(shown, expected, { without, blink, palette } = {}) {
  if (shown.width !== 640 || shown.height !== 480)
    return `the canvas screenshot is ${shown.width} x ${shown.height}, not 640 x 480`;
  const px = shown.data;
  let cursorColour = null;
  let count = 0, first = null;
  for (let i = 0; i < px.length; i += 4) {
    const same = (f) => px[i] === f[i] && px[i + 1] === f[i + 1] && px[i + 2] === f[i + 2];
    if (blink && expected.compare(without, i, i + 4, i, i + 4) !== 0) {
      const c = blink.find((k) => palette[k].every((v, j) => px[i + j] === v));
      if (c !== undefined && (cursorColour === null || cursorColour === c)) {
        cursorColour = c;
        continue;
      }
    } else if (same(expected)) {
      continue;
    }
    if (!first) first = { x: (i / 4) % 640, y: Math.floor(i / 4 / 640), shown: [...px.subarray(i, i + 3)],
      drawn: [...expected.subarray(i, i + 3)] };
    ++count;
  }
  if (!count) return null;
  return `${count} pixels differ, the first at (${first.x}, ${first.y}): the page shows ` +
    `rgb(${first.shown}), the program drew rgb(${first.drawn})`;
}

let server, plainServer;

before(async () => {
  assert.ok(fs.existsSync(path.join(h.site, 'tutor.wasm')), `no page in ${h.site}: web/build.sh`);
  assert.ok(fs.existsSync(h.tutor), `no native build at ${h.tutor}`);
  server = await h.serve();
  plainServer = await h.serve({ isolated: false });
});

after(async () => {
  if (server) await server.close();
  if (plainServer) await plainServer.close();
});

for (const name of enginesToTest()) {
  describe(name, () => {
    let engine;
    before(async () => {
      engine = await launchEngine(name);
    });
    after(async () => {
      if (engine) await engine.close();
    });

    test(`${name}: the page shows each screen as the program drew it, pixel for pixel`, async () => {
      const failures = [];
      for (const s of screens) {
        const native = h.nativeRun(`${s.keys} shot:at.png`, ['--seed', kSeed]);
        const expected = s.frame === 'steady' ? native.end : native.frame('at.png');
        // The page's own script marks the moment the native frame stands for: where the
        // program first asks after the keys, or (steady) after ten seconds of asking, as the
        // native run's end. A page on a slow machine reaches it later, never elsewhere.
        const mark = s.frame === 'steady' ? 'end.png' : 'at.png';
        const q = { seed: kSeed, scale: 'int', trace: '1' };
        if (!s.typed) q.keys = `${s.keys} shot:at.png${s.frame === 'steady' ? ' wait:10000 shot:end.png' : ''} wait:600000 Esc`;
        const tab = await openTab(engine, server.url + '?' + new URLSearchParams(q));
        await start(tab);
        let typed = 0;
        for (const key of s.typed || []) {
          await tab.waitFor((n) => window.tutorState.waitingForKey &&
            window.tutorState.trace.filter((l) => / key /.test(l)).length === n, typed, 'a key wait');
          await tab.press(key);
          ++typed;
        }
        if (s.typed) {
          await tab.waitFor((n) => window.tutorState.waitingForKey &&
            window.tutorState.trace.filter((l) => / key /.test(l)).length === n, typed,
          `the key wait after ${typed} keys`, 40000);
        } else {
          await tab.waitFor((m) => m in window.tutorState.shots, mark, `the script's ${mark}`, 60000);
        }
        await tab.painted();
        const opts = s.blink ? { without: native.frame('at.png'), blink: s.blink, palette: native.palette() } : {};
        let shown = h.PNG.sync.read(await tab.canvasPng());
        let diff = screenDifference(shown, expected, opts);
        if (!diff && s.blink) {
          // The cursor blinks: looks until it has shown a second colour, each look the frame.
          const at = expected.findIndex((v, j) => j % 4 === 0 && expected.compare(opts.without, j, j + 4, j, j + 4) !== 0);
          const seen = new Set([shown.data.subarray(at, at + 3).join()]);
          for (const end = Date.now() + 20000; !diff && seen.size < 2;) {
            if (Date.now() > end) {
              diff = 'the cursor does not blink';
              break;
            }
            shown = h.PNG.sync.read(await tab.canvasPng());
            diff = screenDifference(shown, expected, opts);
            seen.add(shown.data.subarray(at, at + 3).join());
          }
        }
        if (diff) {
          const file = path.join(os.tmpdir(), `tutor-${name}-${s.name.split(' ').slice(1, 3).join('-')}.png`);
          fs.writeFileSync(file, h.PNG.sync.write(shown));
          // What the view itself holds tells a page that shows the wrong picture from a
          // screenshot that missed it.
          const held = screenDifference(await tab.viewPixels(), expected, opts);
          failures.push(`${s.name}: ${diff} (the page's screenshot: ${file}); the view canvas holds ` +
            (held ? `another picture: ${held}` : 'the program\'s frame'));
        }
        assert.deepEqual(tab.errors, [], `${name}: ${s.name}: errors on the page`);
        await tab.close();
      }
      assert.deepEqual(failures, [], `${name}: the page does not show what the program drew`);
    });

    // At the title, its melody on the FM chip: from its first note until the program
    // next changes the sound (after Enter and 2) the output played the native run's melody
    // sample for sample (the timer's tick fires on the same samples, the program's changes
    // land on their moments' samples), and no quantum went unfilled, whenever the page's
    // clock kept the timeline (reported no stall). Where it reports one (its lead did not
    // hold: a busy machine), the stall is printed and what still holds is checked: the
    // melody's notes in order, sounding throughout but for the stalls. The first run of each
    // engine stays 21 s at the title, the others 10 s. In Chromium also with the CPU
    // throttled four times, and through the port where the page is not cross-origin isolated
    // (WebKit has no shared memory here: it always takes the port).
    const runs = name === 'webkit' ? [{ how: 'the message port: no shared memory here', url: () => server.url, s: 21 }]
      : [{ how: 'shared memory', url: () => server.url, s: 21 }, { how: 'the message port', url: () => plainServer.url, s: 10 }];
    if (name === 'chromium') runs.push({ how: 'shared memory, the CPU throttled x4', url: () => server.url, throttle: 4, s: 10 });
    for (const r of runs) {
      test(`${name}: the title's melody plays sample for sample as the native run's while the clock keeps the timeline (${r.how})`, async (t) => {
        const keys = `wait:${r.s * 1000} Enter 2 Esc`;
        const q = new URLSearchParams({ seed: '1', trace: '1', record: '1', keys });
        const tab = await openTab(engine, r.url() + '?' + q);
        if (r.throttle) {
          const cdp = await tab.cdp();
          await cdp.send('Emulation.setCPUThrottlingRate', { rate: r.throttle });
        }
        await start(tab);
        await tab.waitFor(() => window.tutorState.ended !== null, null, 'the end of the run', 40000);
        const state = await tab.evaluate(() => ({ audio: window.tutorState.audio, sound: window.tutorState.sound,
          underruns: window.tutorState.underruns, pulled: window.tutorState.pulled, ended: window.tutorState.ended,
          clock: window.tutorState.clock }));
        const native = h.nativeRun(keys, await h.pageTimeOfDay(tab));
        assert.equal(state.ended, native.status);
        // The first note comes at 1.02 s (2.02 s where the start-up's calibration took a second
        // pass), the program's next change 0.3 s after the keys: the melody is heard up to them.
        const melodyMs = r.s * 1000 - Number(/^(\d+) fm on /m.exec(native.trace)[1]);
        const played = await h.pageSound(tab);
        const stalled = h.stallReport(state.clock);
        t.diagnostic(stalled || "the page's clock kept the timeline: compared sample for sample");
        if (!stalled) {
          assert.equal(h.missingSound(played, h.soundsToHear(native, melodyMs)), null,
            `${name}: the melody, its clock on the timeline`);
          assert.equal(state.underruns, 0, `${name}: underruns without a stall`);
        } else {
          assert.ok(h.fmNotesInOrder(await traceOf(tab), native.trace), `${name}: the melody's notes in order`);
          const heard = h.soundingMs(played);
          assert.ok(heard >= (r.s - 2) * 1000 - state.clock.totalMs,
            `${name}: the melody sounded for ${heard} ms only (${stalled})`);
        }
        assert.ok(state.pulled >= r.s * 44100, `${name}: ${state.pulled} frames played`);
        assert.equal(state.sound, 'playing', `${name}: the output did not start (${state.audio})`);
        assert.match(state.audio, r.how.startsWith('shared') ? /shared ring buffer/ : /message port/);
        assert.deepEqual(tab.errors, [], `${name}: errors on the page`);
        await tab.close();
      });
    }

    test(`${name}: a spoken word: frames, events and sound equal the native run's`, async (t) => {
      // The word is heard out before Esc leaves, with time to spare for a slow page.
      const keys = 'Enter 1 3 shot:pair.png > wait:2500 shot:wrong.png Esc Esc';
      const args = ['--seed', '408710021'];
      const q = new URLSearchParams({ seed: '1', trace: '1', record: '1', keys, args: args.join(' ') });
      const tab = await openTab(engine, server.url + '?' + q);
      await start(tab);
      await tab.waitFor(() => window.tutorState.ended !== null, null, 'the end of the run', 40000);
      const native = h.nativeRun(keys, [...args, ...await h.pageTimeOfDay(tab)]);
      assert.equal(await tab.evaluate(() => window.tutorState.ended), native.status);
      const trace = await traceOf(tab);
      const web = h.programAndTick(trace), nat = h.programAndTick(native.trace);
      assert.deepEqual(web.program, nat.program, `${name}: the trace`);
      const stalled = h.stallReport(await h.pageClock(tab));
      if (!stalled) {
        assert.deepEqual(web.fm, nat.fm, `${name}: the FM chip's events, the clock on the timeline`);
      } else {
        t.diagnostic(stalled);
        assert.ok(h.fmNotesInOrder(trace, native.trace), `${name}: the FM chip's notes in order`);
      }
      for (const shot of ['pair.png', 'wrong.png'])
        assert.equal(h.frameDifference(await h.pageFrame(tab, shot), native.frame(shot)), null, `${name}: ${shot}`);
      // The word must be in what the output played, whole: a gap in it fails here, unless
      // the page reports that its output ran dry (a loaded machine), which is printed.
      t.diagnostic(`underruns: ${await tab.evaluate(() => window.tutorState.underruns)}`);
      if (!(await h.ranDry(tab, t)))
        assert.equal(h.missingSound(await h.pageSound(tab), h.soundsToHear(native, 150, { tones: !stalled })), null,
          `${name}: the sound`);
      await tab.close();
    });

    test(`${name}: a malformed keys= script ends the run with status 2 and says why, as the native program does`,
      async () => {
        const keys = 'Enter 2 ahead( 5';
        const tab = await openTab(engine, server.url + '?' + new URLSearchParams({ keys }));
        await start(tab);
        await tab.waitFor(() => window.tutorState.ended !== null, null, 'the end of the run', 10000);
        let native;
        try {
          require('node:child_process').execFileSync(h.tutor, ['--headless', '--keys', keys], { stdio: 'pipe' });
        } catch (e) {
          native = { status: e.status, err: e.stderr.toString().trim() };
        }
        assert.equal(native.status, 2);
        const page = await tab.evaluate(() => ({ ended: window.tutorState.ended,
          start: !document.getElementById('start').hidden, note: document.getElementById('note').textContent }));
        assert.equal(page.ended, 2);
        assert.ok(page.start, `${name}: the start screen is not shown again`);
        assert.ok(page.note.includes('status 2') && page.note.includes(native.err), `${name}: the page says "${page.note}"`);
        await tab.close();
      });

    // An output that never plays (no device): injected into the page before it loads.
    if (name !== 'webkit') {
      test(`${name}: when the sound output does not start, the program goes on silently and the page says so`,
        async () => {
          const initScript = () => {
            const AC = window.AudioContext;
            window.AudioContext = function (...args) {
              const ctx = new AC(...args);
              ctx.resume = () => new Promise(() => {});
              ctx.suspend();
              return ctx;
            };
          };
          const tab = await openTab(engine, server.url + '?seed=1', { initScript });
          await start(tab);
          await tab.waitFor(() => window.tutorState.waitingForKey, null, 'the title', 15000);
          const page = await tab.evaluate(() => ({ sound: window.tutorState.sound,
            note: (document.getElementById('sound-note') || {}).textContent,
            late: window.tutorState.programAt - window.tutorState.clickAt }));
          assert.equal(page.sound, 'silent');
          assert.match(page.note || '', /No sound/);
          // The page gives the output 3 s; the bound above only ends a page that never gives up.
          assert.ok(page.late >= 2900 && page.late < 15000, `${name}: started ${page.late} ms after the click`);
          await tab.close();
        });
    }
  });
}
