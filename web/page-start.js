// The page's start screen and the run: the program (tutor.js / tutor.wasm) is loaded behind
// the start screen, starts on the click, and calls in through Module.tutorPage; at its end the
// start screen comes back.
'use strict';

(function () {
  const page = window.page;
  const {params, state} = page;
  const startScreen = document.getElementById('start');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const view = document.getElementById('view');
  const go = document.getElementById('go');
  const note = document.getElementById('note');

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
    page.sound.open();
    startScreen.hidden = true;
    screen.hidden = false;
    page.picture.fit();
    view.focus();
    await page.sound.start();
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

  window.Module = {
    canvas,
    print: (line) => console.log(line),
    printErr: (line) => {
      if (line.startsWith('tutor: ')) state.errors.push(line);
      if (params.get('trace') === '1') state.trace.push(line);
      else console.warn(line);
    },
    onRuntimeInitialized: () => {
      page.keys.takeNamed(window.Module.UTF8ToString(window.Module._tutor_named_keys()));
      state.ready = true;
      go.disabled = false;
      go.textContent = 'התחל · Start';
      go.focus();
    },
    onAbort: (what) => {
      note.textContent = 'The program stopped: ' + what;
    },
    tutorPage: {
      keys: page.keys.queue,
      open(source, palette) {
        hostOpened = true;
        page.picture.open(source, palette);
      },
      changed: page.picture.changed,
      inputReads: page.keys.inputReads,
      ...page.sound.program,
      wait: page.keys.wait,
      capture(name) {
        state.shots[name] = page.picture.frameImage();
      },
      clock(stalls, longestMs, lastMs, totalMs, gaps, gapMs) {
        state.clock = {stalls, longestMs, lastMs, totalMs, gaps, gapMs};
      },
      // The run is over: the last frame is shown, the output hands over what it recorded and
      // closes; then the page reports the end.
      ended(code) {
        page.picture.paintNow();
        page.sound.close(() => {
          state.ended = code;
          // With a key script the last frame stays in the canvas (for a look and for the
          // tests), unless the program never opened it.
          if (params.has('keys') && hostOpened) return;
          showEnd(code);
        });
      },
    },
  };

  go.addEventListener('click', startTutor);
  // Offline after the first visit: the service worker keeps the page and its files.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));
    });
  }
})();
