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
'use strict';

(function () {
  const kMixRate = 44100;
  const kNamedKeys = new Set([
    'Enter', 'Escape', 'Esc', 'Backspace', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', 'Up', 'Down', 'Left', 'Right', 'Home', 'End', 'PageUp', 'PageDown',
    'Insert', 'Delete', 'Del', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  ]);

  const params = new URLSearchParams(location.search);
  const startScreen = document.getElementById('start');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const go = document.getElementById('go');
  const note = document.getElementById('note');
  const fullscreenButton = document.getElementById('fullscreen');
  const ctx2d = canvas.getContext('2d', {alpha: false});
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

  // ---- the canvas at the largest whole multiple of 640 x 480 that fits, in device pixels.
  const kBarHeight = 28;  // the bar with the full-screen button, below the frame

  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const bar = document.fullscreenElement ? 0 : kBarHeight;
    const w = window.innerWidth * dpr, h = (window.innerHeight - bar) * dpr;
    const s = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    canvas.style.width = (640 * s) / dpr + 'px';
    canvas.style.height = (480 * s) / dpr + 'px';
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
    canvas.focus();
  }

  // ---- keys: the `key` text of each keydown, as the program's host translates it.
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
    keys.push(k);
    if (wake) wake();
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
    canvas.focus();
    window.Module.callMain(programArguments());
  }

  function showEnd(code) {
    screen.hidden = true;
    startScreen.hidden = false;
    go.textContent = 'התחל שוב · Start again';
    go.disabled = false;
    go.onclick = () => location.reload();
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
    },
    onAbort: (what) => {
      note.textContent = 'The program stopped: ' + what;
    },
    tutorPage: {
      keys,
      open() {},
      put(rgba) {
        frame.data.set(rgba);
        ctx2d.putImageData(frame, 0, 0);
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
  document.addEventListener('fullscreenchange', fit);
  canvas.addEventListener('mousedown', () => canvas.focus());
})();
