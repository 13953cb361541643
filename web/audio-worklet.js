// The sound output's own thread: it plays the samples the program renders ahead on the
// page's main thread (44100 Hz mono, 16-bit). They come through a ring buffer in shared
// memory where the page is cross-origin isolated, as messages on the node's port where it
// is not. The output counts what it plays, the quanta it could not fill (underruns) and the
// silence it played for want of samples, which the program's mixer catches up on.
'use strict';

// The shared header's fields (Int32, each a running count; differences wrap).
const kWritten = 0;   // frames the page has written into the ring (mixing rate)
const kRead = 1;      // frames the output has taken from it
const kUnderruns = 2; // quanta the output could not fill once the program was feeding it
const kStarved = 3;   // frames (mixing rate) of silence played for want of samples
const kPulled = 4;    // frames (output rate) the output has played

const kStatusFrames = 1024;  // the port's fallback reports its counts this often
const kRecordBlock = 8192;   // what is recorded goes to the page in blocks of this size

class TutorOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.step = o.step;  // mixing-rate frames per output frame
    this.pos = 0;        // the read position, in mixing-rate frames (may be fractional)
    this.stopped = false;
    if (o.header) {
      this.head = new Int32Array(o.header);
      this.ring = new Int16Array(o.ring);
      this.mask = this.ring.length - 1;
    } else {
      // The fallback: chunks as they came, and the counts kept here and reported.
      this.head = new Int32Array(5);
      this.chunks = [];
      this.chunkStart = 0;  // the frame number of chunks[0][0]
      this.sinceStatus = 0;
    }
    this.record = o.record ? { block: new Int16Array(kRecordBlock), at: 0 } : null;
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.type === 'pcm') {
      this.chunks.push(m.pcm);
      this.head[kWritten] = (this.head[kWritten] + m.pcm.length) | 0;
    } else if (m.type === 'stop') {
      // The program has ended: what was recorded goes out, nothing more counts.
      this.stopped = true;
      if (this.record && this.record.at) this.port.postMessage({ type: 'rec', pcm: this.record.block.slice(0, this.record.at) });
      if (this.record) this.record.at = 0;
      this.port.postMessage({ type: 'stopped' });
    }
  }

  written() {
    return this.chunks ? this.head[kWritten] : Atomics.load(this.head, kWritten);
  }

  sample(frame) {
    if (!this.chunks) return this.ring[frame & this.mask];
    while (frame - this.chunkStart >= this.chunks[0].length) {
      this.chunkStart += this.chunks[0].length;
      this.chunks.shift();
    }
    return this.chunks[0][frame - this.chunkStart];
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const written = this.written();
    // Before the program's first samples and after its end the output plays silence
    // without counting it.
    const live = written !== 0 && !this.stopped;
    let missing = 0;
    for (let i = 0; i < out.length; ++i) {
      const frame = Math.floor(this.pos);
      if (!live || ((written - frame) | 0) <= 0) {
        out[i] = 0;
        if (live) missing += this.step;
        continue;
      }
      out[i] = this.sample(frame) / 32768;
      this.pos += this.step;
    }
    const h = this.head;
    const read = Math.floor(this.pos) | 0;
    if (this.chunks) {
      h[kRead] = read;
      h[kPulled] = (h[kPulled] + out.length) | 0;
      if (missing >= 1) {
        h[kUnderruns] += 1;
        h[kStarved] = (h[kStarved] + Math.round(missing)) | 0;
      }
      this.sinceStatus += out.length;
      if (this.sinceStatus >= kStatusFrames || missing >= 1) {
        this.sinceStatus = 0;
        this.port.postMessage({ type: 'status', counts: Array.from(h), frame: currentFrame + out.length });
      }
    } else {
      Atomics.store(h, kRead, read);
      Atomics.add(h, kPulled, out.length);
      if (missing >= 1) {
        Atomics.add(h, kUnderruns, 1);
        Atomics.add(h, kStarved, Math.round(missing));
      }
    }
    if (this.record && live) {
      const r = this.record;
      for (let i = 0; i < out.length; ++i) {
        r.block[r.at++] = Math.round(out[i] * 32768);
        if (r.at === kRecordBlock) {
          this.port.postMessage({ type: 'rec', pcm: r.block });
          r.block = new Int16Array(kRecordBlock);
          r.at = 0;
        }
      }
    }
    return true;
  }
}

registerProcessor('tutor-output', TutorOutput);
