// What the page knows of the run, shared by the page's scripts (page-sound.js, page-picture.js,
// page-keys.js and page-start.js, loaded in that order after this one): the URL's parameters,
// and window.tutorState, which the browser tests read. Each script adds its part to
// window.page; a part calls another's only once the page is running.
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
  const params = new URLSearchParams(location.search);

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
    // from the output (page-sound.js).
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

  window.page = {params, state};
})();
