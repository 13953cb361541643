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

// Taps the key, then waits until the program has read it and waits again: for a key, or,
// where it polls the keyboard in an animation (no trace lines), for a second of quiet.
async function tapKey(page, word) {
  const key = keyText[word] || word;
  const before = await keysRead(page);
  await page.locator(`#touch-keys [data-key="${key}"]`).tap();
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

// What the page shows where, in CSS pixels (run in the page): the picture, the bar, the
// line that says to turn a phone (when shown) and every on-screen key, with its group.
function seenLayout() {
  const rect = (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.left, y: b.top, width: b.width, height: b.height };
  };
  const hint = document.getElementById('turn-hint');
  return {
    W: document.documentElement.clientWidth,
    H: window.innerHeight,
    picture: rect(document.getElementById('view')),
    bar: rect(document.getElementById('bar')),
    hint: hint && !hint.hidden ? { ...rect(hint), text: hint.textContent.replace(/\s+/g, ' ') } : null,
    keys: [...document.querySelectorAll('#touch-keys .key')].filter((k) => k.getClientRects().length)
      .map((k) => ({ key: k.dataset.key, main: !!k.closest('.main'), ...rect(k) })),
    all: window.touchKeys.keys,
  };
}

// The keys every screen uses; the others are grouped apart.
const kMainKeys = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Enter', 'Escape', 'Backspace'];

// Checks a layout seen in a window against what the device needs (e: the least key, the
// picture's least share of the window's height, keys beside the picture, the line to turn
// the phone); returns the smallest key.
function checkLayout(s, e, who) {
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
  assert.ok(picture.height >= e.share * H - 0.01,
    `${who}: the picture is ${picture.height} of ${H} CSS px high, less than ${100 * e.share} %`);
  assert.deepEqual(keys.map((r) => r.key).sort(), [...s.all].sort(), `${who}: the keys shown`);
  const parts = [picture, bar, ...(hint ? [hint] : [])];
  for (const r of keys) {
    assert.ok(r.width >= e.key && r.height >= e.key, `${who}: ${at(r)} is smaller than ${e.key} px`);
    assert.ok(inside(r), `${who}: ${at(r)} is outside the window`);
    for (const o of parts) assert.ok(apart(r, o), `${who}: ${at(r)} lies over ${at(o)}`);
    for (const o of keys) if (o !== r) assert.ok(apart(r, o), `${who}: ${at(r)} and ${at(o)} overlap`);
    assert.equal(r.main, kMainKeys.includes(r.key), `${who}: ${r.key} in the wrong group`);
    if (e.beside) assert.ok(r.x + r.width <= picture.x + 0.01 || r.x >= picture.x + picture.width - 0.01,
      `${who}: ${at(r)} is above or below the picture`);
  }
  // The main keys together, apart from the others, where the right thumb rests: at the
  // window's lower right corner beside the picture, at its foot (above the bar) under it.
  const main = union(keys.filter((r) => r.main)), more = union(keys.filter((r) => !r.main));
  const gap = Math.max(more.x - main.x - main.width, main.x - more.x - more.width,
    more.y - main.y - main.height, main.y - more.y - more.height);
  assert.ok(gap >= 12, `${who}: the main keys ${at(main)} and the others ${at(more)} ${gap} px apart`);
  if (e.hint) {
    assert.ok(main.y + main.height >= bar.y - 16 && main.y > more.y, `${who}: the main keys at ${at(main)}`);
  } else {
    assert.ok(main.x + main.width >= W - 16 && main.y + main.height >= H - 16,
      `${who}: the main keys at ${at(main)}`);
  }
  // Held upright, the line says in Hebrew and English to turn the phone, outside the whole
  // picture, which stays as wide as the window allows.
  if (e.hint) {
    assert.ok(hint, `${who}: no line to turn the phone`);
    assert.ok(inside(hint), `${who}: the line at ${at(hint)}`);
    assert.match(hint.text, /[\u05d0-\u05ea]/);
    assert.match(hint.text, /turn the phone sideways/i);
    assert.ok(picture.width >= W - 2 * 8 - 4, `${who}: the picture is ${picture.width} px wide`);
  } else {
    assert.equal(hint, null, `${who}: a line to turn the phone`);
  }
  return Math.min(...keys.map((r) => Math.min(r.width, r.height)));
}

describe('the on-screen keys', () => {
  // Tablets held sideways, a phone held sideways and upright (touch contexts at the devices'
  // pixel ratios). Two walk through chapters by taps alone: the tablet through the help
  // pages, the comparisons, the times-table explorer and the mean's explanation; the phone
  // through the mean's calculator and an answer mended with Backspace. Keys for a child's
  // finger on a tablet (larger on larger ones), an adult's at least on a phone.
  const tablet = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true });
  const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3, hasTouch: true,
    isMobile: true });
  const devices = [
    { name: 'a tablet, 1024 x 768', device: tablet(1024, 768), expect: { key: 56, share: 0.75 },
      taps: 'Enter 2 0 Enter + - Esc 3 > Enter < Enter = Esc 4 1 1 Up Up Right Left Down Esc Esc 1 P M Enter' },
    { name: 'a tablet, 1180 x 820', device: tablet(1180, 820), expect: { key: 64, share: 0.75 } },
    { name: 'a tablet, 1366 x 1024', device: tablet(1366, 1024), expect: { key: 72, share: 0.75 } },
    { name: 'a phone held sideways, 844 x 390', device: phone(844, 390),
      expect: { key: 48, share: 0.85, beside: true } },
    { name: 'a phone held upright, 390 x 844', device: phone(390, 844),
      expect: { key: 48, share: 0, hint: true },
      taps: 'Enter 2 1 Enter Enter 4 + 8 * 6 / 2 = c 5 - 1 = Esc 9 7 Bksp 6 Enter' },
  ];
  for (const d of devices) {
    const walk = d.taps ? '; taps reach the chapters' : '';
    test(`${d.name}: the keys' sizes and places, the picture's share${walk}`,
      async (t) => {
        const page = await openDevice(d.device, '?seed=1&trace=1');
        await page.locator('#go').tap();
        await h.waitForKeyWait(page);
        const { width: W, height: H } = d.device.viewport;
        const seen = await page.evaluate(seenLayout);
        const key = checkLayout(seen, d.expect, d.name);
        t.diagnostic(`keys ${key} CSS px (${await page.locator('#touch-keys').getAttribute('data-layout')}), ` +
          `the picture ${seen.picture.width} x ${seen.picture.height}, ` +
          `${(100 * seen.picture.height / H).toFixed(1)} % of the height`);
        const look = path.join(require('node:os').tmpdir(), `tutor-touch-${W}x${H}.png`);
        fs.writeFileSync(look, await page.screenshot());
        if (d.taps) {
          for (const word of d.taps.split(' ')) await tapKey(page, word);
          await h.waitForKeyWait(page);
          // The same keys typed natively as a person would, one after another.
          const native = h.nativeRun(d.taps.split(' ').join(' wait:150 '));
          const drawn = (tr) => h.events(tr).filter((e) => !/^(sound|nosound|fm|end|exit)\b/.test(e));
          const web = await page.evaluate(() => window.tutorState.trace);
          assert.deepEqual(drawn(web), drawn(native.trace));
          assert.equal(h.frameDifference(await h.pageFrame(page), native.end), null);
        }
        assert.deepEqual(page.errors, []);
        await page.done();
      });
  }

  // Turned: the same page lays itself out again, and the line to turn the phone goes.
  test('a phone turned from upright to sideways and back', async () => {
    const page = await openDevice(phone(390, 844), '?seed=1');
    await page.locator('#go').tap();
    await h.waitForKeyWait(page);
    checkLayout(await page.evaluate(seenLayout), devices[4].expect, 'upright');
    await page.setViewportSize({ width: 844, height: 390 });
    await h.painted(page);
    checkLayout(await page.evaluate(seenLayout), devices[3].expect, 'turned sideways');
    await page.setViewportSize({ width: 390, height: 844 });
    await h.painted(page);
    checkLayout(await page.evaluate(seenLayout), devices[4].expect, 'upright again');
    await page.done();
  });

  // The layout in every engine (at a pixel ratio of 1, the keys asked for with touch=1).
  test('in chromium, firefox and WebKit alike', async (t) => {
    const { enginesToTest, launchEngine } = require('./engines');
    for (const name of enginesToTest()) {
      const engine = await launchEngine(name);
      try {
        for (const d of [devices[0], devices[3], devices[4]]) {
          const tab = await engine.open(f.server.url + '?seed=1&touch=1', d.device.viewport);
          const size = await tab.evaluate(() => [window.innerWidth, window.innerHeight]);
          if (size[0] !== d.device.viewport.width || size[1] !== d.device.viewport.height) {
            t.diagnostic(`${name}: a window of ${size.join(' x ')} for ${d.name}: left out`);
            await tab.close();
            continue;
          }
          await tab.waitFor(() => window.tutorState && window.tutorState.ready, null, 'the page');
          await tab.click('#go');
          await tab.waitFor(() => window.tutorState.waitingForKey, null, 'the title', 30000);
          checkLayout(await tab.evaluate(seenLayout), d.expect, `${name}, ${d.name}`);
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
