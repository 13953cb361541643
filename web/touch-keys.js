// The on-screen keys for a tablet or a phone, where there is no keyboard: the main keys
// (the digits, Enter, Esc and Backspace), which every screen uses, and besides them only the
// keys the current input reads, as the program says (src/platform/runtime/input_reads.h):
// the arrows in the times-table explorer and the long division, + − × ÷ = and c in the
// mean's calculator (+ and − also page the help pages), < = > at the comparisons, P and M at
// the mean's explanation. A screen that reads none of them shows none, and the keys and the
// picture take the room.
//
// Each key hands the keydown `key` text a keyboard gives for it to the page, which queues it
// as it queues a key press. The page's fit() asks plan() where they go.
'use strict';

window.touchKeys = (function () {
  // Grid area, label, the `key` text sent, and the name read out.
  const kKeys = [
    ['k0', '0', '0'], ['k1', '1', '1'], ['k2', '2', '2'], ['k3', '3', '3'], ['k4', '4', '4'],
    ['k5', '5', '5'], ['k6', '6', '6'], ['k7', '7', '7'], ['k8', '8', '8'], ['k9', '9', '9'],
    ['ent', 'Enter ⏎', 'Enter', 'Enter'],
    ['esc', 'Esc', 'Escape', 'Esc'],
    ['bs', '⌫', 'Backspace', 'Backspace'],
    ['add', '+', '+', 'plus'],
    ['sub', '−', '-', 'minus'],
    ['mul', '×', '*', 'times'],
    ['dvd', '÷', '/', 'divided by'],
    ['eq', '=', '=', 'equals'],
    ['c', 'c', 'c', 'c: clear the calculator'],
    ['lt', '<', '<', 'less than'],
    ['gt', '>', '>', 'greater than'],
    ['p', 'P', 'P', 'P'],
    ['m', 'M', 'M', 'M'],
    ['up', '↑', 'ArrowUp', 'Up'],
    ['dn', '↓', 'ArrowDown', 'Down'],
    ['lf', '←', 'ArrowLeft', 'Left'],
    ['rt', '→', 'ArrowRight', 'Right'],
  ];
  const kMainAreas = new Set(['k0', 'k1', 'k2', 'k3', 'k4', 'k5', 'k6', 'k7', 'k8', 'k9',
    'ent', 'esc', 'bs']);
  const kArrows = ['up', 'dn', 'lf', 'rt'];

  // The main keys' shapes, as grid areas row by row: three columns beside the picture, five
  // under it. The digits stay in order, 7 8 9 on top as on a calculator; Enter at the lower
  // right, under the thumb; Esc away from it. On a tablet held sideways they are split
  // between the lower corners: the digits under the left thumb, Esc, Backspace and Enter
  // (lowest) under the right one.
  const kMain = {
    3: ['esc . bs', 'k7 k8 k9', 'k4 k5 k6', 'k1 k2 k3', 'k0 ent ent'],
    5: ['k1 k2 k3 k4 k5', 'k6 k7 k8 k9 k0', 'esc bs ent ent ent'],
  };
  const kDigits = ['k7 k8 k9', 'k4 k5 k6', 'k1 k2 k3', '. k0 .'];
  const kControls = ['esc', 'bs', 'ent'];

  const kMinKey = 56;   // CSS pixels: a child's fingertip
  const kMaxKey = 84;
  const kGap = 6;       // between the keys of a group
  const kApart = 16;    // at least this between two groups
  // The picture keeps this share of the window's height at least, while the keys grow; on a
  // short screen (a phone held sideways) the larger one, or its small text is unreadable; on
  // a tablet held sideways the smaller one, the keys split between its lower corners.
  const kShare = 0.75;
  const kShortShare = 0.85;
  const kTabletShare = 0.7;
  const kShort = 600;
  // Split between a tablet's lower corners, no main key's middle is further than this from
  // its corner (60 mm on a 10-inch tablet): the digits' block grows no larger.
  const kReach = 320;

  const groups = {};   // name -> its element: more (the keys the input reads), main, controls
  const buttons = {};  // key text -> its button
  let reads = [];      // the grid areas of the other keys the current input reads
  let armed = null;    // the Esc key waiting for its second tap

  // The keys in the container; press(key) is called with the key's text on each touch, and
  // asks before the key goes to the program when confirm(key) says so: the key stays lit,
  // and only a second touch within kArmedMs sends it.
  const kArmedMs = 4000;
  function build(container, press, confirm = () => false) {
    for (const name of ['more', 'main', 'controls']) {
      const g = document.createElement('div');
      g.className = 'key-group ' + name;
      container.appendChild(g);
      groups[name] = g;
    }
    for (const [area, label, key, name] of kKeys) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'key';
      b.tabIndex = -1;  // the keyboard's keys stay the program's: no focus moves here
      b.dataset.key = key;
      b.dataset.area = area;
      b.style.gridArea = area;
      b.textContent = label;
      if (name) b.setAttribute('aria-label', name);
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();  // keeps the focus, and no text selection or zoom
        light(key);
        if (armed !== b && confirm(key)) {
          disarm();
          armed = b;
          b.classList.add('armed');
          b.dataset.label = b.textContent;
          b.textContent = label + '?';
          b.armedTimer = setTimeout(disarm, kArmedMs);
          return;
        }
        disarm();
        press(key);
      });
      b.addEventListener('contextmenu', (e) => e.preventDefault());
      groups[kMainAreas.has(area) ? 'main' : 'more'].appendChild(b);
      buttons[key] = b;
    }
  }

  // The key lit for a moment, as when it is touched (a tap on the picture where the program
  // drew it lights it too).
  function light(key) {
    const b = buttons[key];
    if (!b) return;
    b.classList.add('down');
    clearTimeout(b.downTimer);
    b.downTimer = setTimeout(() => b.classList.remove('down'), 150);
  }

  function disarm() {
    if (!armed) return;
    clearTimeout(armed.armedTimer);
    armed.classList.remove('armed');
    armed.textContent = armed.dataset.label;
    armed = null;
  }

  // The other keys the input reads, by their `key` texts; true when that changed the set.
  function show(keyTexts) {
    const areas = kKeys.filter(([area, , key]) => !kMainAreas.has(area) && keyTexts.includes(key))
      .map(([area]) => area);
    if (areas.join(' ') === reads.join(' ')) return false;
    reads = areas;
    for (const [area, , key] of kKeys) {
      if (!kMainAreas.has(area)) buttons[key].hidden = !areas.includes(area);
    }
    return true;
  }

  // A group's shape at key size k: its rows, columns and size in CSS pixels.
  function shape(rows, k) {
    const cols = rows.length ? rows[0].split(' ').length : 0;
    const n = rows.length;
    return { rows, cols, n, k, w: cols * k + (cols - 1) * kGap, h: n * k + (n - 1) * kGap };
  }

  // The rows of the other keys in at most cols columns (the arrows an inverted T, which
  // takes three); null where they need more.
  function moreRows(cols) {
    const arrows = kArrows.filter((a) => reads.includes(a));
    const rest = reads.filter((a) => !arrows.includes(a));
    const width = Math.min(cols, Math.max(rest.length, arrows.includes('up') ? 3 : arrows.length));
    if (arrows.includes('up') && width < 3) return null;
    const rows = [];
    for (let i = 0; i < rest.length; i += width) {
      const r = rest.slice(i, i + width);
      while (r.length < width) r.push('.');
      rows.push(r.join(' '));
    }
    const pad = (r) => [...Array(width - r.length).fill('.'), ...r].join(' ');
    if (arrows.includes('up')) rows.push(pad(['.', 'up', '.']), pad(['lf', 'dn', 'rt']));
    else if (arrows.length) rows.push(pad(arrows));
    return rows;
  }

  // Where the keys go, as kinds of arrangement. column: one column at the right edge, the
  // other keys above the main ones or beside them (a phone held sideways, a tablet's window
  // on a computer). sides: the main keys at the right edge, the others at the left, the
  // picture between them (a phone held sideways in both hands). corners: a tablet held
  // sideways at its sides: the main keys split between the lower corners, the others above
  // one half. rows: rows under the picture, the main keys at the foot (held upright).
  // Each gives the groups' places and the picture's room ({x, y, w, h}), or null where the
  // keys do not fit.
  function place(kind, k, more, width, height, { pad, bar }) {
    const m = more ? shape(more, k) : null;
    const bottom = (g) => { g.y = height - pad - g.h; return g; };
    const room = (x0, x1) => ({ x: x0, y: pad, w: x1 - x0, h: height - bar - 2 * pad });
    const free = height - 2 * pad;
    if (kind === 'column' || kind === 'column-beside') {
      const main = bottom(shape(kMain[3], k));
      main.x = width - pad - main.w;
      if (main.h > free) return null;
      let left = main.x;
      if (m && kind === 'column') {
        if (m.w > main.w || main.h + kApart + m.h > free) return null;
        m.x = width - pad - m.w;
        m.y = main.y - kApart - m.h;
      } else if (m) {
        if (m.h > free) return null;
        m.x = main.x - kApart - m.w;
        bottom(m);
        left = m.x;
      } else if (kind === 'column-beside') {
        return null;
      }
      return { main, more: m, room: room(pad, left - pad) };
    }
    if (kind === 'sides') {
      if (!m) return null;
      const main = bottom(shape(kMain[3], k));
      main.x = width - pad - main.w;
      m.x = pad;
      bottom(m);
      if (Math.max(m.h, main.h) > free) return null;
      return { main, more: m, room: room(m.x + m.w + pad, main.x - pad) };
    }
    if (kind === 'corners-left' || kind === 'corners-right') {
      const main = bottom(shape(kDigits, k)), controls = bottom(shape(kControls, k));
      main.x = pad;
      controls.x = width - pad - controls.w;
      let x0 = main.x + main.w, x1 = controls.x;
      if (Math.max(main.h, controls.h) > free) return null;
      if (Math.hypot(main.w - k / 2, main.h - k / 2) + pad > kReach) return null;
      if (m) {
        const under = kind === 'corners-left' ? main : controls;
        if (under.h + kApart + m.h > free) return null;
        m.x = kind === 'corners-left' ? pad : width - pad - m.w;
        m.y = under.y - kApart - m.h;
        if (kind === 'corners-left') x0 = Math.max(x0, m.x + m.w);
        else x1 = Math.min(x1, m.x);
      } else if (kind === 'corners-left') {
        return null;
      }
      return { main, controls, more: m, room: room(x0 + pad, x1 - pad) };
    }
    const main = shape(kMain[5], k);
    if (main.w > width - 2 * pad || (m && m.w > width - 2 * pad)) return null;
    main.x = (width - main.w) / 2;
    main.y = height - bar - pad - main.h;
    let top = main.y;
    if (m) {
      m.x = (width - m.w) / 2;
      m.y = main.y - kApart - m.h;
      top = m.y;
    }
    return { main, more: m, top: true, room: { x: pad, y: pad, w: width - 2 * pad, h: top - 2 * pad } };
  }

  // The arrangement and key size for a window of width x height CSS pixels (o: pad, the
  // bar's height and frameFor(w, h), the picture's height for a room of w x h). The keys as
  // large as they go while the picture keeps its share of the window's height, or all it
  // would have without keys where that is less (a phone held upright, whose picture its
  // width bounds); where no arrangement leaves that, the largest picture.
  function plan(width, height, o) {
    const alone = o.frameFor(width - 2 * o.pad, height - o.bar - 2 * o.pad);
    const tablet = width > height && height >= kShort;
    const share = tablet ? kTabletShare : height < kShort ? kShortShare : kShare;
    const need = Math.min(alone, share * height) - 0.01;
    const kinds = width <= height ? ['rows'] : tablet ? ['corners-right', 'corners-left']
      : ['column', 'column-beside', 'sides'];
    let best = null, fallback = null;
    for (const kind of kinds) {
      for (let cols = reads.length ? 1 : 0; cols <= (reads.length ? 5 : 0); ++cols) {
        const more = reads.length ? moreRows(cols) : null;
        if (reads.length && !more) continue;
        for (let k = kMinKey; k <= kMaxKey; k += 2) {
          const p = place(kind, k, more, width, height, o);
          if (!p || p.room.w <= 0 || p.room.h <= 0) break;
          const frame = o.frameFor(p.room.w, p.room.h);
          if (frame <= 0) break;
          const c = { kind, k, frame, ...p };
          const larger = !best || k > best.k || (k === best.k && frame > best.frame + 0.01);
          if (frame >= need && larger) best = c;
          if (!fallback || frame > fallback.frame + 0.01 ||
              (Math.abs(frame - fallback.frame) <= 0.01 && k > fallback.k)) fallback = c;
        }
      }
    }
    const p = best || fallback;
    if (p) p.barUnderPicture = p.kind !== 'rows';
    return p;
  }

  // Lays the keys out in the container as plan() chose.
  function arrange(container, p) {
    const split = !!p.controls;
    for (const area of kControls) {
      const b = container.querySelector(`[data-area="${area}"]`);
      const to = groups[split ? 'controls' : 'main'];
      if (b.parentNode !== to) to.appendChild(b);
    }
    for (const name of ['more', 'main', 'controls']) {
      const g = p[name], s = groups[name].style;
      groups[name].hidden = !g;
      if (!g) continue;
      s.gridTemplateColumns = `repeat(${g.cols}, ${g.k}px)`;
      s.gridTemplateRows = `repeat(${g.n}, ${g.k}px)`;
      s.gridTemplateAreas = g.rows.map((r) => `"${r}"`).join(' ');
      s.gap = kGap + 'px';
      s.left = g.x + 'px';
      s.top = g.y + 'px';
      s.width = g.w + 'px';
      s.height = g.h + 'px';
      s.fontSize = Math.round(g.k * 0.42) + 'px';
    }
    groups.controls.classList.toggle('narrow', split);
    container.dataset.layout = p.kind;
  }

  return { build, show, light, disarm, plan, arrange, keys: kKeys.map((k) => k[2]),
    mainKeys: kKeys.filter((k) => kMainAreas.has(k[0])).map((k) => k[2]) };
})();
