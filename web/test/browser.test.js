// The tutor's page in headless chromium: it loads, a click starts the program, keys typed
// on the page reach it, and the canvas shows, pixel for pixel, what the native headless
// run of the same keys and seed shows.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { describe, test } = require('node:test');
const h = require('./helpers');

// Key scripts run both natively and in the page; every shot:NAME and the end of the run are
// compared frame by frame, the traces event by event, and what they sounded sample by sample.
// Besides the main menu, a wrong answer with spoken feedback chosen at the title, and
// scenarios of tests/scenarios inside the chapters (with their extra command-line words), a
// shot after each line. Not the quick game: its score depends on how fast the answer comes,
// which a real clock cannot repeat to the millisecond.
const scenario = (name) => {
  const base = path.join(h.top, 'tests', 'scenarios', name);
  const args = fs.existsSync(base + '.args') ? fs.readFileSync(base + '.args', 'utf8').trim() : '';
  const keys = h.withShots(fs.readFileSync(base + '.keys', 'utf8'));
  return { name, keys, args: args ? args.split(/\s+/) : [] };
};
const scripted = [
  { name: 'title and main menu', keys: 'shot:title.png Enter 2 shot:menu.png 5 x Up shot:redrawn.png',
    args: [] },
  // Spoken feedback (Enter 1), comparing expressions: ">" on the first, equal, pair is wrong;
  // the tones, then the word, heard out before Esc leaves.
  { name: 'a spoken word', keys: 'Enter 1 3 shot:pair.png > wait:1500 shot:wrong.png Esc Esc',
    args: ['--seed', '408710021'] },
  // The page's machine without the sound card: the melody on the PC speaker.
  { name: 'without the sound card', keys: 'Enter 2 shot:menu.png Esc', args: ['--no-card'] },
  ...(process.env.TUTOR_WEB_SCENARIOS ||
    'help_pages compare_answers multiply_drill numline_example mean_practice ' +
    'division_examples_small')
    .split(/\s+/).filter((n) => n).map(scenario),
];

const f = h.pageFixture();

describe('the page', () => {
  test('says what the tutor is and waits for a click, loading only its static files', async () => {
    const page = await h.openPage(f.browser, f.server.url);
    assert.match(await page.textContent('#start'), /arithmetic tutor for children in grades 2 to 4/);
    assert.match(await page.textContent('h1'), /חשבון לכיתות ב-ד/);
    assert.equal(await page.isEnabled('#go'), true);
    assert.equal(await page.isVisible('#canvas'), false);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.tutorState.started), false);
    const loaded = [...f.server.sent.keys()].sort();
    // The page's files (and, as its service worker takes them for starting offline, the
    // page's other files).
    const pageFiles = ['icon.png', 'index.html', 'page-keys.js', 'page-picture.js', 'page-sound.js',
      'page-start.js', 'page-state.js', 'touch-keys.js', 'tutor.css', 'tutor.data', 'tutor.js',
      'tutor.wasm'];
    for (const name of pageFiles) assert.ok(loaded.includes(name), `${name} was not loaded`);
    let compressed = 0;
    for (const name of pageFiles)
      compressed += zlib.gzipSync(fs.readFileSync(path.join(h.site, name)), { level: 9 }).length;
    assert.ok(compressed < 3 * 1024 * 1024, `${compressed} bytes compressed`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a click starts the program: its title as the native run draws it, crisp at 2x',
    async () => {
      const page = await h.openPage(f.browser, f.server.url + '?seed=1&scale=int');
      await h.clickStart(page);
      await h.waitForKeyWait(page);
      const native = h.nativeRun('');
      assert.equal(h.frameDifference(await h.pageFrame(page), native.end), null);

      // The title waits for a key. 1400 x 1000 holds the frame twice over: every pixel a sharp 2 x 2 square.
      const shown = h.PNG.sync.read(await page.locator('#view').screenshot());
      assert.equal(shown.width, 1280);
      assert.equal(shown.height, 960);
      const scaledDown = Buffer.alloc(640 * 480 * 4);
      let blurred = 0;
      for (let y = 0; y < 960; ++y) {
        for (let x = 0; x < 1280; ++x) {
          const src = (y * 1280 + x) * 4, dst = ((y >> 1) * 640 + (x >> 1)) * 4;
          if ((x & 1) === 0 && (y & 1) === 0) shown.data.copy(scaledDown, dst, src, src + 4);
          else if (shown.data.compare(scaledDown, dst, dst + 4, src, src + 4) !== 0) ++blurred;
        }
      }
      assert.equal(blurred, 0);
      assert.equal(h.frameDifference(scaledDown, native.end), null);

      // The sound output keeps playing from the queue while the program waits.
      // A second of it: however long that takes the output here, it must not run dry.
      const before = await page.evaluate(() => ({ ...window.tutorState, shots: null }));
      await page.waitForFunction((n) => window.tutorState.pulled >= n, before.pulled + 44100, { timeout: 30000 });
      const later = await page.evaluate(() => ({ ...window.tutorState, shots: null }));
      assert.match(later.audio, /^audio-worklet 44100 Hz, shared ring buffer/);
      assert.equal(later.underruns, before.underruns);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test('keys typed on the page reach the program as the native run gets them', async () => {
    const page = await h.openPage(f.browser, f.server.url + '?seed=1&trace=1');
    await h.clickStart(page);
    await h.waitForKeyWait(page);
    // Past the title (no spoken feedback) to the main menu. There Hebrew letters come as
    // code page 862, arrows and F keys as extended codes; browser shortcuts (Ctrl, Alt)
    // are not the program's.
    await page.keyboard.press('Enter');
    await page.keyboard.press('2');
    await page.keyboard.press('5');
    await page.keyboard.press('x');
    await h.pressLayoutKey(page, 'ש', 'KeyA');
    await h.pressLayoutKey(page, 'ת', 'Comma');
    for (const key of ['ArrowUp', 'F1', 'Control+x', 'Alt+y', 'Escape']) await page.keyboard.press(key);
    assert.equal(await h.waitForEnd(page), 0);
    const web = await page.evaluate(() => window.tutorState.trace);
    const native = h.nativeRun('Enter 2 5 x ש ת Up F1 Esc');
    // The title's melody plays on for as long as the title is shown, and a person types
    // slower than a script: its notes (on the FM chip) are left out here.
    const drawn = (t) => h.events(t).filter((e) => !/^(sound|nosound|fm)\b/.test(e));
    assert.deepEqual(drawn(web), drawn(native.trace));
    assert.ok(h.events(web).includes('key 154'));
    // The end of the run leads back to the start screen.
    assert.equal(await page.isVisible('#start'), true);
    assert.match(await page.textContent('#go'), /Start again/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // A page that stands still (its main thread blocked 4 s, as a stopped or suspended
  // machine leaves it) takes that time as a pause: its clock stands through it, and after it
  // the melody plays on from where it was, the native run's samples on both sides of the
  // silence the output played meanwhile.
  test('a page that stood still for 4 s takes it as a pause: the melody plays on from where it was', async (t) => {
    const keys = 'wait:8000 Enter 2 Esc';
    const page = await h.openPage(f.browser, f.server.url + '?' + new URLSearchParams({ seed: '1', trace: '1',
      record: '1', keys }));
    await h.clickStart(page);
    await page.waitForFunction(() => window.tutorState.trace.some((l) => / fm on /.test(l)), null, { timeout: 20000 });
    await page.evaluate(() => {
      for (const end = performance.now() + 4000; performance.now() < end;);
    });
    assert.equal(await h.waitForEnd(page), 0);
    const clock = await h.pageClock(page);
    assert.equal(clock.gaps, 1, 'gaps taken as pauses');
    assert.ok(Math.abs(clock.gapMs - 4000) < 500, `a gap of ${clock.gapMs} ms`);
    const native = h.nativeRun(keys, await h.pageTimeOfDay(page));
    // The keys came when they come natively, on the program's clock.
    assert.deepEqual(h.programAndTick(await page.evaluate(() => window.tutorState.trace)).program,
      h.programAndTick(native.trace).program);
    const played = await h.pageSound(page);
    // The longest silence is the stop: what was played before and after it, joined.
    let best = 0, at = 0;
    for (let i = 0, run = 0; i < played.length; ++i) {
      run = played[i] === 0 ? run + 1 : 0;
      if (run > best) [best, at] = [run, i - run + 1];
    }
    assert.ok(best >= 3 * 44100, `the output's longest silence is ${best} samples`);
    const joined = new Int16Array(played.length - best);
    joined.set(played.subarray(0, at));
    joined.set(played.subarray(at + best), at);
    const stalled = h.stallReport(clock);
    if (stalled) t.diagnostic(stalled);
    assert.equal(h.missingSound(joined, h.soundsToHear(native, stalled ? 150 : 6000)), null);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  for (const c of scripted) {
    test(`scripted run, ${c.name}: frames, events and sound equal the native run's`, async (t) => {
      const q = new URLSearchParams({ seed: '1', trace: '1', record: '1', keys: c.keys,
        args: c.args.join(' ') });
      const page = await h.openPage(f.browser, f.server.url + '?' + q);
      await h.clickStart(page);
      const status = await h.waitForEnd(page);
      const native = h.nativeRun(c.keys, [...c.args, ...await h.pageTimeOfDay(page)]);
      assert.equal(status, native.status);
      const trace = await page.evaluate(() => window.tutorState.trace);
      const web = h.programAndTick(trace);
      const nat = h.programAndTick(native.trace);
      assert.deepEqual(web.program, nat.program);
      // Event for event while the page's clock kept the timeline; after a stall (printed) the
      // melody's notes in order.
      const stalled = h.stallReport(await h.pageClock(page));
      if (!stalled) {
        assert.deepEqual(web.fm, nat.fm, "the FM chip's events, the clock on the timeline");
      } else {
        t.diagnostic(stalled);
        assert.ok(h.fmNotesInOrder(trace, native.trace), "the FM chip's notes in order");
      }
      const digests = await h.pageShotDigests(page);
      // The shots the native run took (one after the last key is never reached).
      const names = fs.readdirSync(native.dir).filter((f) => f.endsWith('.png') && f !== 'end.png');
      assert.ok(names.length > 0);
      assert.deepEqual(Object.keys(digests).sort(), names.sort());
      for (const name of names) {
        if (digests[name] === h.digest(native.frame(name))) continue;
        assert.fail(`${name}: ${h.frameDifference(await h.pageFrame(page, name), native.frame(name))}`);
      }
      assert.equal(h.frameDifference(await h.pageFrame(page), native.end), null, 'end of the run');
      // What the program sounded reached the sound output.
      if (/^\d+ (sound|fm on) /m.test(native.trace))
        assert.ok(await page.evaluate(() => window.tutorState.peak) > 0.1, 'no sound was played');
      const hear = h.soundsToHear(native, 150, { tones: !stalled });
      if (hear.length && !(await h.ranDry(page, t))) assert.equal(h.missingSound(await h.pageSound(page), hear), null);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
