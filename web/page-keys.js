// The page's keys: the keyboard's and the on-screen keys' (touch-keys.js) into one queue the
// program reads, when the on-screen keys are shown, and the taps on the picture where the
// program drew a key.
'use strict';

(function () {
  const page = window.page;
  const {params, state} = page;
  const view = document.getElementById('view');
  const keysToggle = document.getElementById('keys-toggle');
  const touchPanel = document.getElementById('touch-keys');
  // The named keys the program takes, as the program gives them once it is loaded (its table
  // in src/hosts/web_keys.cpp): every other named key is left to the browser (F5 reloads).
  let namedKeys = new Set();

  // The `key` text of each keydown, as the program's host translates it, and of each on-screen
  // key, into one queue (the program takes them from it); wake ends the program's wait.
  const keys = [];
  let wake = null;

  function pressKey(k) {
    if (!state.started || state.ended !== null) return;
    keys.push(k);
    if (wake) wake();
  }

  function onKeyDown(e) {
    if (!state.started || state.ended !== null) return;
    page.sound.resume();
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      page.picture.toggleFullscreen();
      return;
    }
    if (e.isComposing) return;
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    if ((e.ctrlKey || e.altKey || e.metaKey) && !altGr) return;  // the browser's shortcuts
    const k = e.key;
    if (!namedKeys.has(k) && [...k].length !== 1) return;
    e.preventDefault();
    pressKey(k);
  }

  window.addEventListener('keydown', onKeyDown);

  // The on-screen keys: shown on a device whose pointer is a finger, once the screen is
  // touched, or when asked (touch=1, or the bar's button); touch=0 keeps them hidden.
  const touchParam = params.get('touch');
  const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let keysShown = touchParam === '1' || (touchParam !== '0' && coarse);

  function showKeys(on) {
    if (keysShown === on) return;
    keysShown = on;
    page.picture.fit();
  }

  // Esc where it ends the program (the main menu) asks on the page first: a second touch
  // sends it.
  let escEnds = false;
  touchKeys.build(touchPanel, (k) => {
    page.sound.resume();
    pressKey(k);
  }, (k) => k === 'Escape' && escEnds && state.waitingForKey);

  // A touch on the Keys button hides the keys only when held (a finger meant for a key
  // next to it changes nothing); a click, or a touch while they are hidden, toggles at once.
  const kHoldMs = 500;
  let toggleDown = null;  // {at, touch} of the press on the button
  let hiddenByHand = false;
  keysToggle.addEventListener('pointerdown', (e) => {
    toggleDown = {at: performance.now(), touch: e.pointerType === 'touch'};
  });
  keysToggle.addEventListener('click', (e) => {
    e.preventDefault();
    const held = toggleDown ? performance.now() - toggleDown.at : Infinity;
    const touch = toggleDown && toggleDown.touch;
    toggleDown = null;
    if (keysShown && touch && held < kHoldMs) {
      keysToggle.classList.add('hold');
      setTimeout(() => keysToggle.classList.remove('hold'), 1500);
      return;
    }
    hiddenByHand = keysShown;
    showKeys(!keysShown);
    view.focus();
  });
  window.addEventListener('touchstart', () => {
    if (touchParam !== '0' && !hiddenByHand) showKeys(true);
  }, {passive: true});

  // What the program says of the input it is about to read (src/hosts/host_web.cpp): the
  // other keys to show, the boxes of the picture a tap turns into a key, whether Esc ends
  // the program there. Once it has read a key there, the boxes and the question are over;
  // the keys stay until it says again.
  let spots = [];
  function inputReads(text) {
    const lines = text.split('\n');
    if (lines[0] === 'taken') {
      spots = state.spots = [];
      escEnds = false;
      touchKeys.disarm();
      return;
    }
    if (touchKeys.show(lines[0].split(' ').slice(1))) page.picture.fit();
    spots = state.spots = lines.filter((l) => l.startsWith('spot ')).map((l) => {
      const w = l.split(' ');
      return {x0: +w[1], y0: +w[2], x1: +w[3], y1: +w[4], key: w[5]};
    });
    escEnds = lines.includes('esc ends');
    if (!escEnds) touchKeys.disarm();
  }

  // A tap (or a click) on the picture where the program drew a key is that key.
  view.addEventListener('pointerdown', (e) => {
    const r = view.getBoundingClientRect();
    const fx = Math.floor((e.clientX - r.left) / r.width * 640);
    const fy = Math.floor((e.clientY - r.top) / r.height * 480);
    const hit = spots.find((s) => fx >= s.x0 && fx <= s.x1 && fy >= s.y0 && fy <= s.y1);
    if (!hit) return;
    e.preventDefault();
    page.sound.resume();
    touchKeys.light(hit.key);
    touchKeys.disarm();
    pressKey(hit.key);
  });

  let resumedAt = 0;  // when the program last went on after a wait

  page.keys = {
    queue: keys,
    shown: () => keysShown,
    // The program's table of named keys, once it is loaded (their names, separated by spaces).
    takeNamed(list) {
      namedKeys = new Set(list.split(' '));
    },
    inputReads,
    // Resolves after ms, or as soon as a key comes. A key wait awaits it without polling:
    // ms is then only how long the sound output can go without new samples.
    wait(ms, forKey) {
      const now = performance.now();
      if (resumedAt && now - resumedAt > state.longestRun) {
        state.longestRun = now - resumedAt;
        state.longestRunAt = resumedAt;
      }
      if (forKey) {
        state.waitingForKey = true;
        if (!state.menuAt) state.menuAt = performance.now();
      }
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          wake = null;
          state.waitingForKey = false;
          resumedAt = performance.now();
          resolve();
        };
        const timer = setTimeout(done, ms);
        wake = done;
        if (keys.length) done();
      });
    },
  };
})();
