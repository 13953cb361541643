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
  // The named keys the program takes. F5 is not among them: it reloads the page.
  const kNamedKeys = new Set([
    'Enter', 'Escape', 'Esc', 'Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', 'Up', 'Down', 'Left', 'Right', 'Home', 'End', 'PageUp', 'PageDown',
    'Insert', 'Delete', 'Del', 'F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10',
  ]);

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
    shots: {},          // name -> ImageData of the canvas (screenshots of a key script)
    trace: [],          // the event trace's lines with trace=1
    audio: 'none',      // 'none', or the output's kind once it is open
    underruns: 0,
    pulled: 0,          // frames the output has taken from the queue
    peak: 0,            // the loudest sample the program has sent so far
    recorded: null,     // with record=1: the output's samples as 16-bit, chunk by chunk
  };
  if (params.get('record') === '1') state.recorded = [];

  const keys = [];
  let wake = null;

  // ---- sound: the program renders 44100 Hz mono ahead into a queue; the output pulls.
  let audio = null;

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
    const a = {
      ctx,
      chunks: [],
      offset: 0,      // read position in chunks[0], in frames (may be fractional)
      queued: 0,      // frames waiting, at the mixing rate
      starved: 0,     // frames of the mixing rate played as silence for want of samples
      step: kMixRate / ctx.sampleRate,
      lastPull: 0,
      openedAt: performance.now(),
    };
    const node = ctx.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (ev) => pull(a, ev.outputBuffer.getChannelData(0));
    node.connect(ctx.destination);
    a.node = node;
    if (ctx.state !== 'running') ctx.resume();
    state.audio = 'script-processor ' + ctx.sampleRate + ' Hz';
    return a;
  }

  function pull(a, out) {
    a.lastPull = performance.now();
    let missing = 0;
    for (let i = 0; i < out.length; ++i) {
      while (a.chunks.length && a.offset >= a.chunks[0].length) {
        a.offset -= a.chunks[0].length;
        a.chunks.shift();
      }
      if (!a.chunks.length) {
        out[i] = 0;
        missing += a.step;
        continue;
      }
      out[i] = a.chunks[0][Math.floor(a.offset)];
      a.offset += a.step;
      a.queued -= a.step;
    }
    state.pulled += out.length;
    if (state.recorded) state.recorded.push(Int16Array.from(out, (v) => Math.round(v * 32768)));
    if (a.queued < 0) a.queued = 0;
    if (missing >= 1) {
      a.starved += Math.round(missing);
      ++state.underruns;
    }
  }

  // The output counts as playing while it is running and pulling samples; otherwise the
  // program drives its mixer by its own clock.
  function audioLive() {
    if (!audio || audio.ctx.state !== 'running') return false;
    const now = performance.now();
    return now - Math.max(audio.lastPull, audio.openedAt) < 500;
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

  // The rectangle of the frame where rgba differs from the frame shown last; null when
  // nothing changed.
  let shownFrame = null;
  function changedRect(rgba) {
    const now = new Uint32Array(rgba.buffer, rgba.byteOffset, 640 * 480);
    if (!shownFrame) {
      shownFrame = Uint32Array.from(now);
      return {x0: 0, y0: 0, x1: 640, y1: 480};
    }
    let x0 = 640, y0 = 480, x1 = 0, y1 = 0;
    for (let y = 0, i = 0; y < 480; ++y) {
      for (let x = 0; x < 640; ++x, ++i) {
        if (now[i] === shownFrame[i]) continue;
        if (x < x0) x0 = x;
        if (x >= x1) x1 = x + 1;
        if (y < y0) y0 = y;
        y1 = y + 1;
      }
    }
    if (x1 === 0) return null;
    shownFrame.set(now);
    return {x0, y0, x1, y1};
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

  // The picture, the on-screen keys (when shown) and the bar, laid out in the window: the
  // keys in a column beside the picture or in rows under it, whichever leaves the larger
  // picture.
  function fit() {
    if (screen.hidden) return;
    const dpr = window.devicePixelRatio || 1;
    const full = !!document.fullscreenElement;
    const barHeight = full ? 0 : kBarHeight;
    const W = document.documentElement.clientWidth || window.innerWidth;
    const H = window.innerHeight - barHeight;
    bar.hidden = full;
    touchPanel.hidden = !keysShown;
    keysToggle.setAttribute('aria-pressed', String(keysShown));
    const step = deviceStep(dpr);
    const snap = (v) => step * Math.round(v / step);
    const sizeFor = (w, h) => frameSize(Math.floor(w * dpr), Math.floor(h * dpr), step);

    let f, x, y;  // the picture's size and place, in device pixels
    const plan = keysShown
      ? touchKeys.plan(W, H, kPad, (w, h) => (w > 0 && h > 0 ? sizeFor(w, h).h / dpr : 0))
      : null;
    if (plan) {
      touchKeys.arrange(touchPanel, plan);
      let px, py;
      if (plan.layout.place === 'side') {
        f = sizeFor(W - plan.width - 3 * kPad, H - 2 * kPad);
        const group = f.w / dpr + kPad + plan.width;
        x = snap(((W - group) / 2) * dpr);
        y = snap(((H - f.h / dpr) / 2) * dpr);
        px = x / dpr + f.w / dpr + kPad;
        py = (H - plan.height) / 2;
      } else {
        f = sizeFor(W - 2 * kPad, H - plan.height - 3 * kPad);
        const group = f.h / dpr + kPad + plan.height;
        x = snap(((W - f.w / dpr) / 2) * dpr);
        y = snap(((H - group) / 2) * dpr);
        px = (W - plan.width) / 2;
        py = y / dpr + f.h / dpr + kPad;
      }
      touchPanel.style.left = px + 'px';
      touchPanel.style.top = py + 'px';
    } else {
      touchPanel.hidden = true;
      f = sizeFor(W, H);
      x = snap(((W - f.w / dpr) / 2) * dpr);
      y = snap(((H - f.h / dpr) / 2) * dpr);
    }
    view.style.left = x / dpr + 'px';
    view.style.top = y / dpr + 'px';
    view.style.width = f.w / dpr + 'px';
    view.style.height = f.h / dpr + 'px';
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

  touchKeys.build(touchPanel, (k) => {
    if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
    pressKey(k);
  });
  keysToggle.addEventListener('click', (e) => {
    e.preventDefault();
    showKeys(!keysShown);
    view.focus();
  });
  window.addEventListener('touchstart', () => {
    if (touchParam !== '0') showKeys(true);
  }, {passive: true});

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
    if (!kNamedKeys.has(k) && [...k].length !== 1) return;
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

  function startTutor() {
    if (state.started || !state.ready) return;
    state.started = true;
    state.clickAt = performance.now();
    audio = openAudio();
    startScreen.hidden = true;
    screen.hidden = false;
    fit();
    view.focus();
    window.Module.callMain(programArguments());
  }

  function showEnd(code) {
    screen.hidden = true;
    startScreen.hidden = false;
    go.textContent = 'התחל שוב · Start again';
    go.disabled = false;
    go.onclick = () => location.reload();
    go.focus();
    note.textContent = code === 0 ? '' : 'The program ended with status ' + code + '.';
    if (document.fullscreenElement) document.exitFullscreen();
  }

  window.Module = {
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => {
      if (params.get('trace') === '1') state.trace.push(line);
      else console.warn(line);
    },
    onRuntimeInitialized: () => {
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
      open() {},
      put(rgba) {
        const r = changedRect(rgba);
        if (!r) return;
        frame.data.set(rgba);
        ctx2d.putImageData(frame, 0, 0);
        drawView(r);
      },
      audioPresent: () => audio !== null,
      audioQueued: () => (audioLive() ? Math.floor(audio.queued) : -1),
      audioStarved() {
        if (!audio) return 0;
        const n = audio.starved;
        audio.starved = 0;
        return n;
      },
      audioPush(pcm) {
        const f = new Float32Array(pcm.length);
        let peak = state.peak;
        for (let i = 0; i < pcm.length; ++i) {
          f[i] = pcm[i] / 32768;
          if (Math.abs(f[i]) > peak) peak = Math.abs(f[i]);
        }
        state.peak = peak;
        audio.chunks.push(f);
        audio.queued += f.length;
      },
      wait(ms, forKey) {
        if (forKey) {
          state.waitingForKey = true;
          if (!state.menuAt) state.menuAt = performance.now();
        }
        return new Promise((resolve) => {
          const done = () => {
            clearTimeout(timer);
            wake = null;
            state.waitingForKey = false;
            resolve();
          };
          const timer = setTimeout(done, ms);
          wake = done;
        });
      },
      capture(name) {
        state.shots[name] = ctx2d.getImageData(0, 0, 640, 480);
      },
      ended(code) {
        state.ended = code;
        if (audio) audio.ctx.close();
        audio = null;
        // The last frame stays in the canvas (for a look and for the tests).
        if (params.has('keys')) return;
        showEnd(code);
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
