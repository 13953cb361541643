/*
 * Answers the sound card kit's calls in software: finding the card, playing voice files and
 * sounding FM notes. The calls change one shared state, and the mixer pulls sound from its two
 * sources, the voice player and the FM chip, through mix(); AudioLock keeps the audio callback out
 * while a call switches them. CTVD_INIT comes before CTVD_OUTPUT and needs the port and interrupt
 * globals to match the card, which the SBC_ scans arrange. SBFD_INIT likewise comes before notes
 * and program changes, and the latter copy from the bank given to SBFD_INSTRUMENT.
 */
#include "platform/soundkit/sbkit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "nukedopl_fast.h"
#include "platform/audio/mixer.h"
#include "platform/runtime/dos.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "platform/soundkit/voc.h"

std::uint16_t _CT_IO_ADDX = 0x220;
std::uint16_t _CT_INT_NUM = 7;
// 1 from the start of a voice until it ends or is stopped, pauses included. Atomic because mix()
// clears it from the audio callback.
std::atomic<std::uint16_t> _CT_VOICE_STATUS{0};

namespace platform::sbkit {
namespace {

constexpr std::uint16_t kFmBit = 2, kVoiceBit = 4;
constexpr std::uint16_t kPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr std::size_t kMaxVoiceFile = 16u << 20;  // what the driver reads of one file
constexpr int kOplRate = 49716;
constexpr int kFmChannels = 9;
// Operator offsets of the nine two-operator channels (the carrier is 3 further on).
constexpr int kModulator[kFmChannels] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// The voice processor: plays the blocks of one voice file.
class VoicePlayer final : public AudioSource {
 public:
  void mix(std::int32_t* acc, int frames) override {
    if (!playing || paused) return;
    std::int32_t* dst = acc;
    // With the speaker off the voice is still rendered, into a buffer that is thrown away, so it
    // advances and ends at the same time as an audible one.
    if (!speaker) {
      scratch.assign(static_cast<std::size_t>(frames), 0);
      dst = scratch.data();
    }
    player.render(dst, frames);
    if (player.done()) {
      playing = false;
      // Copied out of the player so that CTVD_DRV_ERROR and CTVD_EXT_ERROR can tell how the voice
      // ended.
      error = player.error();
      dos_error = player.dos_error();
      _CT_VOICE_STATUS = 0;
      trace("voice end");
    }
  }
  bool active() const override { return playing && !paused; }

  voc::Player player;
  std::vector<std::int32_t> scratch;
  bool started = false;  // CTVD_INIT done
  bool playing = false;
  bool paused = false;
  // CTVD_INIT leaves this alone; CTVD_SPEAKER sets it and reset() clears it.
  bool speaker = false;
  std::uint16_t error = 0, dos_error = 0;
};

// The FM synthesiser: an OPL3 emulator kept in OPL2 mode.
class FmChip final : public AudioSource {
 public:
  void mix(std::int32_t* acc, int frames) override {
    for (int i = 0; i < frames; ++i) {
      const int out = opl3_fast_generate_resampled(&chip);
      acc[i] += out * 3 / 2;
      quiet = out == 0 ? quiet + 1 : 0;
    }
    tail = std::max(tail - frames, 0);
    // Once every note has rung out, the chip is silent until the next write.
    if (quiet >= kMixRate / 20 && !keyed()) tail = 0;
  }
  bool active() const override { return running && (tail > 0 || keyed()); }
  bool keyed() const {
    for (const auto& c : ch)
      if (c.key) return true;
    return false;
  }

  void write(int reg, int value) {
    // The copy is what fm_register() reads back; the chip itself is not asked.
    regs[reg & 0xFF] = static_cast<std::uint8_t>(value);
    // Through the chip's write queue, a few of its samples apart as a real card's writes
    // are, so that a key released and pressed again starts a new attack.
    opl3_fast_write_buffered(&chip, static_cast<Bit16u>(reg), static_cast<Bit8u>(value));
    tail = 2 * kMixRate;  // the release rings on
    quiet = 0;
  }

  // Clears the channels' instruments but keeps the bank, so each channel needs a new program
  // change afterwards.
  void reset() {
    opl3_fast_reset(&chip, kMixRate);
    std::memset(regs, 0, sizeof regs);
    for (auto& c : ch) c = Channel{};
    write(0x01, 0x20);  // waveform select on
    write(0xBD, 0x00);  // melodic mode
    // Must follow the two writes above, since write() sets the tail to two seconds.
    tail = 0;           // a chip just reset is silent: nothing to render
    running = true;
  }

  struct Channel {
    std::uint8_t inst[16] = {};
    // -1 matches no note number, so a note-off before the first note does nothing.
    int note = -1;
    bool key = false;
    std::uint16_t fnum = 0;
    std::uint8_t block = 0;
  };
  opl3_fast chip{};  // only its left output is computed, the one mixed
  std::uint8_t regs[256] = {};
  Channel ch[kFmChannels];
  int tail = 0;
  int quiet = 0;  // samples in a row that came out silent
  bool running = false;
  const std::uint8_t* bank = nullptr;
  int bank_size = 0;
};

// The kit's state. The globals the program itself names (_CT_IO_ADDX, _CT_INT_NUM,
// _CT_VOICE_STATUS) stay outside it.
struct State {
  std::optional<Card> fitted;  // a card a test fitted; none: the host's
  int checks = 0;              // card checks so far (an FM chip may answer late)
  VoicePlayer voice;
  FmChip fm;
  FmChip warm_up_chip;  // a chip of its own that warm_up() plays on
  std::vector<std::int32_t> warm_up_acc;
};
State own;

Card card() {
  if (own.fitted) return *own.fitted;
  Card c;
  c.present = has_host() && host().has_audio() && !options().no_card;
  return c;
}

bool card_at_port() {
  const Card c = card();
  return c.present && _CT_IO_ADDX == c.port;
}

std::uint16_t check() {
  const Card c = card();
  if (!c.present || _CT_IO_ADDX != c.port) return 0;
  ++own.checks;
  std::uint16_t bits = 0;
  // With fm_late at 1 the first check at the right port leaves the FM bit out and the second
  // reports it.
  if (c.fm && own.checks > c.fm_late) bits |= kFmBit;
  if (c.voice) bits |= kVoiceBit;
  return bits;
}

void voice_fail(std::uint16_t code, std::uint16_t dos) {
  own.voice.error = code;
  own.voice.dos_error = dos;
}

// The caller holds the audio lock and has checked c. The block and the high pitch bits are written
// again without the key bit 0x20, so the release rings on at the same pitch.
void key_off(int c) {
  auto& k = own.fm.ch[c];
  if (!k.key) return;
  own.fm.write(0xB0 + c, k.block << 2 | k.fnum >> 8);
  k.key = false;
}

}  // namespace

void fit_card(const Card& c) {
  own.fitted = c;
  own.checks = 0;
}
void unfit_card() {
  own.fitted.reset();
  own.checks = 0;
}

// Stops everything without a trace line and puts the globals back to their defaults. A card fitted
// by fit_card() stays fitted, but its checks are counted afresh.
void reset() {
  {
    AudioLock lock;
    own.voice.playing = own.voice.paused = own.voice.started = own.voice.speaker = false;
    own.voice.error = own.voice.dos_error = 0;
    own.fm.running = false;
    own.fm.bank = nullptr;
    own.fm.bank_size = 0;
    _CT_VOICE_STATUS = 0;
    mixer::remove_source(&own.voice);
    mixer::remove_source(&own.fm);
  }
  _CT_IO_ADDX = 0x220;
  _CT_INT_NUM = 7;
  own.checks = 0;
}

// Takes the lowest block whose frequency number fits in 10 bits, which gives the finest pitch
// steps. Note 69 (440 Hz) gives 1160 in block 3, too large, then 580 in block 4. From note 115 up
// nothing fits and the highest pitch is used.
void note_fnum(int note, std::uint16_t& fnum, std::uint8_t& block) {
  const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
  for (int b = 0; b < 8; ++b) {
    const long f = std::lround(hz * (1 << (20 - b)) / kOplRate);
    if (f < 1024) {
      fnum = static_cast<std::uint16_t>(f);
      block = static_cast<std::uint8_t>(b);
      return;
    }
  }
  fnum = 1023;
  block = 7;
}

// Levels are attenuation: 0 is loudest, 63 softest. Velocity 64 is about 5.95 dB down, 8 steps, so
// level 16 becomes 24; 127 and above add nothing. The cap at 63 keeps the result out of the
// register's two upper bits.
std::uint8_t velocity_level(std::uint8_t level, std::uint8_t velocity) {
  // The velocity's loudness in decibels, in the chip's steps of 0.75 dB.
  if (velocity == 0) return 63;
  const double db = -20.0 * std::log10(std::min<int>(velocity, 127) / 127.0);
  return static_cast<std::uint8_t>(std::min<long>(63, level + std::lround(db / 0.75)));
}

// Runs the emulator on a chip of its own, so the program's registers and sound stay untouched. The
// first call keys four channels, and later calls render on from there; the samples are dropped.
void warm_up(int frames) {
  FmChip& scratch = own.warm_up_chip;
  std::vector<std::int32_t>& acc = own.warm_up_acc;
  if (!scratch.running) {
    scratch.reset();
    for (int c = 0; c < 4; ++c) {
      const int mod = kModulator[c], car = mod + 3;
      for (const int op : {mod, car}) {
        scratch.write(0x20 + op, 0x21);
        scratch.write(0x40 + op, op == car ? 0x00 : 0x18);
        scratch.write(0x60 + op, 0xF2);
        scratch.write(0x80 + op, 0x34);
        scratch.write(0xE0 + op, c & 3);
      }
      scratch.write(0xC0 + c, 0x0E);
      scratch.write(0xA0 + c, 0x98 + 16 * c);
      // Key on, block 4 and the high bit of the pitch. The channels' own key flags stay unset,
      // which does not matter because mix() is called directly here.
      scratch.write(0xB0 + c, 0x31);
    }
  }
  acc.assign(static_cast<std::size_t>(std::max(frames, 0)), 0);
  scratch.mix(acc.data(), frames);
}

std::uint8_t fm_register(int reg) {
  return own.fm.regs[reg & 0xFF];
}

}  // namespace platform::sbkit

using namespace platform;
using namespace platform::sbkit;

std::uint16_t SBC_CHECK_CARD() {
  return check();
}

// Leaves _CT_IO_ADDX at the port that answered, or puts the old one back. Only the card's own port
// counts as a check, so one scan moves a late FM chip on by one.
std::uint16_t SBC_SCAN_CARD() {
  const std::uint16_t keep = _CT_IO_ADDX;
  for (std::uint16_t port : kPorts) {
    _CT_IO_ADDX = port;
    if (std::uint16_t bits = check()) return bits;
  }
  _CT_IO_ADDX = keep;
  return 0;
}

std::uint16_t SBC_SCAN_INT() {
  if (!card_at_port()) return 0;
  _CT_INT_NUM = card().irq;
  return _CT_INT_NUM;
}

// 0 means success here, unlike the checks above, where 0 means nothing was found.
std::uint16_t SBC_DSP_RESET() {
  return card_at_port() && card().voice ? 0 : 1;
}

std::uint16_t CTVD_INIT(std::uint16_t) {
  const Card c = card();
  if (!card_at_port() || !c.voice || _CT_INT_NUM != c.irq) {
    voice_fail(voc::kNotStarted, 0);
    return voc::kNotStarted;
  }
  {
    AudioLock lock;
    own.voice.started = true;
    // A second CTVD_INIT ends a voice that is still playing.
    own.voice.playing = own.voice.paused = false;
    own.voice.error = own.voice.dos_error = 0;
    _CT_VOICE_STATUS = 0;
    mixer::add_source(&own.voice);
  }
  return 0;
}

void CTVD_SPEAKER(std::uint16_t on) {
  AudioLock lock;
  own.voice.speaker = on != 0;
}

std::uint16_t CTVD_OUTPUT(std::uint16_t handle) {
  if (!own.voice.started) {
    voice_fail(voc::kNotStarted, 0);
    return voc::kNotStarted;
  }
  // A paused voice still counts as playing and is refused here too.
  if (own.voice.playing) {
    voice_fail(voc::kBusy, 0);
    return voc::kBusy;
  }
  // The whole file is taken in before playing starts (as far as the driver's limit).
  const std::int64_t size = dos::size(handle), at = dos::tell(handle);
  if (size < 0 || at < 0) {
    voice_fail(voc::kReadError, voc::kDosInvalidHandle);
    return voc::kReadError;
  }
  // Reads from the handle's current position: 100 bytes with the position at 26 leave 74. A
  // position past the end gives an empty buffer, not a negative size.
  std::vector<std::uint8_t> file(
      static_cast<std::size_t>(std::clamp<std::int64_t>(size - at, 0, kMaxVoiceFile)));
  file.resize(dos::read(handle, file.data(), static_cast<std::uint32_t>(file.size())));
  voc::Player p;
  // The file is read and parsed before the lock is taken, so the audio callback is held up only
  // for the switch below, and a bad file never reaches the shared player.
  if (std::uint16_t e = p.start(std::move(file), kMixRate)) {
    voice_fail(e, 0);
    return e;
  }
  {
    AudioLock lock;
    own.voice.player = std::move(p);
    own.voice.error = own.voice.dos_error = 0;
    own.voice.playing = true;
    own.voice.paused = false;
    _CT_VOICE_STATUS = 1;
  }
  trace("voice start %s", quote(dos::name(handle)).c_str());
  return 0;
}

void CTVD_STOP() {
  AudioLock lock;
  if (!own.voice.playing) return;
  own.voice.playing = own.voice.paused = false;
  _CT_VOICE_STATUS = 0;
  trace("voice stop");
}

void CTVD_PAUSE() {
  AudioLock lock;
  if (!own.voice.playing || own.voice.paused) return;
  own.voice.paused = true;
  trace("voice pause");
}

void CTVD_CONTINUE() {
  AudioLock lock;
  // mix() leaves a paused player untouched, so the voice goes on from where it stopped.
  if (!own.voice.playing || !own.voice.paused) return;
  own.voice.paused = false;
  trace("voice continue");
}

std::uint16_t CTVD_BREAK_LOOP(std::uint16_t mode) {
  AudioLock lock;
  return own.voice.playing && own.voice.player.break_loop(mode == 1) ? 0 : 1;
}

std::uint16_t CTVD_DRV_ERROR() {
  AudioLock lock;
  return own.voice.error;
}

std::uint16_t CTVD_EXT_ERROR() {
  AudioLock lock;
  return own.voice.dos_error;
}

// CTVD_STOP takes and releases the lock itself. Afterwards CTVD_OUTPUT answers kNotStarted until
// CTVD_INIT is called again.
void CTVD_TERMINATE() {
  CTVD_STOP();
  {
    AudioLock lock;
    own.voice.started = false;
    mixer::remove_source(&own.voice);
  }
}

std::uint16_t SBFD_INIT() {
  {
    AudioLock lock;
    own.fm.reset();
    mixer::add_source(&own.fm);
  }
  return 0;
}

// Keeps the pointer, not a copy: the table must stay valid while program changes may read it.
// count is in instruments of 16 bytes; a null table counts as empty.
void SBFD_INSTRUMENT(const std::uint8_t* table, int count) {
  AudioLock lock;
  own.fm.bank = table;
  own.fm.bank_size = table ? std::max(count, 0) : 0;
}

void SBFD_NOTE_ON(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
  trace("fm on %u %u %u", channel, note, velocity);
  if (velocity == 0) {  // a note-on of velocity 0 is a note-off
    AudioLock lock;
    // Only the note now on the channel is released, so a late note-off for an earlier one does not
    // cut off its successor.
    if (channel < kFmChannels && own.fm.ch[channel].note == note) key_off(channel);
    return;
  }
  AudioLock lock;
  if (channel >= kFmChannels || !own.fm.running) return;
  auto& c = own.fm.ch[channel];
  // The chip starts an attack only when the key bit goes from off to on, so a held note is
  // released first.
  key_off(channel);
  const int car = kModulator[channel] + 3, mod = kModulator[channel];
  // The two upper bits stay as the instrument has them; only the level is scaled. 0x50 at velocity
  // 64 becomes 0x58.
  own.fm.write(0x40 + car, (c.inst[3] & 0xC0) | velocity_level(c.inst[3] & 0x3F, velocity));
  if (c.inst[10] & 1)  // additive: the modulator is heard too
    own.fm.write(0x40 + mod, (c.inst[2] & 0xC0) | velocity_level(c.inst[2] & 0x3F, velocity));
  note_fnum(note, c.fnum, c.block);
  c.note = note;
  c.key = true;
  own.fm.write(0xA0 + channel, c.fnum & 0xFF);
  // The key bit goes last, when the pitch is complete. Note 69 writes 0x44 to the low register and
  // 0x32 here.
  own.fm.write(0xB0 + channel, 0x20 | c.block << 2 | c.fnum >> 8);
}

void SBFD_NOTE_OFF(std::uint8_t channel, std::uint8_t note, std::uint8_t) {
  trace("fm off %u %u", channel, note);
  AudioLock lock;
  if (channel < kFmChannels && own.fm.ch[channel].note == note) key_off(channel);
}

void SBFD_PROGRAM_CHANGE(std::uint8_t channel, std::uint8_t program) {
  trace("fm program %u %u", channel, program);
  AudioLock lock;
  // An empty bank has size 0, so this test also keeps a null bank from being read.
  if (channel >= kFmChannels || !own.fm.running || program >= own.fm.bank_size) return;
  auto& c = own.fm.ch[channel];
  std::memcpy(c.inst, own.fm.bank + 16 * program, 16);
  const int mod = kModulator[channel], car = mod + 3;
  own.fm.write(0x20 + mod, c.inst[0]);
  own.fm.write(0x20 + car, c.inst[1]);
  own.fm.write(0x40 + mod, c.inst[2]);
  // The instrument's own level, without velocity; the next note-on scales it.
  own.fm.write(0x40 + car, c.inst[3]);
  own.fm.write(0x60 + mod, c.inst[4]);
  own.fm.write(0x60 + car, c.inst[5]);
  own.fm.write(0x80 + mod, c.inst[6]);
  own.fm.write(0x80 + car, c.inst[7]);
  own.fm.write(0xE0 + mod, c.inst[8] & 3);
  own.fm.write(0xE0 + car, c.inst[9] & 3);
  own.fm.write(0xC0 + channel, c.inst[10] & 0x0F);
}

void SBFD_MUSIC_OFF() {
  AudioLock lock;
  // Releases the keys only: the notes fade by their release, and the instruments stay.
  for (int c = 0; c < kFmChannels; ++c) key_off(c);
}

void SBFD_RESET() {
  AudioLock lock;
  if (own.fm.running) own.fm.reset();
}
