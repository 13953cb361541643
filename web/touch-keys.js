// The on-screen keys for a tablet or a phone, where there is no keyboard: the keys the
// chapters read. The digits and Enter answer everywhere; Esc leaves; Backspace mends an
// answer; the arrows move the times-table explorer and the long division's columns;
// + − × ÷ = and c drive the mean's calculator (+ and − also page the help pages); < = >
// answer the comparisons; P and M replay the halves of the mean's explanation.
//
// Each key hands the keydown `key` text a keyboard gives for it to the page, which queues it
// as it queues a key press. The keys come in two groups: the main keys (the digits, Enter,
// Esc and Backspace), which every screen uses, bright and where a thumb rests, and the
// others, dimmer and apart. The page's fit() asks plan() where they go.
'use strict';

window.touchKeys = (function () {
  // Grid area, label, the `key` text sent, and the name read out.
  const kKeys = [
    ['k0', '0', '0'], ['k1', '1', '1'], ['k2', '2', '2'], ['k3', '3', '3'], ['k4', '4', '4'],
    ['k5', '5', '5'], ['k6', '6', '6'], ['k7', '7', '7'], ['k8', '8', '8'], ['k9', '9', '9'],
    ['ent', 'Enter ⏎', 'Enter', 'Enter'],
    ['esc', 'Esc', 'Escape', 'Esc'],
    ['bs', '⌫', 'Backspace', 'Backspace'],
    ['up', '↑', 'ArrowUp', 'Up'],
    ['dn', '↓', 'ArrowDown', 'Down'],
    ['lf', '←', 'ArrowLeft', 'Left'],
    ['rt', '→', 'ArrowRight', 'Right'],
    ['add', '+', '+', 'plus'],
    ['sub', '−', '-', 'minus'],
    ['mul', '×', '*', 'times'],
    ['dvd', '÷', '/', 'divided by'],
    ['eq', '=', '=', 'equals'],
    ['lt', '<', '<', 'less than'],
    ['gt', '>', '>', 'greater than'],
    ['c', 'c', 'c', 'c: clear the calculator'],
    ['p', 'P', 'P', 'P'],
    ['m', 'M', 'M', 'M'],
  ];
  const kMainAreas = new Set(['k0', 'k1', 'k2', 'k3', 'k4', 'k5', 'k6', 'k7', 'k8', 'k9',
    'ent', 'esc', 'bs']);

  // Each group's shapes, as grid areas row by row: three columns (beside the picture) or
  // five (under it). The digits stay in order, 7 8 9 on top as on a calculator; Enter at the
  // lower right, under the thumb; Esc away from it; the arrows an inverted T.
  const kShapes = {
    main: {
      3: ['esc . bs', 'k7 k8 k9', 'k4 k5 k6', 'k1 k2 k3', 'k0 ent ent'],
      5: ['k1 k2 k3 k4 k5', 'k6 k7 k8 k9 k0', 'esc bs ent ent ent'],
    },
    more: {
      3: ['p c m', 'lt eq gt', 'add sub mul', 'dvd up .', 'lf dn rt'],
      5: ['lt eq gt p m', 'add sub c up .', 'mul dvd lf dn rt'],
    },
  };

  // Where the groups go. side: one column at the right edge, the other keys at its top and
  // the main keys at its foot (a tablet held at its sides: the right thumb rests at the
  // lower right). split: the main keys at the right edge, the others at the left, the
  // picture between them (a phone held sideways in both hands). below: rows under the
  // picture, the main keys at the foot (a phone or a tablet held upright).
  const kArrangements = [
    { name: 'column', place: 'side', cols: 3 },
    { name: 'sides', place: 'split', cols: 3 },
    { name: 'rows', place: 'below', cols: 5 },
  ];

  const kMinKey = 48;   // CSS pixels: an adult's fingertip, the least a child gets
  const kMaxKey = 84;
  const kGap = 6;       // between the keys of a group
  const kApart = 16;    // at least this between the two groups
  // The picture keeps this share of the window's height at least, while the keys grow; on a
  // short screen (a phone held sideways) the larger one, or its small text is unreadable.
  const kShare = 0.75;
  const kShortShare = 0.85;
  const kShort = 600;

  const groups = {};  // name -> its element

  // The keys in the container, in their two groups; press(key) is called with the key's text
  // on each touch.
  function build(container, press) {
    for (const name of ['more', 'main']) {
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
      b.style.gridArea = area;
      b.textContent = label;
      if (name) b.setAttribute('aria-label', name);
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();  // keeps the focus, and no text selection or zoom
        b.classList.add('down');
        setTimeout(() => b.classList.remove('down'), 150);
        press(key);
      });
      b.addEventListener('contextmenu', (e) => e.preventDefault());
      groups[kMainAreas.has(area) ? 'main' : 'more'].appendChild(b);
    }
  }

  // A group's shape at key size k: its rows, columns and size in CSS pixels.
  function shape(name, cols, k) {
    const rows = kShapes[name][cols];
    const n = rows.length;
    return { rows, cols, n, k, w: cols * k + (cols - 1) * kGap, h: n * k + (n - 1) * kGap };
  }

  // The arrangement at key size k in a window of width x height CSS pixels: the groups'
  // places and the room left for the picture ({x, y, w, h}), or null where the keys do not
  // fit. pad lies about and between the parts; bar is the height of the bar of buttons
  // (under the picture beside keys, at the foot under keys); hint, the height of a line
  // between the picture and keys under it.
  function place(a, k, width, height, { pad, bar, hint }) {
    const more = shape('more', a.cols, k), main = shape('main', a.cols, k);
    if (a.place === 'side') {
      if (more.h + kApart + main.h > height - 2 * pad) return null;
      more.x = main.x = width - pad - main.w;
      more.y = pad;
      main.y = height - pad - main.h;
      const room = { x: pad, y: pad, w: main.x - 2 * pad, h: height - bar - 2 * pad };
      return { more, main, room };
    }
    if (a.place === 'split') {
      if (Math.max(more.h, main.h) > height - 2 * pad) return null;
      more.x = pad;
      main.x = width - pad - main.w;
      more.y = height - pad - more.h;
      main.y = height - pad - main.h;
      const x = more.x + more.w + pad;
      return { more, main, room: { x, y: pad, w: main.x - pad - x, h: height - bar - 2 * pad } };
    }
    if (main.w > width - 2 * pad) return null;
    main.x = more.x = (width - main.w) / 2;
    main.y = height - bar - pad - main.h;
    more.y = main.y - kApart - more.h;
    const h = more.y - pad - (hint ? hint + pad : 0) - pad;
    return { more, main, top: true, room: { x: pad, y: pad, w: width - 2 * pad, h } };
  }

  // The arrangement and key size for a window of width x height CSS pixels (o: pad, bar and
  // hint as for place(); frameFor(w, h), the picture's height for a room of w x h). The keys
  // as large as they go while the picture keeps its share of the window's height, or all it
  // would have without keys where that is less (a phone held upright, whose picture its
  // width bounds); where no arrangement leaves that, the largest picture.
  function plan(width, height, o) {
    const alone = o.frameFor(width - 2 * o.pad, height - o.bar - 2 * o.pad);
    const need = Math.min(alone, (height < kShort ? kShortShare : kShare) * height) - 0.01;
    let best = null, fallback = null;
    for (const a of kArrangements) {
      for (let k = kMinKey; k <= kMaxKey; k += 2) {
        const p = place(a, k, width, height, o);
        if (!p || p.room.w <= 0 || p.room.h <= 0) break;
        const frame = o.frameFor(p.room.w, p.room.h);
        if (frame <= 0) break;
        const c = { arrangement: a, k, frame, ...p };
        const larger = !best || k > best.k || (k === best.k && frame > best.frame);
        if (frame >= need && larger) best = c;
        if (!fallback || frame > fallback.frame + 0.01 ||
            (Math.abs(frame - fallback.frame) <= 0.01 && k > fallback.k)) fallback = c;
      }
    }
    const p = best || fallback;
    if (p) p.barUnderPicture = p.arrangement.place !== 'below';
    return p;
  }

  // Lays the keys out in the container as plan() chose.
  function arrange(container, p) {
    for (const name of ['more', 'main']) {
      const g = p[name], s = groups[name].style;
      s.gridTemplateColumns = `repeat(${g.cols}, ${g.k}px)`;
      s.gridTemplateRows = `repeat(${g.n}, ${g.k}px)`;
      s.gridTemplateAreas = g.rows.map((r) => `"${r}"`).join(' ');
      s.gap = kGap + 'px';
      s.left = g.x + 'px';
      s.top = g.y + 'px';
      s.width = g.w + 'px';
      s.height = g.h + 'px';
      s.fontSize = Math.round(g.k * (name === 'main' ? 0.42 : 0.36)) + 'px';
    }
    container.dataset.layout = p.arrangement.name;
  }

  return { build, plan, arrange, keys: kKeys.map((k) => k[2]) };
})();
