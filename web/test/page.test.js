// The page on the devices children use: the picture fills the window, sharp at fractional
// pixel ratios; the on-screen keys of a tablet or a phone fit beside the picture and reach
// the program as key presses do; the start screen a parent meets first.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test } = require('node:test');
const h = require('./helpers');

const f = h.pageFixture();

// A page in a browser context of its own (viewport, pixel ratio, touch), loaded.
async function openDevice(device, query = '') {
  const context = await f.browser.newContext(device);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(f.server.url + query);
  await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
  page.done = () => context.close();
  return page;
}

// Where an element stands, in CSS pixels.
const box = (page, selector) => page.locator(selector).boundingBox();

// The pixels of a page screenshot (device pixels) and how to read one.
async function screenshot(page) {
  const png = h.PNG.sync.read(await page.screenshot());
  const at = (x, y) => png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 3);
  return { png, at };
}

// The picture in a screenshot against the frame the program drew (RGBA, 640 x 480), the
// view's place given in device pixels: the device pixel at every frame pixel's centre shows
// its colour exactly, and a device pixel shows another colour only within one device pixel
// of an edge between frame pixels, and then one between the colours that meet there.
function comparePicture(shot, frame, x0, y0, w, h) {
  const sx = w / 640, sy = h / 480;
  const colour = (fx, fy) => frame.subarray((fy * 640 + fx) * 4, (fy * 640 + fx) * 4 + 3);
  const clamp = (v, n) => Math.min(n - 1, Math.max(0, v));
  let centres = 0, blended = 0, stray = null;
  for (let fy = 0; fy < 480; ++fy) {
    for (let fx = 0; fx < 640; ++fx) {
      const got = shot.at(x0 + Math.floor((fx + 0.5) * sx), y0 + Math.floor((fy + 0.5) * sy));
      if (got.compare(colour(fx, fy)) !== 0) ++centres;
    }
  }
  for (let y = 0; y < h && !stray; ++y) {
    for (let x = 0; x < w; ++x) {
      const got = shot.at(x0 + x, y0 + y);
      const fx = clamp(Math.floor((x + 0.5) / sx), 640), fy = clamp(Math.floor((y + 0.5) / sy), 480);
      if (got.compare(colour(fx, fy)) === 0) continue;
      ++blended;
      const xa = clamp(Math.floor((x - 0.5) / sx), 640), xb = clamp(Math.floor((x + 1.5) / sx), 640);
      const ya = clamp(Math.floor((y - 0.5) / sy), 480), yb = clamp(Math.floor((y + 1.5) / sy), 480);
      let inside = xa !== xb || ya !== yb;
      for (let c = 0; c < 3 && inside; ++c) {
        let lo = 255, hi = 0;
        for (let v = ya; v <= yb; ++v) {
          for (let u = xa; u <= xb; ++u) {
            lo = Math.min(lo, colour(u, v)[c]);
            hi = Math.max(hi, colour(u, v)[c]);
          }
        }
        inside = got[c] >= lo - 1 && got[c] <= hi + 1;
      }
      if (!inside) {
        stray = `device pixel (${x}, ${y}) of the picture shows ${[...got]}, frame pixel ` +
          `(${fx}, ${fy}) is ${[...colour(fx, fy)]}`;
        break;
      }
    }
  }
  return { centres, blended: blended / (w * h), stray };
}

// The view's place in device pixels.
async function viewPlace(page, dpr) {
  const r = await box(page, '#view');
  return { x: Math.round(r.x * dpr), y: Math.round(r.y * dpr), w: Math.round(r.width * dpr),
    h: Math.round(r.height * dpr), css: r };
}

describe('the picture', () => {
  // Full-HD screens at 125% and 150% (the window's inner size in CSS pixels), whole
  // multiples asked for with scale=int, and windows smaller than the frame.
  const cases = [
    { name: 'a full-HD screen at 125%', viewport: { width: 1536, height: 864 }, dpr: 1.25, exact: true },
    { name: 'a full-HD screen at 150%', viewport: { width: 1280, height: 720 }, dpr: 1.5, exact: true },
    { name: 'scale=int at 125%', viewport: { width: 1536, height: 864 }, dpr: 1.25, exact: true,
      query: '&scale=int', whole: 2 },
    { name: 'a small window', viewport: { width: 560, height: 420 }, dpr: 1 },
    { name: 'a small window with scale=int', viewport: { width: 600, height: 500 }, dpr: 1,
      query: '&scale=int' },
  ];
  for (const c of cases) {
    test(`${c.name}: the whole frame, 4:3, as large as the window allows`, async (t) => {
      const page = await openDevice({ viewport: c.viewport, deviceScaleFactor: c.dpr },
        '?seed=1' + (c.query || ''));
      await h.clickStart(page);
      await h.waitForKeyWait(page);
      await h.painted(page);
      const frame = await h.pageFrame(page);
      assert.equal(h.frameDifference(frame, h.nativeRun('').end), null);
      const v = await viewPlace(page, c.dpr);
      const { width: W, height: H } = c.viewport;
      // Inside the window, above the bar, and 4:3 to the device pixel.
      assert.ok(v.css.x >= 0 && v.css.y >= 0 && v.css.x + v.css.width <= W &&
        v.css.y + v.css.height <= H - 32 + 0.01, JSON.stringify(v.css));
      assert.ok(Math.abs(v.w * 3 - v.h * 4) <= 4, `${v.w} x ${v.h}`);
      if (c.whole) {
        assert.deepEqual([v.w, v.h], [640 * c.whole, 480 * c.whole]);
      } else {
        // Filling the room that the bar leaves (≥ 90% of the shorter side on a full screen).
        const room = Math.min(W / 640, (H - 32) / 480);
        assert.ok(v.css.height >= 480 * room * 0.95, `${v.css.height} of ${480 * room}`);
        if (c.exact) assert.ok(v.css.height >= 0.9 * Math.min(W, H), `${v.css.height} CSS px`);
      }
      if (c.exact) {
        const shot = await screenshot(page);
        assert.equal(shot.png.width, Math.round(W * c.dpr));
        const seen = comparePicture(shot, frame, v.x, v.y, v.w, v.h);
        t.diagnostic(`${v.w} x ${v.h} device pixels, ${(100 * v.css.height / Math.min(W, H)).toFixed(1)} % ` +
          `of the shorter side, ${(100 * seen.blended).toFixed(1)} % of them blended`);
        assert.equal(seen.stray, null);
        assert.equal(seen.centres, 0, `${seen.centres} frame pixels' centres show another colour`);
        if (c.whole) assert.equal(seen.blended, 0);
        else assert.ok(seen.blended < 0.2, `${(100 * seen.blended).toFixed(1)} % blended`);
      }
      // No on-screen keys on a device without touch.
      assert.equal(await page.isVisible('#touch-keys'), false);
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }
});

// How many key codes the program has read (the page opened with trace=1).
const keysRead = (page) =>
  page.evaluate(() => window.tutorState.trace.filter((l) => /^\d+ key /.test(l)).length);

// A key script's words as the on-screen keys' texts.
const keyText = { Enter: 'Enter', Esc: 'Escape', Bksp: 'Backspace', Up: 'ArrowUp',
  Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight' };

// Waits until the program has read more than `before` keys and waits again: for a key, or,
// where it polls the keyboard in an animation (no trace lines), for a second of quiet.
async function afterKey(page, before) {
  await page.waitForFunction((n) => window.tutorState.trace.filter((l) => /^\d+ key /.test(l)).length > n,
    before, { timeout: 15000 });
  await page.evaluate(() => new Promise((resolve) => {
    const s = window.tutorState;
    let length = s.trace.length, quiet = 0;
    const poll = setInterval(() => {
      quiet = s.trace.length === length ? quiet + 50 : 0;
      length = s.trace.length;
      if (s.waitingForKey || quiet >= 1000) {
        clearInterval(poll);
        resolve();
      }
    }, 50);
  }));
}

// Taps the on-screen key, and waits until the program has read it and waits again.
async function tapKey(page, word) {
  const before = await keysRead(page);
  await page.locator(`#touch-keys [data-key="${keyText[word] || word}"]`).tap();
  await afterKey(page, before);
}

// Taps the picture at a pixel of the frame once the program has drawn a key there, and
// waits as tapKey() does.
async function tapPicture(page, fx, fy) {
  await page.waitForFunction(([x, y]) => window.tutorState.spots.some((s) =>
    x >= s.x0 && x <= s.x1 && y >= s.y0 && y <= s.y1), [fx, fy], { timeout: 15000 })
    .catch(async (e) => {
      throw new Error(`no key drawn at (${fx}, ${fy}): ${JSON.stringify(await page.evaluate(() => window.tutorState.spots))}`, { cause: e });
    });
  const v = await box(page, '#view');
  const before = await keysRead(page);
  await page.touchscreen.tap(v.x + (fx + 0.5) * v.width / 640, v.y + (fy + 0.5) * v.height / 480);
  await afterKey(page, before);
}

// What the page shows where, in CSS pixels (run in the page): the picture, the bar and its
// buttons, the line that says to turn a phone (when shown) and every on-screen key shown,
// with its group and at how many of 25 points over it another element lies.
function seenLayout() {
  const rect = (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.left, y: b.top, width: b.width, height: b.height };
  };
  const hint = document.getElementById('turn-hint');
  const covered = (k) => {
    const r = k.getBoundingClientRect();
    let n = 0;
    for (let i = 0; i < 5; ++i) {
      for (let j = 0; j < 5; ++j) {
        const e = document.elementFromPoint(r.left + r.width * (i + 0.5) / 5, r.top + r.height * (j + 0.5) / 5);
        if (!e || !k.contains(e)) ++n;
      }
    }
    return n;
  };
  const main = window.touchKeys.mainKeys;
  return {
    W: document.documentElement.clientWidth,
    H: window.innerHeight,
    picture: rect(document.getElementById('view')),
    bar: rect(document.getElementById('bar')),
    buttons: [...document.querySelectorAll('#bar button')].map((b) => ({ key: b.id, ...rect(b) })),
    hint: hint && !hint.hidden ? { ...rect(hint), text: hint.textContent.replace(/\s+/g, ' ') } : null,
    keys: [...document.querySelectorAll('#touch-keys .key')].filter((k) => k.getClientRects().length)
      .map((k) => ({ key: k.dataset.key, main: main.includes(k.dataset.key), covered: covered(k), ...rect(k) })),
    main,
  };
}

// The keys shown besides the main ones.
const extrasShown = (page) => page.evaluate(() => [...document.querySelectorAll('#touch-keys .key')]
  .filter((k) => k.getClientRects().length && !window.touchKeys.mainKeys.includes(k.dataset.key))
  .map((k) => k.dataset.key).sort());

// Checks a layout seen in a window: the main keys and the extras expected, none smaller than
// 56 CSS px, each inside the window with nothing over it, the bar's buttons inside it on one
// line, and the main keys where the thumbs are (at the foot of an upright screen, at the
// lower right of a phone held sideways, within 320 px (60 mm) of a lower corner of a tablet held
// sideways). Returns the smallest key.
function checkLayout(s, extras, who, e = {}) {
  const { W, H } = s;
  const at = (r) => `${r.key || ''} ${JSON.stringify([r.x, r.y, r.width, r.height].map(Math.round))}`;
  const inside = (r) => r.x >= -0.01 && r.y >= -0.01 && r.x + r.width <= W + 0.01 && r.y + r.height <= H + 0.01;
  const apart = (a, b) => a.x + a.width <= b.x + 0.01 || b.x + b.width <= a.x + 0.01 ||
    a.y + a.height <= b.y + 0.01 || b.y + b.height <= a.y + 0.01;
  const union = (rs) => {
    const x = Math.min(...rs.map((r) => r.x)), y = Math.min(...rs.map((r) => r.y));
    return { x, y, width: Math.max(...rs.map((r) => r.x + r.width)) - x,
      height: Math.max(...rs.map((r) => r.y + r.height)) - y };
  };
  const { picture, bar, hint, keys } = s;
  assert.ok(inside(picture), `${who}: the picture at ${at(picture)}`);
  if (e.share) assert.ok(picture.height >= e.share * H - 0.01,
    `${who}: the picture is ${picture.height} of ${H} CSS px high, less than ${100 * e.share} %`);
  assert.deepEqual(keys.map((r) => r.key).sort(), [...s.main, ...extras].sort(), `${who}: the keys shown`);
  for (const b of s.buttons) {
    assert.ok(inside(b), `${who}: the button ${at(b)} is outside the window`);
    assert.ok(b.height <= 30, `${who}: the button ${at(b)} wraps`);
  }
  const parts = [picture, bar, ...(hint ? [hint] : [])];
  for (const r of keys) {
    assert.ok(r.width >= 56 && r.height >= 56, `${who}: ${at(r)} is smaller than 56 px`);
    assert.ok(inside(r), `${who}: ${at(r)} is outside the window`);
    assert.equal(r.covered, 0, `${who}: another element lies over ${r.covered} of 25 points of ${at(r)}`);
    for (const o of parts) assert.ok(apart(r, o), `${who}: ${at(r)} lies over ${at(o)}`);
    for (const o of keys) if (o !== r) assert.ok(apart(r, o), `${who}: ${at(r)} and ${at(o)} overlap`);
  }
  const mainKeys = keys.filter((r) => r.main), main = union(mainKeys);
  if (W <= H) {
    assert.ok(main.y + main.height >= bar.y - 16, `${who}: the main keys at ${at(main)}`);
  } else if (H < 600) {
    assert.ok(main.x + main.width >= W - 16 && main.y + main.height >= H - 16,
      `${who}: the main keys at ${at(main)}`);
  } else {
    for (const r of mainKeys) {
      const cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      const reach = Math.min(Math.hypot(cx, H - cy), Math.hypot(W - cx, H - cy));
      assert.ok(reach <= 320, `${who}: ${at(r)} is ${Math.round(reach)} px from the lower corners`);
    }
  }
  if (hint) {
    assert.ok(inside(hint), `${who}: the line at ${at(hint)}`);
    assert.match(hint.text, /[\u05d0-\u05ea]/);
    assert.match(hint.text, /turn the phone sideways/i);
  }
  if (e.hint) assert.ok(hint, `${who}: no line to turn the phone`);
  return Math.min(...keys.map((r) => Math.min(r.width, r.height)));
}

// Touch contexts at the devices' pixel ratios: a phone's below 600 CSS px on its shorter
// side, a tablet's above.
const tablet = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true });
const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3, hasTouch: true,
  isMobile: true });
const device = (width, height) => (Math.min(width, height) < 600 ? phone : tablet)(width, height);

const kCalculatorKeys = ['*', '+', '-', '/', '=', 'c'];
// To the mean's calculator: the title, no voice, the mean, its explanation, its example.
const kToCalculator = 'Enter 2 1 Enter Enter';

// Where a failing run leaves the screenshots, by size: tutor-touch/WxH.png (the title) and
// WxH-calculator.png.
const shots = path.join(require('node:os').tmpdir(), 'tutor-touch');

describe('the on-screen keys', () => {
  // Phones upright and sideways (some with their browsers' bars taking part of the
  // screen), tablets both ways, a laptop's touch screen: at the title, which reads no other
  // key, and in the calculator, which reads six.
  const sizes = ['320x480', '360x512', '360x560', '360x640', '390x664', '390x844', '412x480',
    '640x360', '750x340', '844x390', '768x1024', '1024x768', '1280x800'];
  for (const size of sizes) {
    test(`${size}: every key of 56 CSS px or more, inside the window, nothing over it`, async (t) => {
      const [W, H] = size.split('x').map(Number);
      const page = await openDevice(device(W, H), '?seed=1&trace=1');
      fs.mkdirSync(shots, { recursive: true });
      const look = async (name, check) => {
        const s = await page.evaluate(seenLayout);
        try {
          const key = check(s);
          t.diagnostic(`${name}: keys ${key} CSS px (${await page.locator('#touch-keys').getAttribute('data-layout')}), ` +
            `the picture ${s.picture.width} x ${s.picture.height}, ${(100 * s.picture.height / H).toFixed(1)} % of the height`);
        } catch (err) {
          fs.writeFileSync(path.join(shots, `${size}${name === 'title' ? '' : '-' + name}.png`), await page.screenshot());
          throw err;
        }
      };
      await page.locator('#go').tap();
      await h.waitForKeyWait(page);
      await look('title', (s) => checkLayout(s, [], size));
      for (const word of kToCalculator.split(' ')) await tapKey(page, word);
      await look('calculator', (s) => checkLayout(s, kCalculatorKeys, `${size}, the calculator`));
      assert.deepEqual(page.errors, []);
      await page.done();
    });
  }

  // Through the chapters by the on-screen keys alone, on a tablet held sideways: at each
  // input only the keys it reads besides the main ones; the same run as with the keys typed.
  test('each screen shows the keys it reads; taps reach the chapters as typed keys do', async () => {
    // Each tap, and the other keys shown after it where they are looked at.
    const walk = [['Enter', []], ['2', []], ['0', ['+', '-']], ['Enter'], ['+'], ['-', ['+', '-']],
      ['Esc', []], ['3', ['<', '=', '>']], ['>', []], ['Enter', ['<', '=', '>']], ['<'], ['Enter'],
      ['='], ['Esc'], ['4', []], ['1'], ['1', ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'ArrowUp']],
      ['Up'], ['Up'], ['Right'], ['Left'], ['Down'], ['Esc'], ['Esc', []], ['1', ['M', 'P']], ['P'],
      ['M', ['M', 'P']], ['Enter', []]];
    const page = await openDevice(tablet(1024, 768), '?seed=1&trace=1');
    await page.locator('#go').tap();
    await h.waitForKeyWait(page);
    assert.deepEqual(await extrasShown(page), []);
    for (const [word, extras] of walk) {
      await tapKey(page, word);
      if (!extras) continue;
      // The program says so once it waits at the input, after a screen's animation.
      const want = [...extras].sort();
      await page.waitForFunction((w) => window.tutorState.waitingForKey &&
        JSON.stringify([...document.querySelectorAll('#touch-keys .key')].filter((k) =>
          k.getClientRects().length && !window.touchKeys.mainKeys.includes(k.dataset.key))
          .map((k) => k.dataset.key).sort()) === w, JSON.stringify(want), { timeout: 15000 })
        .catch(() => {});
      assert.deepEqual(await extrasShown(page), want, `after ${word}`);
    }
    await h.waitForKeyWait(page);
    const words = walk.map(([w]) => w);
    const native = h.nativeRun(words.join(' wait:150 '));
    const drawn = (tr) => h.events(tr).filter((e) => !/^(sound|nosound|fm|end|exit)\b/.test(e));
    assert.deepEqual(drawn(await page.evaluate(() => window.tutorState.trace)), drawn(native.trace));
    assert.equal(h.frameDifference(await h.pageFrame(page), native.end), null);
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  // The program's own keys and lines, tapped on the picture: the title, the question, the
  // menu's line 1, the prompts to go on, and the calculator's drawn keys; other runs open the
  // number line's practice by the menu's line 2 and its own line 2, and the times table's
  // first level and examples by lines 4, 1 and 1. The same runs as with the keys typed.
  test('taps on the picture where the program drew a key: the menu\'s lines, the calculator', async () => {
    const drawn = (tr) => h.events(tr).filter((e) => !/^(sound|nosound|fm|end|exit)\b/.test(e));
    const calculator = (k) => {  // the centre of a drawn key: its column and row on the body
      const at = { 7: [0, 0], 8: [1, 0], 9: [2, 0], 4: [0, 1], 5: [1, 1], 6: [2, 1], 1: [0, 2],
        2: [1, 2], 3: [2, 2], '=': [2, 3], '+': [3.5, 3], Esc: [4.5, 4] }[k];
      return [440 + 18 + 32 * at[0], 200 + 56 + 32 * at[1]];
    };
    const runs = [
      [['Enter', 320, 240], ['2', 245, 227], ['1', 320, 108], ['Enter', 90, 464], ['Enter', 150, 467],
        ...['1', '2', '+', '3', '=', 'Esc'].map((k) => [k, ...calculator(k)])],
      [['Enter', 100, 400], ['1', 120, 227], ['2', 320, 138], ['2', 320, 142]],
      [['Enter', 100, 400], ['2', 245, 227], ['4', 320, 198], ['1', 320, 180], ['1', 320, 356]],
    ];
    for (const taps of runs) {
      const page = await openDevice(phone(844, 390), '?seed=1&trace=1');
      await page.locator('#go').tap();
      await h.waitForKeyWait(page);
      for (const [, fx, fy] of taps) await tapPicture(page, fx, fy);
      const native = h.nativeRun(taps.map(([w]) => w).join(' wait:150 '));
      assert.deepEqual(drawn(await page.evaluate(() => window.tutorState.trace)), drawn(native.trace));
      // The frame where it stands still (the answer's cursor blinks after the calculator).
      if (await page.evaluate(() => window.tutorState.waitingForKey))
        assert.equal(h.frameDifference(await h.pageFrame(page), native.end), null);
      assert.deepEqual(page.errors, []);
      await page.done();
    }
  });

  // At the main menu Esc ends the program: on the screen's keys it asks first (the key lit,
  // the second touch ends it); elsewhere one touch is Esc. A short touch on the Keys button
  // leaves the keys; only a held one hides them.
  test('Esc at the main menu needs a second touch; the Keys button a held one', async () => {
    const page = await openDevice(phone(844, 390), '?seed=1&trace=1');
    await page.locator('#go').tap();
    await h.waitForKeyWait(page);
    await tapKey(page, 'Enter');
    await tapKey(page, '2');
    const esc = page.locator('#touch-keys [data-key="Escape"]');
    await esc.tap();
    await page.waitForTimeout(500);
    assert.equal(await esc.evaluate((b) => b.classList.contains('armed')), true);
    assert.ok(!(await page.evaluate(() => window.tutorState.trace)).some((l) => / key 27$/.test(l)),
      'one touch on Esc reached the program');
    assert.equal(await page.evaluate(() => window.tutorState.ended), null);
    // A chapter's Esc is one touch: at the comparisons a wrong answer, then the way out.
    await tapKey(page, '3');
    assert.equal(await esc.evaluate((b) => b.classList.contains('armed')), false);
    await tapKey(page, 'Esc');
    await tapKey(page, 'Esc');
    await h.waitForKeyWait(page);
    await esc.tap();
    await esc.tap();
    await page.waitForFunction(() => window.tutorState.ended !== null);
    assert.equal(await page.evaluate(() => window.tutorState.ended), 0);

    const keys = await openDevice(phone(844, 390), '?seed=1');
    await keys.locator('#go').tap();
    await h.waitForKeyWait(keys);
    await keys.locator('#keys-toggle').tap();
    assert.equal(await keys.isVisible('#touch-keys'), true, 'a short touch hid the keys');
    const b = await box(keys, '#keys-toggle');
    const cdp = await keys.context().newCDPSession(keys);
    const point = [{ x: b.x + b.width / 2, y: b.y + b.height / 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await keys.waitForTimeout(700);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await keys.waitForFunction(() => document.getElementById('touch-keys').hidden);
    // Hidden by hand, a touch elsewhere does not bring them back; the button does.
    await keys.touchscreen.tap(300, 100);
    await keys.waitForTimeout(200);
    assert.equal(await keys.isVisible('#touch-keys'), false);
    await keys.locator('#keys-toggle').tap();
    assert.equal(await keys.isVisible('#touch-keys'), true);
    assert.deepEqual([...page.errors, ...keys.errors], []);
    await page.done();
    await keys.done();
  });

  // Turned: the same page lays itself out again.
  test('a phone turned from upright to sideways and back', async () => {
    const page = await openDevice(phone(390, 844), '?seed=1');
    await page.locator('#go').tap();
    await h.waitForKeyWait(page);
    checkLayout(await page.evaluate(seenLayout), [], 'upright', { hint: true });
    await page.setViewportSize({ width: 844, height: 390 });
    await h.painted(page);
    checkLayout(await page.evaluate(seenLayout), [], 'turned sideways', { share: 0.85 });
    await page.setViewportSize({ width: 390, height: 844 });
    await h.painted(page);
    checkLayout(await page.evaluate(seenLayout), [], 'upright again', { hint: true });
    await page.done();
  });

  // The layout in every engine (at a pixel ratio of 1, the keys asked for with touch=1).
  test('in chromium, firefox and WebKit alike', async (t) => {
    const { enginesToTest, launchEngine } = require('./engines');
    for (const name of enginesToTest()) {
      const engine = await launchEngine(name);
      try {
        for (const [width, height] of [[1024, 768], [844, 390], [390, 844], [320, 480]]) {
          const tab = await engine.open(f.server.url + '?seed=1&touch=1', { width, height });
          const size = await tab.evaluate(() => [window.innerWidth, window.innerHeight]);
          if (size[0] !== width || size[1] !== height) {
            t.diagnostic(`${name}: a window of ${size.join(' x ')} for ${width} x ${height}: left out`);
            await tab.close();
            continue;
          }
          await tab.waitFor(() => window.tutorState && window.tutorState.ready, null, 'the page');
          await tab.click('#go');
          await tab.waitFor(() => window.tutorState.waitingForKey, null, 'the title', 30000);
          checkLayout(await tab.evaluate(seenLayout), [], `${name}, ${width} x ${height}`);
          assert.deepEqual(tab.errors, []);
          await tab.close();
        }
      } finally {
        await engine.close();
      }
    }
  });
});

describe('the on-screen keys on a computer', () => {
  test('on a computer: hidden, shown by the bar\'s button or touch=1, and their taps are keys',
    async () => {
      let page = await openDevice({ viewport: { width: 1400, height: 1000 } }, '?seed=1&trace=1');
      await h.clickStart(page);
      await h.waitForKeyWait(page);
      assert.equal(await page.isVisible('#touch-keys'), false);
      const alone = await box(page, '#view');
      await page.click('#keys-toggle');
      assert.equal(await page.isVisible('#touch-keys'), true);
      const beside = await box(page, '#view');
      assert.ok(beside.height < alone.height && beside.height >= 0.8 * alone.height,
        `${beside.height} beside the keys, ${alone.height} alone`);
      // Clicked with a mouse, a key is a key press too: Enter passes the title.
      await page.click('#touch-keys [data-key="Enter"]');
      await page.waitForFunction(() => window.tutorState.trace.some((l) => / key 13$/.test(l)));
      await page.click('#keys-toggle');
      assert.equal(await page.isVisible('#touch-keys'), false);
      await page.done();

      page = await openDevice({ viewport: { width: 1400, height: 1000 } }, '?touch=1');
      await h.clickStart(page);
      assert.equal(await page.isVisible('#touch-keys'), true);
      await page.done();
    });
});

describe('the start screen', () => {
  test('the Start button has the focus: Enter starts, and does not reach the program', async () => {
    const page = await openDevice({ viewport: { width: 1400, height: 1000 } }, '?seed=1&trace=1');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'go');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.tutorState.started);
    await h.waitForKeyWait(page);
    // The title's prompt takes the next key, and it is the first the program reads (an
    // Enter that had reached it would come before).
    await page.keyboard.press('5');
    await page.waitForFunction(() => window.tutorState.trace.some((l) => /^\d+ key 53$/.test(l)));
    assert.deepEqual((await page.evaluate(() => window.tutorState.trace)).filter((l) => / key /.test(l))
      .map((l) => l.split(' ').pop()), ['53']);
    assert.deepEqual(page.errors, []);
    await page.done();
  });

  test('says which keys the program uses, in Hebrew and in English', async () => {
    const page = await openDevice({ viewport: { width: 1400, height: 1000 } });
    const [he, en] = await page.locator('#key-help p').allTextContents();
    for (const key of ['0', '8', '9', 'Esc']) {
      assert.ok(he.includes(key), `${key} in the Hebrew text`);
      assert.ok(en.includes(key), `${key} in the English text`);
    }
    assert.match(he, /בתפריט הראשי/);
    assert.match(he, /חילוק ארוך/);
    assert.match(en, /main menu/);
    assert.match(en, /long division/);
    assert.equal(await page.isVisible('#key-help'), true);
    await page.done();
  });

  test('F5 is left to the browser (it reloads the page); F1 and F6 are the program\'s', async () => {
    const page = await openDevice({ viewport: { width: 1400, height: 1000 } }, '?seed=1&trace=1');
    await h.clickStart(page);
    await h.waitForKeyWait(page);
    await page.evaluate(() => {
      window.prevented = {};
      window.addEventListener('keydown', (e) => { window.prevented[e.key] = e.defaultPrevented; });
    });
    // The title takes any key: F1 passes it, F6 is read at the spoken-feedback question.
    for (const key of ['F1', 'F6']) await page.keyboard.press(key);
    await page.waitForFunction(() => window.tutorState.trace.filter((l) => /^\d+ key /.test(l)).length >= 4);
    const reloaded = page.waitForEvent('load', { timeout: 3000 }).then(() => true, () => false);
    await page.keyboard.press('F5');
    const seen = await page.evaluate(() => [window.prevented, window.tutorState.trace]).catch(() => null);
    if (seen && seen[0]) {
      assert.deepEqual(seen[0], { F1: true, F6: true, F5: false });
      assert.ok(!seen[1].some((l) => /^\d+ key 63$/.test(l)), 'F5 reached the program');
    }
    // Where the browser reloads on F5 by itself (a headless one may not), the page is new.
    if (await reloaded) assert.equal(await page.evaluate(() => window.tutorState.started), false);
    await page.done();
  });
});

describe('installed as an app', () => {
  // The icons a launcher asks for (192 and 512 pixels, any purpose and maskable) load in the
  // browser at the sizes the manifest gives; a maskable one is opaque, with only its
  // background outside the middle 80 % that every launcher's shape keeps.
  test('the manifest\'s icons, the maskable ones inside their safe zone; the page\'s description', async () => {
    const page = await openDevice({ viewport: { width: 1024, height: 768 } });
    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
    const loaded = await page.evaluate((icons) => Promise.all(icons.map((i) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
      img.onerror = () => resolve('not loaded');
      img.src = new URL(i.src, document.querySelector('link[rel="manifest"]').href).href;
    }))), manifest.icons);
    assert.deepEqual(loaded, manifest.icons.map((i) => i.sizes));
    const purposes = (i) => (i.purpose || 'any').split(' ');
    for (const [size, purpose] of [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']])
      assert.ok(manifest.icons.some((i) => i.sizes === size && purposes(i).includes(purpose)),
        `${size} ${purpose}`);
    for (const icon of manifest.icons.filter((i) => purposes(i).includes('maskable'))) {
      const png = h.PNG.sync.read(fs.readFileSync(path.join(h.site, icon.src)));
      const n = png.width, px = (x, y) => png.data.readUInt32BE((y * n + x) * 4);
      const background = px(0, 0);
      let outside = 0, opaque = true;
      for (let y = 0; y < n; ++y) {
        for (let x = 0; x < n; ++x) {
          if (png.data[(y * n + x) * 4 + 3] !== 255) opaque = false;
          const far = Math.hypot(Math.max(Math.abs(x - n / 2), Math.abs(x + 1 - n / 2)),
            Math.max(Math.abs(y - n / 2), Math.abs(y + 1 - n / 2)));
          if (far > 0.4 * n && px(x, y) !== background) ++outside;
        }
      }
      assert.ok(opaque, `${icon.src} is not opaque`);
      assert.equal(outside, 0, `${icon.src}: ${outside} pixels of the picture outside the safe zone`);
    }
    const description = await page.getAttribute('meta[name="description"]', 'content');
    assert.match(description, /[\u05d0-\u05ea]/);
    assert.match(description, /arithmetic tutor/i);
    await page.done();
  });
});

describe('the end of a refused run', () => {
  // A token of thousands of characters in a malformed keys=: the note says why, cut and
  // wrapped inside a phone's screen.
  test('a malformed keys= with a very long token: the note stays inside the screen', async () => {
    const token = 'x'.repeat(5000);
    const page = await openDevice({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
      isMobile: true }, '?' + new URLSearchParams({ keys: `Enter ${token} 5` }));
    await page.locator('#go').tap();
    await page.waitForFunction(() => window.tutorState.ended !== null);
    const seen = await page.evaluate(() => {
      const note = document.getElementById('note');
      const b = note.getBoundingClientRect();
      return { text: note.textContent, right: b.right, left: b.left, width: innerWidth,
        scroll: document.documentElement.scrollWidth };
    });
    assert.match(seen.text, /status 2/);
    assert.match(seen.text, /unknown token 'xxxx/);
    assert.ok(seen.text.length < 1000, `${seen.text.length} characters`);
    assert.ok(seen.left >= 0 && seen.right <= seen.width, JSON.stringify(seen));
    assert.ok(seen.scroll <= seen.width, `the page is ${seen.scroll} px wide in a ${seen.width} px window`);
    fs.writeFileSync(path.join(require('node:os').tmpdir(), 'tutor-end-note.png'), await page.screenshot());
    await page.done();
  });
});
