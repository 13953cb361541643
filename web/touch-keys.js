// The on-screen keys for a tablet or a phone, where there is no keyboard: the keys the
// chapters read. The digits and Enter answer everywhere; Esc leaves; Backspace mends an
// answer; the arrows move the times-table explorer and the long division's columns;
// + − × ÷ = and c drive the mean's calculator (+ and − also page the help pages); < = >
// answer the comparisons; P and M replay the halves of the mean's explanation.
//
// Each key hands the keydown `key` text a keyboard gives for it to the page, which queues it
// as it queues a key press. The page's fit() picks one of the arrangements below: a column
// beside the picture (a tablet held sideways) or rows under it (a phone held upright).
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

  // Arrangements, as grid areas row by row. Every one holds every key; the digits stay a
  // keypad (or a row), the arrows an inverted T (or a row).
  const kLayouts = [
    {
      name: 'column', place: 'side', rows: [
        'esc up bs',
        'lf dn rt',
        'k7 k8 k9',
        'k4 k5 k6',
        'k1 k2 k3',
        'k0 ent ent',
        'lt eq gt',
        'add sub c',
        'mul dvd .',
        'p . m',
      ],
    },
    {
      name: 'phone', place: 'below', rows: [
        'esc up bs p m',
        'lf dn rt c eq',
        'k7 k8 k9 add sub',
        'k4 k5 k6 mul dvd',
        'k1 k2 k3 lt gt',
        'k0 ent ent ent ent',
      ],
    },
    {
      name: 'block', place: 'below', rows: [
        'k7 k8 k9 esc up bs add',
        'k4 k5 k6 lf dn rt sub',
        'k1 k2 k3 lt eq gt mul',
        'k0 ent ent c p m dvd',
      ],
    },
    {
      name: 'rows', place: 'below', rows: [
        'k1 k2 k3 k4 k5 k6 k7 k8 k9 k0',
        'add sub mul dvd lt eq gt c p m',
        'esc bs ent ent ent ent lf up dn rt',
      ],
    },
    {
      name: 'strip', place: 'below', rows: [
        'k1 k2 k3 k4 k5 k6 k7 k8 k9 k0 add sub mul dvd',
        'lt eq gt c p m esc bs ent ent lf up dn rt',
      ],
    },
  ];

  const kMinKey = 48;   // CSS pixels: a child's fingertip
  const kMaxKey = 84;
  const kGap = 6;

  const dims = (layout) => ({ cols: layout.rows[0].split(' ').length, rows: layout.rows.length });

  // The keys in the container; press(key) is called with the key's text on each touch.
  function build(container, press) {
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
      container.appendChild(b);
    }
  }

  // The arrangement and key size that leave the largest picture in a room of width x height
  // CSS pixels (pad around and between the parts); of equal pictures, the larger keys.
  // frameFor(w, h) gives the picture's height in CSS pixels for a room of w x h.
  function plan(width, height, pad, frameFor) {
    let best = null;
    for (const layout of kLayouts) {
      const { cols, rows } = dims(layout);
      for (let k = kMinKey; k <= kMaxKey; k += 2) {
        const pw = cols * k + (cols - 1) * kGap, ph = rows * k + (rows - 1) * kGap;
        let frame;
        if (layout.place === 'side') {
          if (ph > height - 2 * pad) break;
          frame = frameFor(width - pw - 3 * pad, height - 2 * pad);
        } else {
          if (pw > width - 2 * pad) break;
          frame = frameFor(width - 2 * pad, height - ph - 3 * pad);
        }
        if (frame <= 0) break;
        if (!best || frame > best.frame + 0.01 || (Math.abs(frame - best.frame) <= 0.01 && k > best.k))
          best = { layout, k, frame, width: pw, height: ph, cols, rows };
      }
    }
    return best;
  }

  // Lays the keys out in the container as plan() chose.
  function arrange(container, p) {
    const s = container.style;
    s.gridTemplateColumns = `repeat(${p.cols}, ${p.k}px)`;
    s.gridTemplateRows = `repeat(${p.rows}, ${p.k}px)`;
    s.gridTemplateAreas = p.layout.rows.map((r) => `"${r}"`).join(' ');
    s.gap = kGap + 'px';
    s.width = p.width + 'px';
    s.height = p.height + 'px';
    s.fontSize = Math.round(p.k * 0.42) + 'px';
    container.dataset.layout = p.layout.name;
  }

  return { build, plan, arrange, keys: kKeys.map((k) => k[2]) };
})();
