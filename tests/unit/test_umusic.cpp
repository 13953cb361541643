// The melody unit: the 6-byte real, the timer rate, the pitch product, the choice between
// FM and speaker, and the player's tick, on the headless host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "headless_fixture.h"
#include "platform/runtime/crt.h"
#include "platform/soundkit/sbkit.h"
#include "sound/sound.h"
#include "sound/umusic.h"

namespace {

// A headless run with the kit at its defaults and the program's command line.
struct MusicRun : HeadlessRun {
  explicit MusicRun(std::vector<std::string> args = {}, bool card = true) {
    platform::options().program_args = std::move(args);
    platform::options().no_card = !card;
    sound::kit_init();
    platform::sbkit::unfit_card();
    // The player's globals as a fresh run finds them.
    sound::music_state().MELODY_ON = sound::music_state().FM_PRESENT = false;
    for (auto& n : sound::music_state().CURRENT_NOTE_NUM) n = 0;
  }
  ~MusicRun() { platform::sbkit::unfit_card(); }
};

std::vector<std::uint8_t> melody(std::uint8_t voices, sound::Real6 tempo,
                                 std::vector<std::vector<MELODY_NOTE>> entries) {
  std::vector<std::uint8_t> d;
  d.push_back(voices);
  for (auto b : tempo.b) d.push_back(b);
  for (auto& v : entries) {
    d.push_back(static_cast<std::uint8_t>(v.size()));
    d.push_back(static_cast<std::uint8_t>(v.size() >> 8));
  }
  for (auto& v : entries)
    for (auto e : v) d.insert(d.end(), {e.NOTE_NUM, e.NOTE_LEN});
  return d;
}

}  // namespace

TEST(Real6, Values) {
  struct Case {
    sound::Real6 r;
    double v;
  } cases[] = {
      {{{0x82, 0, 0, 0, 0, 0}}, 2.0},
      {{{0x81, 0, 0, 0, 0, 0}}, 1.0},
      {{{0x00, 0, 0, 0, 0, 0}}, 0.0},
      {{{0x00, 1, 2, 3, 4, 5}}, 0.0},  // exponent 0: zero whatever the mantissa
      {{{0x81, 0, 0, 0, 0, 0x80}}, -1.0},
      {{{0x83, 0, 0, 0, 0, 0x40}}, 6.0},  // 1.5 x 4
      {{{0x7F, 0, 0, 0, 0, 0xC0}}, -0.375},
      {{{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}, 2.0 - std::ldexp(1.0, -39)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sound::real6_value(c.r), c.v) << c.v;
    if (c.r.b[0] != 0) {
      const sound::Real6 back = sound::real6_of(c.v);
      EXPECT_EQ(std::vector<std::uint8_t>(back.b, back.b + 6),
                std::vector<std::uint8_t>(c.r.b, c.r.b + 6))
          << c.v;
    }
  }
  EXPECT_NEAR(sound::real6_value(sound::real6_of(18.2)), 18.2,
              2e-11);  // half the mantissa's last bit
}

TEST(Timer0, Divisors) {
  struct Case {
    double factor;
    std::uint16_t divisor;
  } cases[] = {{2.0, 32768}, {1.0, 0xFFFF}, {0.5, 0xFFFF},      {0.0, 0xFFFF}, {-3.0, 0xFFFF},
               {3.0, 21845}, {4.0, 16384},  {1.0000001, 65535}, {18.2, 3601}};
  for (auto c : cases) EXPECT_EQ(sound::timer0_divisor(c.factor), c.divisor) << c.factor;
  // What is written reaches the timer: low byte then high byte after the mode byte.
  HeadlessRun run;
  SET_TIMER0(2.0);
  EXPECT_EQ(platform::timer::divisor(), 32768u);
  SET_TIMER0(1.0);
  EXPECT_EQ(platform::timer::divisor(), 65535u);
}

TEST(Power2, SemitoneProduct) {
  EXPECT_EQ(POWER2(0), 1.0);
  EXPECT_DOUBLE_EQ(POWER2(1), 1.0594630943596712);
  EXPECT_NEAR(POWER2(12), 2.0, 1e-10);
  EXPECT_NEAR(POWER2(-12), 0.5, 1e-10);
  EXPECT_NEAR(POWER2(127), std::pow(2.0, 127 / 12.0), 1e-6);
  EXPECT_NEAR(POWER2(-128), std::pow(2.0, -128 / 12.0), 1e-12);
  EXPECT_EQ(std::lround(440 * POWER2(3)), 523);  // the speaker's middle C of the melody
}

TEST(FmInit, Switches) {
  struct Case {
    std::vector<std::string> args;
    std::uint16_t card_port;  // 0: no card
    bool fm;
    std::uint16_t port;  // _CT_IO_ADDX afterwards
  } cases[] = {
      {{}, 0x220, true, 0x220},
      {{}, 0x240, true, 0x240},  // the scan finds it
      {{}, 0, false, 0x220},
      {{"/B240"}, 0x240, true, 0x240},
      {{"/b220"}, 0x220, true, 0x220},
      {{"/B260"}, 0x260, true, 0x260},
      {{"/B210"}, 0x210, true, 0x210},
      {{"/B240"}, 0x220, false, 0x240},  // checked at the given port only
      {{"/B270"}, 0x220, true, 0x220},   // fourth character beyond 6: 0x220
      {{"/B200"}, 0x220, true, 0x220},
      {{"/B340"}, 0x220, true, 0x220},  // third character not 2
      {{"/B24x"}, 0x220, true, 0x220},  // fifth character not 0
      {{"/B2"}, 0x220, true, 0x220},    // too short: 0x220
      {{"/B"}, 0x240, false, 0x220},
      {{"/X240"}, 0x240, true, 0x240},  // not a port switch: the scan
      {{"/S"}, 0x220, false, 0x220},
      {{"/s"}, 0x220, false, 0x220},
      {{"/S1"}, 0x220, true, 0x220},          // only exactly /S
      {{"/B220", "/S"}, 0x220, true, 0x220},  // only the first argument counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    MusicRun run(c.args);
    platform::sbkit::Card card;
    card.present = c.card_port != 0;
    card.port = c.card_port;
    platform::sbkit::fit_card(card);
    FM_INIT();
    EXPECT_EQ(sound::music_state().FM_PRESENT, c.fm);
    EXPECT_EQ(_CT_IO_ADDX, c.port);
  }
}

TEST(FmInit, LateChipIsPolled) {
  struct Case {
    int late;
    bool fm;
    std::uint64_t ms;
  } cases[] = {{3, true, 30}, {64, true, 640}, {65, false, 640}};
  for (auto c : cases) {
    MusicRun run;
    platform::sbkit::Card card;
    card.fm_late = c.late;
    platform::sbkit::fit_card(card);
    FM_INIT();
    EXPECT_EQ(sound::music_state().FM_PRESENT, c.fm) << c.late;
    EXPECT_EQ(run.now_ms(), c.ms) << c.late;
  }
}

TEST(Melody, VoiceEndingInCommandsWrapsAndReplaysThem) {
  MusicRun run;
  sound::music_state().FM_PRESENT = true;
  const auto d = melody(1, sound::real6_of(2.0), {{{0xFE, 50}, {60, 0}, {0xFE, 70}, {0xFB, 0}}});
  ASSERT_TRUE(INIT_MELODY(d.data(), d.size()));
  for (int t = 0; t < 5; ++t) MUSICAL_TIMER();
  // Tick 1 plays the note at velocity 50; tick 2 runs the trailing commands into the end
  // and rests; tick 3 starts over with the leading command: velocity 50 again, and the
  // sharp set at the end now raises the C.
  EXPECT_EQ(events(run.trace(), "fm"),
            (std::vector<std::string>{"fm on 0 60 50", "fm off 0 60", "fm on 0 61 50",
                                      "fm off 0 61", "fm on 0 61 50"}));
}

TEST(Melody, TempoZeroOrNegativeIsOne) {
  for (sound::Real6 t : {sound::Real6{{0, 0, 0, 0, 0, 0}}, sound::real6_of(-2.0),
                         sound::Real6{{0, 9, 9, 9, 9, 9}}}) {
    MusicRun run;
    sound::music_state().FM_PRESENT = true;
    const auto d = melody(1, t, {{{60, 3}}});
    ASSERT_TRUE(INIT_MELODY(d.data(), d.size()));
    EXPECT_EQ(sound::real6_value(sound::music_state().TEMP), 1.0);
    EXPECT_EQ(platform::timer::divisor(), 0xFFFFu);
  }
}

TEST(Melody, WithoutFmOnlyVoiceZeroPlaysOnTheSpeaker) {
  MusicRun run({}, false);
  INIT_MUSIC();
  ASSERT_FALSE(sound::music_state().FM_PRESENT);
  MANGIN3();
  EXPECT_EQ(sound::music_state().VOICES_NUM, 1);
  DELAY(1000);
  const std::string t = run.trace();
  EXPECT_TRUE(events(t, "fm").empty());
  // The tune's first notes: C, E, G an octave up (523, 659, 784 Hz), an eighth apart.
  const auto s = events(t, "sound");
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0], "sound 523");
  EXPECT_EQ(s[1], "sound 659");
  EXPECT_EQ(s[2], "sound 784");
  END_MANGINA();
  EXPECT_EQ(platform::speaker_hz(), 0);
}

TEST(Melody, NoMusicWhileIdleOnlySilences) {
  MusicRun run;
  INIT_MUSIC();
  ASSERT_TRUE(sound::music_state().FM_PRESENT);
  NO_MUSIC();
  EXPECT_FALSE(sound::music_state().MELODY_ON);
  EXPECT_EQ(platform::timer::divisor(), 0xFFFFu);
  DELAY(500);
  const auto fm = events(run.trace(), "fm");
  EXPECT_EQ(fm, (std::vector<std::string>{"fm off 0 0", "fm off 1 0", "fm off 2 0", "fm off 3 0"}));
  FINISH_MUSIC();
  EXPECT_EQ(platform::timer::get_tick_handler(), nullptr);
}

TEST(Melody, SecondsCountBeforeAnyMelody) {
  MusicRun run;
  INIT_MUSIC();
  DELAY(10000);  // 182 ticks at the normal rate, 18 to a second
  EXPECT_EQ(sound::music_state().MY_TIME, 10);
  EXPECT_EQ(sound::music_state().LOW_TIME, 2);
  EXPECT_TRUE(events(run.trace(), "fm").empty());
  FINISH_MUSIC();
}

TEST(Melody, DataIsChecked) {
  MusicRun run;
  sound::music_state().FM_PRESENT = true;
  auto d = melody(2, sound::real6_of(2.0), {{{60, 0}}, {{62, 0}, {64, 0}}});
  // Shorter than it says: refused, nothing changes.
  EXPECT_FALSE(INIT_MELODY(d.data(), d.size() - 1));
  EXPECT_FALSE(INIT_MELODY(d.data(), 5));
  EXPECT_FALSE(sound::music_state().MELODY_ON);
  const std::vector<std::uint8_t> none{0, 0x82, 0, 0, 0, 0, 0};
  EXPECT_FALSE(INIT_MELODY(none.data(), none.size()));
  // Six voices and a voice of 300 entries: four voices of at most 256, each read from
  // where the data puts it.
  std::vector<std::vector<MELODY_NOTE>> six(6, std::vector<MELODY_NOTE>{{70, 0}});
  six[0] = std::vector<MELODY_NOTE>(300, MELODY_NOTE{50, 0});
  six[1] = {{72, 1}};
  d = melody(6, sound::real6_of(2.0), six);
  ASSERT_TRUE(INIT_MELODY(d.data(), d.size()));
  EXPECT_EQ(sound::music_state().VOICES_NUM, 4);
  EXPECT_EQ(sound::music_state().MELODY_END[0], 256);
  EXPECT_EQ(sound::music_state().MELODY_END[1], 1);
  EXPECT_EQ(sound::music_state().MELODY[1][1].NOTE_NUM, 72);
  EXPECT_EQ(sound::music_state().MELODY[3][1].NOTE_NUM, 70);
}

TEST(Melody, Mangina3) {
  // Four voices at tempo 2.0, each 768 ticks long so that they loop together, each led by
  // program change, transpose +12 and velocity.
  ASSERT_EQ(MANGINA3[0], 4);
  sound::Real6 tempo;
  std::memcpy(tempo.b, MANGINA3 + 1, 6);
  EXPECT_EQ(sound::real6_value(tempo), 2.0);
  const int ends[] = {80, 35, 35, 35};
  const int programs[] = {0, 10, 2, 39}, velocities[] = {96, 112, 80, 48};
  std::size_t at = 15;
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(MANGINA3[7 + 2 * v] | MANGINA3[8 + 2 * v] << 8, ends[v]);
    const std::uint8_t* e = MANGINA3 + at;
    EXPECT_EQ(std::vector<int>(e, e + 6),
              (std::vector<int>{0xFD, programs[v], 0xF9, 12, 0xFE, velocities[v]}));
    int ticks = 0;
    for (int i = 3; i < ends[v]; ++i) {
      const int note = e[2 * i], len = e[2 * i + 1];
      EXPECT_LT(note, 128);
      if (v == 0) {
        EXPECT_TRUE(note >= 48 && note <= 60) << i;
        EXPECT_TRUE(len == 7 || len == 15 || len == 23) << i;
      } else {
        EXPECT_EQ(len, 23) << i;
      }
      ticks += len + 1;
    }
    EXPECT_EQ(ticks, 768);
    at += 2 * static_cast<std::size_t>(ends[v]);
  }
  EXPECT_EQ(at, sound::kMangina3Size);
}
