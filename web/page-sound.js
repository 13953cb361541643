// The page's sound: the program renders 44100 Hz mono ahead; the output (web/audio-worklet.js,
// on the browser's audio thread) plays it. The samples go through a ring buffer in shared
// memory where the page is cross-origin isolated, through the node's port where it is not.
// The program's clock starts once the output really plays (or kStartTimeoutMs passed:
// then it goes on silently, and the page says so).
'use strict';

(function () {
  const page = window.page;
  const {state} = page;
  const fullscreenButton = document.getElementById('fullscreen');
  const kMixRate = 44100;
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

  page.sound = {
    // Opened inside the click that starts the program, as browsers want it.
    open() {
      audio = openAudio();
    },
    // Resolves once the output plays (or it did not start in time): the program may start.
    async start() {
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
    },
    // A key or a tap wakes an output the browser suspended.
    resume() {
      if (audio && audio.ctx.state === 'suspended') audio.ctx.resume();
    },
    // The run is over: the output hands over what it recorded and closes; then finish().
    close(finish) {
      const a = audio;
      if (a) lastCounts = counts(a);
      audio = null;
      if (a) closeAudio(a).then(finish);
      else finish();
    },
    // What the program calls on the output (through Module.tutorPage).
    program: {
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
    },
  };
})();
