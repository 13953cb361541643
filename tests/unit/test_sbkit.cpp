// The sound-card kit: the card checks, the FM synthesiser's notes and instruments, and the
// voice driver's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "headless_fixture.h"
#include "platform/runtime/dos.h"
#include "platform/soundkit/sbkit.h"
#include "platform/soundkit/voc.h"
#include "sound/umusic.h"

namespace {

// The base class is set up first, then any fitted card is removed and the kit reset, so registers,
// ports and driver state left by one test don't reach the next. The destructor unfits the card
// while the headless run still exists.
struct KitRun : HeadlessRun {
  KitRun() {
    platform::sbkit::unfit_card();
    platform::sbkit::reset();
  }
  ~KitRun() { platform::sbkit::unfit_card(); }
};

// Root mean square of the next stretch of mixer output, one sample per frame. Rendering also moves
// the sound forward, so tests call this and drop the result just to let time pass; 44100 frames
// are one second. The count must not be zero, as it is the divisor.
double rms(int frames) {
  std::vector<std::int16_t> buf(static_cast<std::size_t>(frames));
  platform::mixer::render(buf.data(), frames);
  double s = 0;
  for (auto v : buf) s += static_cast<double>(v) * v;
  return std::sqrt(s / frames);
}

}  // namespace

TEST(Kit, CardFollowsTheHost) {
  {
    KitRun run;
    EXPECT_EQ(SBC_CHECK_CARD(), 6);  // FM and voice processor at 0x220
    // With the port moved away from the card the check fails; the scan then finds the card and
    // writes its port back.
    _CT_IO_ADDX = 0x240;
    EXPECT_EQ(SBC_CHECK_CARD(), 0);
    EXPECT_EQ(SBC_SCAN_CARD(), 6);
    EXPECT_EQ(_CT_IO_ADDX, 0x220);
    _CT_INT_NUM = 0;
    EXPECT_EQ(SBC_SCAN_INT(), 7);
    EXPECT_EQ(_CT_INT_NUM, 7);
    EXPECT_EQ(CTVD_INIT(8), 0);
  }
  {
    KitRun run;
    platform::options().no_card = true;
    EXPECT_EQ(SBC_CHECK_CARD(), 0);
    EXPECT_EQ(SBC_SCAN_CARD(), 0);
    EXPECT_EQ(_CT_IO_ADDX, 0x220);  // left as it was
    EXPECT_EQ(SBC_SCAN_INT(), 0);
    EXPECT_EQ(CTVD_INIT(8), platform::voc::kNotStarted);
  }
}

TEST(Kit, NoteFrequencies) {
  std::uint16_t f;
  std::uint8_t b;
  // 580 * 49716 / 2^(20 - 4) is about 439.99 Hz.
  platform::sbkit::note_fnum(69, f, b);  // A of 440 Hz
  EXPECT_EQ(f, 580);
  EXPECT_EQ(b, 4);
  for (int n = 0; n < 128; ++n) {
    platform::sbkit::note_fnum(n, f, b);
    // The F-number has ten bits; a larger one would spill into the block bits of register 0xB0 and
    // up.
    ASSERT_LT(f, 1024);
    // The highest pitch is 1023 in block 7, about 6208 Hz, hence the limit of 6000. Below note 12
    // a single F-number step is too coarse for 3 cents.
    const double hz = f * 49716.0 / (1 << (20 - b)), want = 440 * std::pow(2.0, (n - 69) / 12.0);
    // Within 3 cents from the lowest octave's end up to the chip's highest frequency.
    if (n >= 12 && want < 6000) {
      EXPECT_NEAR(1200 * std::log2(hz / want), 0, 3) << n;
    }
  }
}

// Levels are attenuation in steps of 0.75 dB, added to the instrument's own: 20 log10(64/127) is
// about -5.95 dB, so 8 steps. The sum is capped at 63, the quietest level, which velocity 0 gives
// too.
TEST(Kit, VelocityIsOutputLevel) {
  EXPECT_EQ(platform::sbkit::velocity_level(0, 127), 0);
  EXPECT_EQ(platform::sbkit::velocity_level(12, 127), 12);
  EXPECT_EQ(platform::sbkit::velocity_level(0, 64), 8);   // -6 dB
  EXPECT_EQ(platform::sbkit::velocity_level(0, 48), 11);  // -8.5 dB
  EXPECT_EQ(platform::sbkit::velocity_level(60, 10), 63);
  EXPECT_EQ(platform::sbkit::velocity_level(0, 0), 63);
}

TEST(Kit, FmNotesSoundAndStop) {
  KitRun run;
  SBFD_INIT();
  SBFD_INSTRUMENT(&INST[0][0], MAX_INSTR);
  SBFD_PROGRAM_CHANGE(1, 0);
  // Instrument 0 in channel 1's operators (1 and 4) and its feedback/connection.
  EXPECT_EQ(platform::sbkit::fm_register(0x21), 0x21);
  EXPECT_EQ(platform::sbkit::fm_register(0x24), 0x11);
  EXPECT_EQ(platform::sbkit::fm_register(0x41), 0x4C);
  EXPECT_EQ(platform::sbkit::fm_register(0x64), 0xF2);
  EXPECT_EQ(platform::sbkit::fm_register(0xC1), 0x04);
  // A program beyond the bank leaves the instrument as it was.
  SBFD_PROGRAM_CHANGE(1, 42);
  EXPECT_EQ(platform::sbkit::fm_register(0x21), 0x21);
  EXPECT_LT(rms(4410), 1);
  SBFD_NOTE_ON(1, 69, 127);
  EXPECT_EQ(platform::sbkit::fm_register(0xA1), 580 & 0xFF);
  // Key-on bit, block 4 and the F-number's top two bits: 0x20 | 0x10 | 0x02 = 0x32.
  EXPECT_EQ(platform::sbkit::fm_register(0xB1), 0x20 | 4 << 2 | 580 >> 8);
  EXPECT_GT(rms(4410), 500);
  SBFD_NOTE_OFF(1, 60, 0);  // not the sounding note: nothing
  EXPECT_EQ(platform::sbkit::fm_register(0xB1) & 0x20, 0x20);
  SBFD_NOTE_OFF(1, 69, 0);
  EXPECT_EQ(platform::sbkit::fm_register(0xB1) & 0x20, 0);
  // Key-off only starts the release, so two seconds are rendered before silence is measured.
  rms(2 * 44100);
  EXPECT_LT(rms(4410), 1);  // released
  SBFD_NOTE_ON(1, 69, 127);
  // Reset must silence a note still held: just 10 ms are rendered before the check.
  SBFD_RESET();
  rms(441);
  EXPECT_LT(rms(4410), 1);
  // The trace records calls, not effects: the program beyond the bank and the ignored note-off are
  // listed too.
  EXPECT_EQ(events(run.trace(), "fm"),
            (std::vector<std::string>{"fm program 1 0", "fm program 1 42", "fm on 1 69 127",
                                      "fm off 1 60", "fm off 1 69", "fm on 1 69 127"}));
}

TEST(Kit, VoiceDriverErrors) {
  KitRun run;
  platform::options().data_dir = std::string(TUTOR_TEST_DIR) + "/fixtures/voc";
  const std::uint16_t h = platform::dos::open("sox8_8000.voc"_t);
  EXPECT_EQ(CTVD_OUTPUT(h), platform::voc::kNotStarted);  // before CTVD_INIT
  EXPECT_EQ(CTVD_INIT(8), 0);
  EXPECT_EQ(CTVD_OUTPUT(999), platform::voc::kReadError);
  EXPECT_EQ(CTVD_EXT_ERROR(), platform::voc::kDosInvalidHandle);
  const std::uint16_t bad = platform::dos::open("bad_checksum.voc"_t);
  EXPECT_EQ(CTVD_OUTPUT(bad), platform::voc::kNotVoiceFile);
  // A rejected file leaves the status at 0, so the next output is not refused as busy.
  EXPECT_EQ(_CT_VOICE_STATUS, 0);
  EXPECT_EQ(CTVD_OUTPUT(h), 0);
  EXPECT_NE(_CT_VOICE_STATUS, 0);
  EXPECT_EQ(CTVD_OUTPUT(h), platform::voc::kBusy);
  // Playback advances only as the mixer renders, so one second here outlasts the voice and clears
  // the status.
  rms(44100);
  EXPECT_EQ(_CT_VOICE_STATUS, 0);  // 50 ms of sound ended
  // Refused outputs leave no voice event; just the one accepted start and its end appear.
  EXPECT_EQ(events(run.trace(), "voice"),
            (std::vector<std::string>{"voice start \"sox8_8000.voc\"", "voice end"}));
  platform::dos::close(h);
  platform::dos::close(bad);
  CTVD_TERMINATE();
}
