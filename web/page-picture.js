// The page's picture: the frame the program draws, shown in the view at the size that fills
// the window, and the layout of the screen (the picture, the on-screen keys, the bar), in and
// out of full screen.
'use strict';

(function () {
  const page = window.page;
  const {params} = page;
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const view = document.getElementById('view');
  const fullscreenButton = document.getElementById('fullscreen');
  const keysToggle = document.getElementById('keys-toggle');
  const touchPanel = document.getElementById('touch-keys');
  const bar = document.getElementById('bar');
  const ctx2d = canvas.getContext('2d', {alpha: false});
  const viewCtx = view.getContext('2d', {alpha: false});
  const frame = ctx2d.createImageData(640, 480);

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
    const keysShown = page.keys.shown();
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

  fullscreenButton.addEventListener('click', (e) => {
    e.preventDefault();
    toggleFullscreen();
  });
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
  document.addEventListener('fullscreenchange', fit);
  view.addEventListener('mousedown', () => view.focus());

  page.picture = {
    fit,
    toggleFullscreen,
    // The program's frame (a function that gives its palette indices) and its 16 colours.
    open(source, palette) {
      frameSource = source;
      for (let i = 0; i < 16; ++i) {
        const c = palette[i];  // 0xRRGGBB, into the canvas's bytes R, G, B, A
        colours[i] = (0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)) >>> 0;
      }
    },
    changed: frameChanged,
    paintNow,
    frameImage,
  };
})();
