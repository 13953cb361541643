// The platform services: key scripts and their delivery, the graphics kernel, texts, the
// mixer and its recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/common.h"
#include "headless_fixture.h"
#include "platform/audio/live.h"
#include "platform/audio/mixer.h"
#include "platform/runtime/dos.h"
#include "platform/seam/os.h"
#include "quiet_host.h"

using platform::ext_key;
using platform::ScriptStep;

TEST(KeyScript, Tokens) {
  std::string err;
  auto steps = platform::parse_key_script(
      "Enter Esc # a comment Up\n1 + \"a \\\"b\" wait:250 ahead( x Left ) shot:s.png א F10", err);
  ASSERT_TRUE(steps) << err;
  std::vector<std::vector<std::uint16_t>> keys;
  std::vector<std::uint32_t> waits;
  std::vector<std::string> shots;
  for (const auto& s : *steps) {
    if (s.kind == ScriptStep::Keys) keys.push_back(s.keys);
    if (s.kind == ScriptStep::Wait) waits.push_back(s.wait_ms);
    if (s.kind == ScriptStep::Shot) shots.push_back(s.file);
  }
  const std::vector<std::vector<std::uint16_t>> want = {
      {13},   {27},         {'1'}, {'+'}, {'a'}, {' '}, {'"'}, {'b'}, {'x', ext_key(75)},
      {0x80}, {ext_key(68)}};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(waits, std::vector<std::uint32_t>{250});
  EXPECT_EQ(shots, std::vector<std::string>{"s.png"});
}

TEST(KeyScript, ErrorsNameTheTokenAndPosition) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"Enter Foo", "unknown token 'Foo' at position 7"},
      {"wait:x", "unknown token 'wait:x' at position 1"},
      {"ab", "unknown token 'ab' at position 1"},
      {"\"open", "unterminated text at position 1"},
      {"ahead( 1 2", "ahead( is not closed"},
      {"é", "unknown token"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(platform::parse_key_script(c.script, err)) << c.script;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.script << ": " << err;
  }
}

TEST(KeyDelivery, KeysComeOneAtATimeAndWaitsCountFromTheLastRead) {
  HeadlessRun run("a wait:300 b c");
  DELAY(100);
  EXPECT_TRUE(KEYPRESSED());
  EXPECT_EQ(READKEY(), 'a');  // read at 100 ms
  DELAY(50);
  EXPECT_FALSE(KEYPRESSED());  // b only from 400 ms on
  EXPECT_EQ(READKEY(), 'b');   // the blocking read jumps the clock
  EXPECT_EQ(run.now_ms(), 400u);
  EXPECT_EQ(platform::kbd_count(), 0);  // c is not typed ahead
  EXPECT_EQ(READKEY(), 'c');
  EXPECT_EQ(run.now_ms(), 400u);
}

TEST(KeyDelivery, ATestOnAnEmptyKeyboardOffersTheNextKey) {
  HeadlessRun run("a b c wait:100 d e wait:100 f");
  EXPECT_EQ(READKEY(), 'a');
  // Emptying the keyboard as the prompts do reads on up to the next wait.
  Chr last = 0;
  while (KEYPRESSED()) last = READKEY();
  EXPECT_EQ(last, 'c');
  EXPECT_EQ(run.now_ms(), 1u);  // the test that found no key
  EXPECT_EQ(READKEY(), 'd');
  EXPECT_EQ(run.now_ms(), 100u);
  // A key offered and thrown away is lost; the wait after it counts from the last read.
  DELAY(10);
  EXPECT_TRUE(KEYPRESSED());
  platform::kbd_discard();
  DELAY(50);
  EXPECT_FALSE(KEYPRESSED());
  EXPECT_EQ(READKEY(), 'f');
  EXPECT_EQ(run.now_ms(), 200u);
}

TEST(KeyDelivery, AheadAndTheEndOfTheScript) {
  HeadlessRun run("ahead(1 2 3)");
  EXPECT_TRUE(KEYPRESSED());
  EXPECT_EQ(platform::kbd_count(), 3);
  EXPECT_EQ(READKEY(), '1');
  EXPECT_EQ(READKEY(), '2');
  EXPECT_EQ(READKEY(), '3');
  EXPECT_EQ(run.run([] { READKEY(); }), 3);
  EXPECT_NE(run.trace().find(" end script\n"), std::string::npos);
}

TEST(KeyDelivery, TestingForKeysEndsTheRunAfterTenSeconds) {
  HeadlessRun run("");
  const int code = run.run([] {
    for (;;) KEYPRESSED();
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(run.now_ms(), 10000u);
}

TEST(KeyDelivery, TypeAheadHoldsFifteenKeys) {
  HeadlessRun run;
  for (int i = 0; i < 20; ++i) platform::kbd_push('a');
  EXPECT_EQ(platform::kbd_count(), platform::kTypeAhead);
}

TEST(Graphics, BarIncludesBothCornersAndClips) {
  HeadlessRun run("", true);
  SETFILLSTYLE(SOLIDFILL, 4);
  BAR(12, 10, 10, 12);
  EXPECT_EQ(GETPIXEL(10, 10), 4);
  EXPECT_EQ(GETPIXEL(12, 12), 4);
  EXPECT_EQ(GETPIXEL(13, 12), 0);
  EXPECT_EQ(GETPIXEL(12, 13), 0);
  BAR(630, 470, 700, 500);  // off the screen's edge: clipped, no fault
  EXPECT_EQ(GETPIXEL(639, 479), 4);
  EXPECT_EQ(events(run.trace(), "bar")[0], "bar 10 10 12 12 4");
}

TEST(Graphics, ThickLinesAreThreePixelsAcross) {
  HeadlessRun run;
  SETCOLOR(14);
  SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
  LINE(100, 50, 200, 50);
  EXPECT_EQ(GETPIXEL(150, 49), 14);
  EXPECT_EQ(GETPIXEL(150, 51), 14);
  EXPECT_EQ(GETPIXEL(150, 52), 0);
  LINE(300, 10, 300, 90);
  EXPECT_EQ(GETPIXEL(299, 50), 14);
  EXPECT_EQ(GETPIXEL(301, 50), 14);
  SETLINESTYLE(SOLIDLN, 0, NORMWIDTH);
  LINE(100, 150, 200, 150);
  EXPECT_EQ(GETPIXEL(150, 151), 0);
}

TEST(Graphics, FloodFillStopsAtTheBorderColour) {
  HeadlessRun run;
  SETCOLOR(15);
  RECTANGLE(10, 10, 50, 40);
  SETFILLSTYLE(SOLIDFILL, 2);
  FLOODFILL(20, 20, 15);
  EXPECT_EQ(GETPIXEL(11, 11), 2);
  EXPECT_EQ(GETPIXEL(49, 39), 2);
  EXPECT_EQ(GETPIXEL(10, 10), 15);
  EXPECT_EQ(GETPIXEL(51, 20), 0);
  EXPECT_EQ(GETPIXEL(9, 9), 0);
}

TEST(Graphics, StoredImagesRoundTrip) {
  HeadlessRun run;
  EXPECT_EQ(IMAGESIZE(1, 1, 64, 64), 2054);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PUTPIXEL(100 + x, 100 + y, (x * 7 + y * 3) % 16);
  std::vector<std::uint8_t> buf(2054);
  GETIMAGE(100, 100, 163, 163, buf.data());
  EXPECT_EQ(buf[0], 63);
  EXPECT_EQ(buf[2], 63);
  PUTIMAGE(300, 200, buf.data(), COPYPUT);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(GETPIXEL(300 + x, 200 + y), (x * 7 + y * 3) % 16);
  PUTIMAGE(300, 200, buf.data(), XORPUT);
  EXPECT_EQ(GETPIXEL(310, 210), 0);
}

TEST(Graphics, TextScaleAndJustification) {
  HeadlessRun run;
  SETCOLOR(15);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  EXPECT_EQ(TEXTWIDTH("abc"_t), 72);
  EXPECT_EQ(TEXTHEIGHT("abc"_t), 24);
  OUTTEXTXY(0, 0, "I"_t);
  int lit = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) lit += GETPIXEL(x, y) == 15;
  EXPECT_GT(lit, 0);
  EXPECT_EQ(lit % 9, 0);  // every pixel of the glyph is a 3 x 3 block
  SETTEXTJUSTIFY(CENTERTEXT, TOPTEXT);
  OUTTEXTXY(320, 100, "ab"_t);
  EXPECT_EQ(GETPIXEL(319 - 24, 100 + 12) + GETPIXEL(320 + 24, 112), 0);
}

namespace {

// Counts the chances it is given to top up its sound between waits.
class FeedCountingHost final : public QuietHost {
 public:
  void keep_sound_fed() override { ++feeds; }
  int feeds = 0;
};

}  // namespace

// The page renders its sound on the program's own thread: a screen full of drawing between
// two waits must give it the chance to top the sound up, whatever draws it.
TEST(Graphics, EveryDrawingOperationLetsTheHostKeepTheSoundFed) {
  HeadlessRun run;
  std::vector<std::uint8_t> image(IMAGESIZE(0, 0, 7, 7));
  GETIMAGE(0, 0, 7, 7, image.data());
  FeedCountingHost counting;
  platform::Host* headless = &platform::host();
  platform::set_host(&counting);
  const std::pair<const char*, void (*)()> drawing[] = {
      {"CLEARDEVICE", [] { CLEARDEVICE(); }},
      {"BAR", [] { BAR(10, 10, 40, 40); }},
      {"LINE", [] { LINE(0, 0, 50, 50); }},
      {"RECTANGLE", [] { RECTANGLE(60, 60, 90, 90); }},
      {"CIRCLE", [] { CIRCLE(200, 200, 20); }},
      {"PUTPIXEL", [] { PUTPIXEL(5, 5, 3); }},
      {"OUTTEXTXY", [] { OUTTEXTXY(100, 100, "K V O"_t); }},
      {"FLOODFILL", [] { FLOODFILL(75, 75, 15); }},
  };
  for (const auto& [name, draw] : drawing) {
    const int before = counting.feeds;
    draw();
    EXPECT_GT(counting.feeds, before) << name;
  }
  const int before = counting.feeds;
  PUTIMAGE(300, 300, image.data(), COPYPUT);
  EXPECT_GT(counting.feeds, before) << "PUTIMAGE";
  platform::set_host(headless);
}

TEST(Texts, LiteralsAndTheirCharacterTables) {
  constexpr Str he = "הפי"_t;
  static_assert(he.size() == 3 && he[0] == 0x84 && he[2] == 0x89);
  static_assert(he.script() == Script::Hebrew);
  constexpr Str pt = "divisão é ÷"_t;
  static_assert(pt[5] == 0xB0 && pt[8] == 0x82 && pt[10] == 0xF6);
  static_assert(pt.script() == Script::Latin);
  static_assert(("ã"_t).script() == Script::Neutral);
  // Concatenation keeps the table of the text it was built from.
  EXPECT_EQ((CST(12) + " é"_t).script(), Script::Latin);
  EXPECT_EQ((Str() + "א"_t + CST(3)).script(), Script::Hebrew);
  // Pascal-style editing.
  Str s = "abcdef"_t;
  EXPECT_EQ(s.copy(2, 3), "bcd"_t);
  EXPECT_EQ(s.copy(6, 5), "f"_t);
  EXPECT_EQ(s.copy(9, 1), ""_t);
  s.erase(2, 2);
  EXPECT_EQ(s, "adef"_t);
  s.erase(9, 1);
  EXPECT_EQ(s, "adef"_t);
  s.insert("XY"_t, 2);
  EXPECT_EQ(s, "aXYdef"_t);
  s.insert("!"_t, 99);
  EXPECT_EQ(s, "aXYdef!"_t);
  Str full = Str::fill(255, 'z');
  full += "more"_t;
  EXPECT_EQ(full.size(), 255u);
}

// The one decoder and the one mapping that the literals, the key scripts and the keys of the
// window and of the page share: what a byte sequence decodes to, and what a keyboard types.
TEST(Texts, DecoderAndTypedKeys) {
  struct Case {
    const char* utf8;
    std::size_t used;  // bytes the decoder takes (0: none, it fails)
    char32_t cp;
    std::optional<std::uint16_t> key;
  } cases[] = {
      {"a", 1, U'a', 'a'},
      {"~", 1, U'~', '~'},
      {"\t", 1, U'\t', std::nullopt},  // a character of the texts, not a typed key
      {"א", 2, U'א', 0x80},
      {"ת", 2, U'ת', 0x9A},
      {"é", 2, U'é', std::nullopt},  // in the Portuguese texts, never typed
      {"÷", 2, U'÷', std::nullopt},
      {"€", 3, U'€', std::nullopt},  // outside the system's characters
      {"😀", 4, U'😀', std::nullopt},
      {"\xd7", 0, 0, std::nullopt},      // cut short
      {"\xd7x", 0, 0, std::nullopt},     // not followed by a continuation byte
      {"\x80", 0, 0, std::nullopt},      // a continuation byte alone
      {"\xf8\x80", 0, 0, std::nullopt},  // no such lead byte
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    const auto cp = platform::utf8_next(c.utf8, i);
    EXPECT_EQ(i, c.used) << c.utf8;
    EXPECT_EQ(cp.has_value(), c.used > 0) << c.utf8;
    if (!cp) continue;
    EXPECT_EQ(*cp, c.cp) << c.utf8;
    EXPECT_EQ(platform::typed_key(*cp), c.key) << c.utf8;
    // A typed key is always the byte the texts give the same character.
    if (c.key) {
      EXPECT_EQ(platform::code_page_char(*cp)->byte, *c.key) << c.utf8;
    }
  }
}

TEST(Dos, DateTimeFromTheVirtualClock) {
  HeadlessRun run;
  platform::options().day = 31;
  platform::options().month = 12;
  platform::options().year = 2026;
  platform::options().hour = 23;
  platform::options().minute = 59;
  platform::options().second = 59;
  DELAY(1250);
  std::uint16_t y, mo, d, w, h, mi, s, hs;
  GETDATE(y, mo, d, w);
  GETTIME(h, mi, s, hs);
  EXPECT_EQ(y, 2027);
  EXPECT_EQ(mo, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(w, 5);  // a Friday
  EXPECT_EQ(h, 0);
  EXPECT_EQ(mi, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(hs, 25);
}

TEST(Dos, RandomIsSeededAndInRange) {
  HeadlessRun run;
  platform::options().seed = 1234;
  RANDOMIZE();
  std::vector<int> a;
  for (int i = 0; i < 50; ++i) a.push_back(RANDOM(36));
  RANDOMIZE();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(RANDOM(36), a[i]);
  for (int v : a) EXPECT_LT(v, 36);
  EXPECT_EQ(RANDOM(0), 0);
}

TEST(Dos, FilesOnlyInsideTheDataFolder) {
  HeadlessRun run;
  EXPECT_NE(platform::dos::open("pc1.dat"_t), 0);
  EXPECT_EQ(platform::dos::open("../CMakeLists.txt"_t), 0);
  EXPECT_EQ(platform::dos::open("/etc/passwd"_t), 0);
  EXPECT_EQ(events(run.trace(), "open"),
            (std::vector<std::string>{"open \"pc1.dat\" ok", "open \"../CMakeLists.txt\" fail",
                                      "open \"/etc/passwd\" fail"}));
  platform::dos::close_all();
}

namespace {
int g_ticks = 0;
std::uint64_t g_last_tick_sample = 0;
void count_tick() {
  ++g_ticks;
  g_last_tick_sample = platform::mixer::samples();
}
}  // namespace

TEST(Timer, TicksCountedInSamplesDoNotDrift) {
  // Ten minutes at the melody's rate (divisor 32768, about 36.4 ticks a second), rendered in
  // uneven pieces as an audio callback would ask for them.
  platform::mixer::reset();
  platform::timer::port_out(0x43, 0x36);
  platform::timer::port_out(0x40, 0x00);
  platform::timer::port_out(0x40, 0x80);
  EXPECT_EQ(platform::timer::divisor(), 32768u);
  g_ticks = 0;
  platform::timer::set_tick_handler(count_tick);
  const std::uint64_t total = 600ull * platform::kMixRate;
  std::int16_t buf[1024];
  for (std::uint64_t done = 0; done < total;) {
    const int n = static_cast<int>(std::min<std::uint64_t>(total - done, 137 + done % 887));
    platform::mixer::render(buf, n);
    done += static_cast<std::uint64_t>(n);
  }
  const std::uint64_t exact = 600ull * platform::kPitHz / 32768;  // 21847 whole ticks
  EXPECT_EQ(static_cast<std::uint64_t>(g_ticks), exact);
  // The last one falls on the sample of its exact moment.
  const std::uint64_t want =
      (exact * 32768 * platform::kMixRate + platform::kPitHz - 1) / platform::kPitHz;
  EXPECT_EQ(g_last_tick_sample, want);
  platform::timer::set_tick_handler(nullptr);
  platform::mixer::reset();
}

// The lengths of the stretches of out that sound and that are silent, in turn, from the
// first that sounds (the speaker's square wave is never 0 while it is on).
std::vector<int> on_off_lengths(const std::vector<std::int16_t>& out) {
  std::vector<int> runs;
  std::size_t i = 0;
  while (i < out.size() && out[i] == 0) ++i;
  while (i < out.size()) {
    const bool on = out[i] != 0;
    std::size_t j = i;
    while (j < out.size() && (out[j] != 0) == on) ++j;
    runs.push_back(static_cast<int>(j - i));
    i = j;
  }
  return runs;
}

namespace live = platform::mixer::live;

// An audio device as the window has it: it asks for blocks as its own clock passes, of 512
// frames or (block 0) of uneven sizes, 100 to 1400 frames; it may stand still for a while.
struct Device {
  explicit Device(int b, std::uint64_t first_us) : block(b), next_us(first_us) {}
  void run_until(std::uint64_t real_us) {
    for (; next_us <= real_us; ++calls) {
      const int n = block ? block : 100 + (calls * 389) % 1300;
      std::vector<std::int16_t> buf(static_cast<std::size_t>(n));
      live::play(buf.data(), n, next_us);
      played.insert(played.end(), buf.begin(), buf.end());
      next_us += static_cast<std::uint64_t>(n) * 1'000'000 / platform::kMixRate;
    }
  }
  int block;
  std::uint64_t next_us;
  int calls = 0;
  std::vector<std::int16_t> played;
};

// The program sleeps until until_us and comes back late_us after it, the device playing on
// meanwhile.
void program_sleeps(Device& d, std::uint64_t until_us, std::uint64_t late_us = 200) {
  live::wait_begins(until_us);
  d.run_until(until_us + late_us);
  live::wait_ends(until_us + late_us);
}

// A change the program makes: under the audio lock, which catches the mixer up first.
void program_sounds(std::uint16_t hz) {
  live::catch_up();
  platform::mixer::set_speaker(hz);
}

void start_live() {
  platform::mixer::reset();
  live::start();
  live::set_output(true);
}

// The program's clock in a real-time host steps at the waits, to the moment a wait was to
// end however late it really ended, as long as the output has not had to take that moment's
// sample yet; else (a stall) to the real time. While nothing is heard the lateness itself
// decides. A wait for input ends at the real time. It never goes back.
TEST(LiveSound, ALateWaitKeepsTheTimelineWhileTheOutputsLeadHolds) {
  enum Output { kNone, kQuiet, kSounding };
  const struct {
    const char* what;
    Output output;
    std::uint64_t late_us;
    int past_frames;  // what the output took past the wait's end
    bool kept;
  } cases[] = {
      {"sounding, on time", kSounding, 0, 0, true},
      {"sounding, late but the lead held", kSounding, 300'000, 0, true},
      {"sounding, the output took the wait's end's sample", kSounding, 30'000, 1, false},
      {"quiet output, a little late", kQuiet, 90'000, 0, true},
      {"quiet output, later than the quiet lead", kQuiet, 110'000, 0, false},
      {"no output, a little late", kNone, 90'000, 0, true},
      {"no output, later than the quiet lead", kNone, 110'000, 0, false},
  };
  constexpr std::uint64_t kUntil = 500'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::mixer::reset();
    live::start();
    live::set_output(c.output != kNone);
    if (c.output == kSounding) {
      live::catch_up();
      platform::mixer::set_speaker(440);
    }
    live::wait_begins(kUntil);
    const std::uint64_t real = kUntil + c.late_us;
    if (c.output == kNone) {
      live::follow_clock(real, false);
    } else {
      live::render_more(live::room(real, 1 << 20));  // up to the horizon: the wait's end
      live::render_more(c.past_frames);
    }
    live::wait_ends(real);
    EXPECT_EQ(live::moment_us(), c.kept ? kUntil : real);
    EXPECT_EQ(live::stalls().count, c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_EQ(live::stalls().last_us, c.late_us);
    }
  }
  platform::mixer::reset();
}

TEST(LiveSound, WaitsForInputEndAtTheRealTimeAndTheClockNeverGoesBack) {
  live::start();
  const struct {
    std::uint64_t until, real, moment;
  } waits[] = {
      {live::kForInput, 2'500'000, 2'500'000},
      {live::kForInput, 2'400'000, 2'500'000},
      {2'000'000, 2'001'000, 2'500'000},  // a moment already past
  };
  for (const auto& w : waits) {
    live::wait_begins(w.until);
    live::wait_ends(w.real);
    EXPECT_EQ(live::moment_us(), w.moment) << w.until << " " << w.real;
  }
  EXPECT_EQ(live::stalls().count, 0u);

  // The output, reading the clock a little after the program, rendered 2 ms past the real
  // time the key wait ended at: the key's moment is where it stands, and the change the
  // program makes then is no stall.
  platform::mixer::reset();
  live::start();
  live::set_output(true);
  live::catch_up();
  platform::mixer::set_speaker(440);
  live::wait_begins(live::kForInput);
  live::render_more(live::room(502'000, 1 << 20));
  live::wait_ends(500'000);
  EXPECT_NEAR(static_cast<double>(live::moment_us()), 502'000, 23);  // to a sample
  live::catch_up();
  EXPECT_EQ(live::stalls().count, 0u);
  platform::mixer::reset();
}

// A change the program makes after the output played past its moment sounds late: that is a
// stall too, of how late it came.
TEST(LiveSound, AChangeAfterTheOutputPlayedPastItsMomentIsAStall) {
  platform::mixer::reset();
  live::start();
  live::set_output(true);
  live::catch_up();
  platform::mixer::set_speaker(440);
  live::render_more(4410);  // the program works; the output takes 100 ms past its moment
  live::catch_up();
  EXPECT_EQ(live::stalls().count, 1u);
  EXPECT_EQ(live::stalls().last_us, 100'000u);
  platform::mixer::reset();
}

// The program's tones sound from their own moments' samples in blocks of 512 frames or
// of 1024: a run of 20 ms tones 10 ms apart (the praise's pattern) comes out exactly 882 and
// 441 samples long, not a whole number of blocks.
TEST(LiveSound, TonesSoundFromTheirMoments) {
  for (const int block : {512, 1024}) {
    SCOPED_TRACE(block);
    start_live();
    Device d(block, 3000);
    program_sleeps(d, 50'000);
    for (int k = 0; k < 14; ++k) {
      program_sounds(static_cast<std::uint16_t>(4 * k + 204));
      program_sleeps(d, live::moment_us() + 20'000);
      program_sounds(0);
      program_sleeps(d, live::moment_us() + 10'000);
    }
    d.run_until(live::moment_us() + 100'000);
    const auto runs = on_off_lengths(d.played);
    ASSERT_GE(runs.size(), 28u);
    for (std::size_t i = 0; i < 27; ++i) EXPECT_EQ(runs[i], i % 2 ? 441 : 882) << i;
    EXPECT_TRUE(platform::mixer::idle());
  }
  platform::mixer::reset();
}

// A device that opens for a tone, plays one block and then stands still for a second
// (PulseAudio's null sink does so) while the program makes a wrong answer's seven 24 ms
// tones 73 ms apart: they sound late, but whole and as far apart. After the silence that
// follows them the output comes back to the clock.
TEST(LiveSound, TonesMadeWhileTheDeviceStallsSoundLateButWhole) {
  start_live();
  Device d(512, 100'000);
  program_sleeps(d, 105'000);
  for (int k = 0; k < 7; ++k) {
    program_sounds(static_cast<std::uint16_t>(4 * k + 404));
    live::wait_begins(live::moment_us() + 24'000);
    if (k == 0) d.run_until(110'000);  // one block, then nothing
    live::wait_ends(live::moment_us() + 24'000);
    program_sounds(0);
    live::wait_begins(live::moment_us() + 49'000);
    live::wait_ends(live::moment_us() + 49'000);
  }
  d.next_us = 1'100'000;
  program_sleeps(d, 2'200'000);
  const std::size_t before = d.played.size();
  program_sounds(1000);
  program_sleeps(d, 2'300'000);
  const auto runs = on_off_lengths(d.played);
  ASSERT_GE(runs.size(), 14u);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_NEAR(runs[i], i % 2 ? 2161 : 1058, 1) << i;
  // Back to the clock: the tone made at 2.2 s is played within 40 ms of its moment.
  const auto onset = std::find_if(d.played.begin() + static_cast<std::ptrdiff_t>(before),
                                  d.played.end(), [](std::int16_t v) { return v != 0; });
  ASSERT_NE(onset, d.played.end());
  const auto frames_after = static_cast<std::uint64_t>(onset - d.played.begin()) - before;
  EXPECT_LT(frames_after, 40u * platform::kMixRate / 1000);
  platform::mixer::reset();
}

namespace {
int g_tone_ticks = 0;
// A tick handler that plays a tune on the speaker: a new tone every tick, silence every
// third.
void tune_tick() {
  ++g_tone_ticks;
  platform::mixer::set_speaker(
      g_tone_ticks % 3 ? static_cast<std::uint16_t>(300 + 37 * (g_tone_ticks % 11)) : 0);
}
// The program at its moment: the tune on a timer sped up eight times.
void start_tune() {
  g_tone_ticks = 0;
  platform::timer::port_out(0x43, 0x36);
  platform::timer::port_out(0x40, 0x00);
  platform::timer::port_out(0x40, 0x20);
  platform::timer::set_tick_handler(tune_tick);
}
std::vector<std::int16_t> from_first_sound(const std::vector<std::int16_t>& v, std::size_t n) {
  const auto first = std::find_if(v.begin(), v.end(), [](std::int16_t x) { return x != 0; });
  const auto have = static_cast<std::size_t>(v.end() - first);
  return {first, first + static_cast<std::ptrdiff_t>(std::min(n, have))};
}
}  // namespace

// The timer's ticks fire on the samples they fire on headless: a tune played by the tick,
// started by the program at 1 s (its wait ended a little late), comes out of the device
// sample for sample as headless renders it, whatever blocks the device takes.
TEST(LiveSound, TicksFallOnTheHeadlessSamples) {
  platform::mixer::reset();
  platform::mixer::render_until(platform::kMixRate);
  start_tune();
  std::vector<std::int16_t> headless(2 * platform::kMixRate);
  platform::mixer::render(headless.data(), static_cast<int>(headless.size()));
  const auto want = from_first_sound(headless, platform::kMixRate);
  ASSERT_EQ(want.size(), static_cast<std::size_t>(platform::kMixRate));
  for (const int block : {512, 0}) {
    SCOPED_TRACE(block);
    start_live();
    Device d(block, 2500);
    program_sleeps(d, 1'000'000, 700);
    live::catch_up();
    start_tune();
    live::wait_begins(live::kForInput);
    d.run_until(3'000'000);
    EXPECT_EQ(from_first_sound(d.played, platform::kMixRate), want);
  }
  platform::timer::set_tick_handler(nullptr);
  platform::mixer::reset();
}

// The catch-up of the hosts without an audio device: silently up to a sample count, the ticks
// firing on the way; while a device may open, it stops at the tick that makes a sound, so
// that the device plays that sound from its first sample.
TEST(Timer, CatchingUpStopsAtTheTickThatSounds) {
  platform::mixer::reset();
  g_ticks = 0;
  platform::timer::set_tick_handler(+[] {
    count_tick();
    if (g_ticks == 3) platform::mixer::set_speaker(440);
  });
  const std::uint64_t period = 65536ull * platform::kMixRate / platform::kPitHz;  // 2422
  const std::uint64_t end = 11 * period;  // ten ticks' worth and a little more
  platform::mixer::render_until(end, true);
  EXPECT_EQ(g_ticks, 3);
  EXPECT_EQ(platform::mixer::samples(), g_last_tick_sample);  // right after the third tick
  EXPECT_FALSE(platform::mixer::idle());
  // Without the stop it goes all the way, sound or none.
  platform::mixer::render_until(end);
  EXPECT_EQ(platform::mixer::samples(), end);
  EXPECT_EQ(g_ticks, 10);
  platform::timer::set_tick_handler(nullptr);
  platform::mixer::reset();
}

// The run's recording and the window's capture at once: each file holds what was rendered
// while it was open, and its header counts it.
TEST(Recording, TheRunsAndTheCaptureAreSeparateFiles) {
  namespace mixer = platform::mixer;
  const std::string run_file = ::testing::TempDir() + "/tutor-run.wav";
  const std::string capture_file = ::testing::TempDir() + "/tutor-capture.wav";
  mixer::reset();
  mixer::set_speaker(440);
  std::vector<std::int16_t> out(6000);
  ASSERT_TRUE(mixer::wav_open(mixer::WavSlot::run, run_file));
  mixer::render(out.data(), 1000);
  ASSERT_TRUE(mixer::wav_open(mixer::WavSlot::capture, capture_file));
  mixer::render(out.data() + 1000, 3000);
  EXPECT_TRUE(mixer::wav_close(mixer::WavSlot::capture));
  EXPECT_FALSE(mixer::wav_recording(mixer::WavSlot::capture));
  EXPECT_TRUE(mixer::wav_recording(mixer::WavSlot::run));
  mixer::render(out.data() + 4000, 2000);
  EXPECT_TRUE(mixer::wav_close(mixer::WavSlot::run));
  mixer::reset();
  // A file's data size and its samples.
  auto samples = [](const std::string& file, std::uint32_t& data) {
    std::string bytes;
    EXPECT_TRUE(platform::os::read_file(file, bytes));
    EXPECT_GE(bytes.size(), 44u);
    std::memcpy(&data, bytes.data() + 40, 4);
    std::vector<std::int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
  };
  std::uint32_t data = 0;
  EXPECT_EQ(samples(run_file, data), out);
  EXPECT_EQ(data, 6000u * 2);
  EXPECT_EQ(samples(capture_file, data),
            std::vector<std::int16_t>(out.begin() + 1000, out.begin() + 4000));
  EXPECT_EQ(data, 3000u * 2);
}
