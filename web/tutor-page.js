// The page's side of the tutor: the start screen, the canvas, the keyboard queue and the
// sound output. The program (tutor.js / tutor.wasm) calls in through Module.tutorPage.
//
// URL parameters, for trying things out and for the browser tests:
//   seed=N      the random generator's seed (--seed)
//   keys=...    a key script the program is fed with (--keys)
//   trace=1     the event trace, kept in tutorState.trace (--trace -)
//   mute=1      no sound (--mute)
//   record=1    what the sound output plays, kept in tutorState.recorded
//   args=...    the program's own arguments, separated by spaces (e.g. /S, or --no-card
//               for a machine without the sound card)
//   scale=int   the frame at the largest whole multiple of its size that fits, instead of
//               filling the window
//   touch=1     the on-screen keys shown (touch=0: hidden), whatever the device
'use strict';

(function () {
  const kMixRate = 44100;
  // The named keys the program takes, as the program gives them once it is loaded (its table
  // in src/hosts/web_keys.cpp): every other named key is left to the browser (F5 reloads).
  let namedKeys = new Set();

  const params = new URLSearchParams(location.search);
  const startScreen = document.getElementById('start');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const view = document.getElementById('view');
  const go = document.getElementById('go');
  const note = document.getElementById('note');
  const fullscreenButton = document.getElementById('fullscreen');
  const keysToggle = document.getElementById('keys-toggle');
  const touchPanel = document.getElementById('touch-keys');
  const bar = document.getElementById('bar');
  const ctx2d = canvas.getContext('2d', {alpha: false});
  const viewCtx = view.getContext('2d', {alpha: false});
  const frame = ctx2d.createImageData(640, 480);

  // What the page knows of the run (read by the browser tests).
  const state = window.tutorState = {
    ready: false,       // the program and its files are loaded
    started: false,
    clickAt: 0,         // performance.now() of the click that started it
    menuAt: 0,          // when the program first waited for a key
    waitingForKey: false,
    ended: null,        // the exit status once the run is over
    shots: {},          // name -> ImageData of the frame (screenshots of a key script)
    trace: [],          // the event trace's lines with trace=1
    errors: [],         // the program's own error lines ("tutor: ...")
    audio: 'none',      // 'none', or the output's kind once it is open
    sound: 'none',      // 'playing' once the output runs, 'silent' when it did not start
    programAt: 0,       // when the program (and its clock) started
    longestRun: 0,      // the longest the program ran without waiting (ms), and when
    longestRunAt: 0,
    // underruns (quanta the output could not fill) and pulled (frames it played) are read
    // from the output, below.
    peak: 0,            // the loudest sample the program has sent so far
    recorded: null,     // with record=1: the output's samples as 16-bit, chunk by chunk
    spots: [],          // the boxes of the frame a tap turns into a key, now
    // The times the program's clock left the sound's timeline, its lead not having held: it
    // took the real time, or the output played silence for want of samples (the longest, the
    // last and all together, ms); and the gaps of a page that stood still, taken as pauses
    // (the last one's length).
    clock: {stalls: 0, longestMs: 0, lastMs: 0, totalMs: 0, gaps: 0, gapMs: 0},
  };
  if (params.get('record') === '1') state.recorded = [];

  const keys = [];
  let wake = null;

  // ---- sound: the program renders 44100 Hz mono ahead; the output (web/audio-worklet.js,
  // on the browser's audio thread) plays it. The samples go through a ring buffer in shared
  // memory where the page is cross-origin isolated, through the node's port where it is not.
  // The program's clock starts once the output really plays (or kStartTimeoutMs passed:
  // then it goes on silently, and the page says so).
  const kRingFrames = 1 << 15;  // 743 ms: far more than the program renders ahead
  const kStartTimeoutMs = 3000;
  // The shared header's fields, as web/audio-worklet.js has them.
  const kWritten = 0, kRead = 1, kUnderruns = 2, kStarved = 3, kPulled = 4;
  let audio = null;
  let soundNote = null;

  function openAudio() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return null;
    let ctx;
    try {
      ctx = new AC({sampleRate: kMixRate, latencyHint: 'interactive'});
    } catch (e) {
      try {
        ctx = new AC();
      } catch (e2) {
        return null;
      }
    }
    // Started inside the click, as browsers want it.
    if (ctx.state !== 'running') ctx.resume().catch(() => {});
    const shared = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
    const a = {
      ctx,
      node: null,
      shared,
      head: shared ? new Int32Array(new SharedArrayBuffer(5 * 4)) : new Int32Array(5),
      ring: shared ? new Int16Array(new SharedArrayBuffer(kRingFrames * 2)) : null,
      written: 0,        // frames handed to the output
      statusFrame: 0,    // the output's frame when it sent the counts last had (port)
      starvedTaken: 0,   // of the output's starved frames, those the program has caught up on
      lastPulled: -1,
      lastPullAt: 0,
      running: false,    // the output has started to play steadily
      onStopped: null,
      failed: null,
    };
    a.loaded = (ctx.audioWorklet ? ctx.audioWorklet.addModule('audio-worklet.js')
      : Promise.reject(new Error('no AudioWorklet'))).then(() => {
      const node = new AudioWorkletNode(ctx, 'tutor-output', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: {
          step: kMixRate / ctx.sampleRate,
          header: shared ? a.head.buffer : null,
          ring: shared ? a.ring.buffer : null,
          record: state.recorded !== null,
        },
      });
      node.port.onmessage = (e) => fromOutput(a, e.data);
      node.connect(ctx.destination);
      a.node = node;
    }).catch((e) => {
      a.failed = String(e && e.message || e);
    });
    state.audio = 'audio-worklet ' + ctx.sampleRate + ' Hz, ' +
      (shared ? 'shared ring buffer' : 'message port');
    return a;
  }

  function fromOutput(a, m) {
    if (m.type === 'status') {
      a.head.set(m.counts);
      a.statusFrame = m.frame;
    } else if (m.type === 'rec') {
      if (state.recorded) state.recorded.push(m.pcm);
    } else if (m.type === 'stopped') {
      if (a.onStopped) a.onStopped();
    }
  }

  // Resolves once the output plays steadily, or with false after timeoutMs (it may still
  // start later). Outputs come up in their own ways: some play a few quanta at once and then
  // stand still for a second while the device opens, some fill a large buffer in one burst
  // after a pause. The output counts as started when, in each of the last three stretches of
  // 100 ms, it has played between 0.75 and 1.33 times real time. Should it play, but never
  // that evenly, before the time is up, the program starts with it all the same.
  function outputStarted(a, timeoutMs) {
    const began = performance.now();
    let late = false;
    return a.loaded.then(() => new Promise((resolve) => {
      const seen = [];  // {now, pulled} every 10 ms
      const rateOver = (from, to) => (to.pulled - from.pulled) / (a.ctx.sampleRate / 1000) /
        (to.now - from.now);
      const steady = () => {
        const last = seen[seen.length - 1];
        const marks = [last];
        for (let i = seen.length - 1; i >= 0 && marks.length < 4; --i)
          if (marks[marks.length - 1].now - seen[i].now >= 100) marks.push(seen[i]);
        if (marks.length < 4) return false;
        for (let i = 1; i < 4; ++i) {
          const r = rateOver(marks[i], marks[i - 1]);
          if (r < 0.75 || r > 1.33) return false;
        }
        return true;
      };
      const check = () => {
        const now = performance.now();
        seen.push({now, pulled: counts(a)[kPulled]});
        while (seen.length > 2 && now - seen[1].now >= 500) seen.shift();
        const playing = steady() ||
          (now - began >= timeoutMs && rateOver(seen[0], seen[seen.length - 1]) > 0.25);
        if (playing) {
          a.running = true;
          if (late) {
            // It came after all: the program's sound plays from here on.
            state.sound = 'playing';
            showSoundNote('');
          }
          return resolve(true);
        }
        if (!late && now - began >= timeoutMs) {
          late = true;
          resolve(false);
        }
        if (audio === a) setTimeout(check, late ? 100 : 10);
      };
      check();
    }));
  }

  // A line below the frame about the sound; '' takes it away.
  function showSoundNote(text) {
    if (!soundNote) {
      if (!text) return;
      soundNote = document.createElement('p');
      soundNote.id = 'sound-note';
      soundNote.setAttribute('role', 'status');
      soundNote.lang = 'en';
      soundNote.dir = 'ltr';
      Object.assign(soundNote.style, {margin: '0 1em', fontSize: '12px', color: '#f88',
        whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', minWidth: '0'});
      fullscreenButton.parentNode.appendChild(soundNote);
    }
    soundNote.textContent = text;
    soundNote.hidden = !text;
  }

  function counts(a) {
    if (a.shared) return Array.from({length: 5}, (_, i) => Atomics.load(a.head, i));
    return Array.from(a.head);
  }

  // The output counts as playing while it is running and pulling samples; otherwise the
  // program drives its mixer by its own clock.
  function audioLive() {
    if (!audio || !audio.node || audio.ctx.state !== 'running') return false;
    const now = performance.now();
    const pulled = audio.shared ? Atomics.load(audio.head, kPulled) : audio.head[kPulled];
    if (pulled !== audio.lastPulled) {
      audio.lastPulled = pulled;
      audio.lastPullAt = now;
    }
    return audio.running && now - audio.lastPullAt < 500;
  }

  // Through the port the output's counts arrive late, the later the busier the page: what
  // it has played since it sent them follows from the context's clock, and the queue is
  // told kPortMargin frames shorter than that, so that the program renders further ahead.
  const kPortMargin = 2048;
  function audioQueued() {
    const a = audio;
    if (a.shared) return Math.max(0, (a.written - Atomics.load(a.head, kRead)) | 0);
    const since = Math.max(0, a.ctx.currentTime * a.ctx.sampleRate - a.statusFrame);
    const read = a.head[kRead] + Math.floor(since * kMixRate / a.ctx.sampleRate);
    return Math.max(0, ((a.written - read) | 0) - kPortMargin);
  }

  function audioPush(pcm) {
    const a = audio;
    let peak = state.peak;
    for (let i = 0; i < pcm.length; ++i) {
      const v = Math.abs(pcm[i]) / 32768;
      if (v > peak) peak = v;
    }
    state.peak = peak;
    if (a.shared) {
      const mask = kRingFrames - 1;
      for (let i = 0; i < pcm.length; ++i) a.ring[(a.written + i) & mask] = pcm[i];
      a.written = (a.written + pcm.length) | 0;
      Atomics.store(a.head, kWritten, a.written);
    } else {
      const copy = Int16Array.from(pcm);
      a.written = (a.written + pcm.length) | 0;
      a.node.port.postMessage({type: 'pcm', pcm: copy}, [copy.buffer]);
    }
  }

  // The program has ended: the output hands over what it recorded, then closes.
  function closeAudio(a) {
    return new Promise((resolve) => {
      if (!a.node) return resolve();
      const timer = setTimeout(resolve, 1000);
      a.onStopped = () => {
        clearTimeout(timer);
        resolve();
      };
      a.node.port.postMessage({type: 'stop'});
    }).then(() => {
      lastCounts = counts(a);
      a.ctx.close().catch(() => {});
    });
  }

  // What the page knows of the output's counts, read by the tests (the last ones stay after
  // the end of the run).
  let lastCounts = [0, 0, 0, 0, 0];
  Object.defineProperties(state, {
    underruns: {enumerable: true, get: () => (audio ? counts(audio) : lastCounts)[kUnderruns]},
    pulled: {enumerable: true, get: () => (audio ? counts(audio) : lastCounts)[kPulled]},
  });

  // ---- the frame: the program hands over which box of it changed; the page shows it at the
  // display's next refresh, converting the palette indices straight from the program's memory.
  let frameSource = null;  // () => the frame's 640 x 480 palette indices
  const colours = new Uint32Array(16);
  const pixels = new Uint32Array(frame.data.buffer);
  let pending = null;      // the box still to be shown
  let painting = 0;        // the requested animation frame

  function paintNow() {
    if (painting) cancelAnimationFrame(painting);
    painting = 0;
    if (!pending || !frameSource) return;
    const {x0, y0, x1, y1} = pending;
    pending = null;
    const fb = frameSource();
    for (let y = y0; y <= y1; ++y) {
      for (let i = y * 640 + x0, end = y * 640 + x1; i <= end; ++i) pixels[i] = colours[fb[i] & 15];
    }
    ctx2d.putImageData(frame, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    drawView({x0, y0, x1: x1 + 1, y1: y1 + 1});
  }

  function frameChanged(x0, y0, x1, y1, now) {
    if (x1 >= x0 && y1 >= y0) {
      if (!pending) pending = {x0, y0, x1, y1};
      else pending = {x0: Math.min(x0, pending.x0), y0: Math.min(y0, pending.y0),
        x1: Math.max(x1, pending.x1), y1: Math.max(y1, pending.y1)};
    }
    if (!pending) return;
    if (now) paintNow();
    else if (!painting) painting = requestAnimationFrame(() => {
      painting = 0;
      paintNow();
    });
  }

  // The frame as drawn, as an ImageData (a screenshot of a key script).
  function frameImage() {
    const img = new ImageData(640, 480);
    const px = new Uint32Array(img.data.buffer);
    const fb = frameSource();
    for (let i = 0; i < px.length; ++i) px[i] = colours[fb[i] & 15];
    return img;
  }

  // ---- the picture. The frame (640 x 480, in the canvas) is shown in the view, a canvas
  // whose every pixel is a device pixel, at the size that fills the room while keeping 4:3.
  // Sharp bilinear: the frame is first scaled by a whole factor with nearest neighbour, to
  // just above the final size, then linearly down to it, so that colours blend only within
  // one device pixel of each edge between frame pixels, at any device pixel ratio. A size
  // within 4% of a whole multiple is taken as that multiple (no blending at all). With
  // scale=int the largest whole multiple that fits, as long as one does.
  const kBarHeight = 32;  // the bar with the page's buttons, below the picture
  const kPad = 8;         // about the picture and the on-screen keys
  const wholeScaleOnly = params.get('scale') === 'int';
  const prescaled = document.createElement('canvas');
  const prescaledCtx = prescaled.getContext('2d', {alpha: false});

  // The layout places things in 1/64 CSS pixel; the view's place and size are whole
  // multiples of this many device pixels, which that places exactly (5 at a ratio of 1.25,
  // 3 at 1.5, 1 at 1 and 2), so that the view covers its device pixels exactly.
  function deviceStep(dpr) {
    for (let d = 1; d <= 16; ++d) {
      const u = (d / dpr) * 64;
      if (Math.abs(u - Math.round(u)) < 1e-6) return d;
    }
    return 1;
  }

  // The picture's size in device pixels for a room of w x h device pixels.
  function frameSize(w, h, step) {
    const s = Math.min(w / 640, h / 480);
    const whole = Math.floor(s);
    if (whole >= 1 && (wholeScaleOnly || whole / s >= 0.96)) return {w: 640 * whole, h: 480 * whole};
    const m = Math.max(step, step * Math.floor(Math.min(w / 4, h / 3) / step));
    return {w: 4 * m, h: 3 * m};
  }

  // Draws the frame's rectangle r (frame pixels [x0, x1) x [y0, y1)) into the view, or the
  // whole frame. Only the device pixels that r (and a frame pixel about it, which the linear
  // step mixes in) reaches are drawn again: a cursor's blink costs little at any size.
  function drawView(r) {
    const w = view.width, h = view.height;
    const n = Math.ceil(Math.max(w / 640, h / 480) - 1e-9);
    // The context c, clipped to where r falls on it (kx, ky: its pixels a frame pixel).
    const clipped = (c, kx, ky) => {
      c.save();
      if (r) {
        const x = Math.max(0, Math.floor((r.x0 - 1) * kx)), y = Math.max(0, Math.floor((r.y0 - 1) * ky));
        const x2 = Math.min(c.canvas.width, Math.ceil((r.x1 + 1) * kx));
        const y2 = Math.min(c.canvas.height, Math.ceil((r.y1 + 1) * ky));
        c.beginPath();
        c.rect(x, y, x2 - x, y2 - y);
        c.clip();
      }
      return c;
    };
    if (w === 640 * n && h === 480 * n) {
      const c = clipped(viewCtx, n, n);
      c.imageSmoothingEnabled = false;
      c.drawImage(canvas, 0, 0, w, h);
      c.restore();
    } else if (n >= 2) {
      if (prescaled.width !== 640 * n) {
        prescaled.width = 640 * n;
        prescaled.height = 480 * n;
        r = null;
      }
      const p = clipped(prescaledCtx, n, n);
      p.imageSmoothingEnabled = false;
      p.drawImage(canvas, 0, 0, 640 * n, 480 * n);
      p.restore();
      const c = clipped(viewCtx, w / 640, h / 480);
      c.imageSmoothingEnabled = true;
      c.imageSmoothingQuality = 'low';  // bilinear
      c.drawImage(prescaled, 0, 0, w, h);
      c.restore();
    } else {
      // Smaller than the frame: averaged, so that no thin line drops out.
      viewCtx.imageSmoothingEnabled = true;
      viewCtx.imageSmoothingQuality = 'high';
      viewCtx.drawImage(canvas, 0, 0, w, h);
    }
  }

  function sizeView(w, h) {
    if (view.width === w && view.height === h) return;
    view.width = w;
    view.height = h;
    drawView();
  }

  // Where the layout snaps the view to a device pixel more or less than asked, its backing
  // store follows, so that nothing rescales the picture after it is drawn. (A browser that
  // emulates another pixel ratio may report its own: sizes further off are not taken.)
  let asked = {w: 0, h: 0};
  if (window.ResizeObserver) {
    try {
      new ResizeObserver((entries) => {
        const box = entries[entries.length - 1].devicePixelContentBoxSize;
        if (!box || !box[0]) return;
        const w = box[0].inlineSize, h = box[0].blockSize;
        if (Math.abs(w - asked.w) <= 1 && Math.abs(h - asked.h) <= 1) sizeView(w, h);
      }).observe(view, {box: 'device-pixel-content-box'});
    } catch (e) { /* not supported: the sizes asked for stand */ }
  }

  // The picture, the on-screen keys (when shown) and the bar, laid out in the window as
  // touchKeys.plan() places them; on a phone held upright, a line under the picture says to
  // turn it.
  const turnHint = document.getElementById('turn-hint');
  const kPhoneWidth = 600;  // CSS pixels: narrower and upright, a phone held upright

  function fit() {
    if (screen.hidden) return;
    const dpr = window.devicePixelRatio || 1;
    const full = !!document.fullscreenElement;
    const barHeight = full ? 0 : kBarHeight;
    const W = document.documentElement.clientWidth || window.innerWidth;
    const H = window.innerHeight;
    bar.hidden = full;
    touchPanel.hidden = !keysShown;
    keysToggle.setAttribute('aria-pressed', String(keysShown));
    const step = deviceStep(dpr);
    const snap = (v) => step * Math.round(v / step);
    const sizeFor = (w, h) => frameSize(Math.floor(w * dpr), Math.floor(h * dpr), step);

    const plan = keysShown
      ? touchKeys.plan(W, H, {pad: kPad, bar: barHeight,
        frameFor: (w, h) => (w > 0 && h > 0 ? sizeFor(w, h).h / dpr : 0)})
      : null;
    let room = {x: 0, y: 0, w: W, h: H - barHeight};
    if (plan) {
      touchKeys.arrange(touchPanel, plan);
      room = plan.room;
    } else {
      touchPanel.hidden = true;
    }
    // The picture's size and place, in device pixels: in the middle of its room, or at its
    // top above keys.
    const f = sizeFor(room.w, room.h);
    const x = snap((room.x + (room.w - f.w / dpr) / 2) * dpr);
    const y = snap((plan && plan.top ? room.y : room.y + (room.h - f.h / dpr) / 2) * dpr);
    view.style.left = x / dpr + 'px';
    view.style.top = y / dpr + 'px';
    view.style.width = f.w / dpr + 'px';
    view.style.height = f.h / dpr + 'px';
    // The bar: under the picture beside keys, across the foot otherwise.
    const underPicture = plan && plan.barUnderPicture;
    bar.style.left = (underPicture ? x / dpr : 0) + 'px';
    bar.style.width = (underPicture ? f.w / dpr : W) + 'px';
    // Held upright, the line to turn the phone goes under the picture where the keys leave
    // room for it, never over them.
    // Where the whole line does not fit, a short one; where that does not either, none.
    const upright = keysShown && W < H && W < kPhoneWidth;
    turnHint.hidden = !upright;
    if (upright) {
      turnHint.style.width = W - 2 * kPad + 'px';
      turnHint.style.left = kPad + 'px';
      const top = (y + f.h) / dpr + kPad;
      turnHint.style.top = top + 'px';
      const fits = () => top + turnHint.offsetHeight <= room.y + room.h + kPad &&
        turnHint.scrollWidth <= turnHint.clientWidth;
      turnHint.classList.remove('short');
      if (!fits()) turnHint.classList.add('short');
      turnHint.hidden = !fits();
    }
    asked = f;
    sizeView(f.w, f.h);
  }

  // The on-screen keys: shown on a device whose pointer is a finger, once the screen is
  // touched, or when asked (touch=1, or the bar's button); touch=0 keeps them hidden.
  const touchParam = params.get('touch');
  const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let keysShown = touchParam === '1' || (touchParam !== '0' && coarse);

  function showKeys(on) {
    if (keysShown === on) return;
    keysShown = on;
    fit();
  }

  // Esc where it ends the program (the main menu) asks on the page first: a second touch
  // sends it.
  let escEnds = false;
  touchKeys.build(touchPanel, (k) => {
    if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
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
    if (touchKeys.show(lines[0].split(' ').slice(1))) fit();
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
    if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
    touchKeys.light(hit.key);
    touchKeys.disarm();
    pressKey(hit.key);
  });

  // In full screen Esc stays the program's key where the browser allows it (holding Esc
  // then leaves full screen); Alt+Enter toggles, as in the window.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().then(() => {
        if (navigator.keyboard && navigator.keyboard.lock)
          navigator.keyboard.lock(['Escape']).catch(() => {});
      }).catch(() => {});
    }
    view.focus();
  }

  // ---- keys: the `key` text of each keydown, as the program's host translates it, and of
  // each on-screen key, into one queue.
  function pressKey(k) {
    if (!state.started || state.ended !== null) return;
    keys.push(k);
    if (wake) wake();
  }

  function onKeyDown(e) {
    if (!state.started || state.ended !== null) return;
    if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      toggleFullscreen();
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

  function programArguments() {
    const args = ['--data', '/data'];
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    if (params.has('keys')) args.push('--keys', params.get('keys'));
    if (params.get('trace') === '1') args.push('--trace', '-');
    if (params.get('mute') === '1') args.push('--mute');
    const extra = (params.get('args') || '').split(' ').filter((w) => w);
    return args.concat(extra);
  }

  async function startTutor() {
    if (state.started || !state.ready) return;
    state.started = true;
    state.clickAt = performance.now();
    audio = openAudio();
    startScreen.hidden = true;
    screen.hidden = false;
    fit();
    view.focus();
    // While the output comes up, the FM emulator runs on a chip of its own, so that the
    // engine has compiled it for speed before the melody's first notes are rendered.
    const warming = setInterval(() => window.Module._tutor_warm_up(512), 10);
    const started = audio ? await outputStarted(audio, kStartTimeoutMs) : true;
    clearInterval(warming);
    if (audio && !started) {
      state.sound = 'silent';
      showSoundNote('No sound: the sound output did not start' +
        (audio.failed ? ' (' + audio.failed + ')' : '') + '; the tutor goes on without it.');
    } else {
      state.sound = audio ? 'playing' : 'silent';
      if (!audio) showSoundNote('No sound: this browser has no Web Audio.');
    }
    state.programAt = performance.now();
    const status = window.Module.callMain(programArguments());
    // A command line the program refuses (a malformed keys= script) ends it before it opens
    // its screen, with the status the native program exits with.
    if (!hostOpened && state.ended === null) window.Module.tutorPage.ended(status);
  }

  const kNoteLine = 200;  // characters

  function showEnd(code) {
    screen.hidden = true;
    startScreen.hidden = false;
    go.textContent = 'התחל שוב · Start again';
    go.disabled = false;
    go.onclick = () => location.reload();
    go.focus();
    // The program's own lines, each cut where it runs long (a malformed keys= may hold a
    // token of thousands of characters); the note wraps what remains.
    const cut = (line) => {
      const chars = [...line];
      return chars.length > kNoteLine ? chars.slice(0, kNoteLine - 1).join('') + '…' : line;
    };
    note.textContent = code === 0 ? '' : 'The program ended with status ' + code + '.' +
      (state.errors.length ? ' ' + state.errors.map(cut).join(' ') : '');
    if (document.fullscreenElement) document.exitFullscreen();
  }

  let hostOpened = false;
  let resumedAt = 0;  // when the program last went on after a wait

  window.Module = {
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => {
      if (line.startsWith('tutor: ')) state.errors.push(line);
      if (params.get('trace') === '1') state.trace.push(line);
      else console.warn(line);
    },
    onRuntimeInitialized: () => {
      namedKeys = new Set(window.Module.UTF8ToString(window.Module._tutor_named_keys()).split(' '));
      state.ready = true;
      go.disabled = false;
      go.textContent = 'התחל · Start';
      go.focus();
    },
    onAbort: (what) => {
      note.textContent = 'The program stopped: ' + what;
    },
    tutorPage: {
      keys,
      open(source, palette) {
        hostOpened = true;
        frameSource = source;
        for (let i = 0; i < 16; ++i) {
          const c = palette[i];  // 0xRRGGBB, into the canvas's bytes R, G, B, A
          colours[i] = (0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)) >>> 0;
        }
      },
      changed: frameChanged,
      inputReads,
      audioPresent: () => audio !== null,
      audioQueued: () => (audioLive() ? audioQueued() : -1),
      audioStarved() {
        if (!audio || !audio.node) return 0;
        const total = audio.shared ? Atomics.load(audio.head, kStarved) : audio.head[kStarved];
        const n = (total - audio.starvedTaken) | 0;
        audio.starvedTaken = total;
        return n;
      },
      audioPush,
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
      capture(name) {
        state.shots[name] = frameImage();
      },
      clock(stalls, longestMs, lastMs, totalMs, gaps, gapMs) {
        state.clock = {stalls, longestMs, lastMs, totalMs, gaps, gapMs};
      },
      // The run is over: the last frame is shown, the output hands over what it recorded and
      // closes; then the page reports the end.
      ended(code) {
        paintNow();
        const a = audio;
        if (a) lastCounts = counts(a);
        audio = null;
        const finish = () => {
          state.ended = code;
          // With a key script the last frame stays in the canvas (for a look and for the
          // tests), unless the program never opened it.
          if (params.has('keys') && hostOpened) return;
          showEnd(code);
        };
        if (a) closeAudio(a).then(finish);
        else finish();
      },
    },
  };

  go.addEventListener('click', startTutor);
  fullscreenButton.addEventListener('click', (e) => {
    e.preventDefault();
    toggleFullscreen();
  });
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('resize', fit);
  // A window moved to a screen of another pixel ratio, or the page zoomed.
  (function watchRatio() {
    if (!window.matchMedia) return;
    const q = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => {
      fit();
      watchRatio();
    };
    if (q.addEventListener) q.addEventListener('change', changed, {once: true});
  })();
  // Offline after the first visit: the service worker keeps the page and its files.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));
    });
  }
  document.addEventListener('fullscreenchange', fit);
  view.addEventListener('mousedown', () => view.focus());
})();
