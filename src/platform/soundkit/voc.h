// Creative Voice Files, read from bytes in memory: the header, and a block player that turns
// the blocks into mono samples at the mixer's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::voc {

// The voice driver's error codes (what CTVD_DRV_ERROR reports). Codes 2 and 6 concern the
// file's content only; the others come with a DOS error code (CTVD_EXT_ERROR).
constexpr std::uint16_t kNotStarted = 1;    // the driver is not started, or the card is silent
constexpr std::uint16_t kNotVoiceFile = 2;  // bad signature, data offset or checksum
constexpr std::uint16_t kReadError = 3;     // the file could not be read
constexpr std::uint16_t kFileEnds = 4;      // the file ends inside the voice data
constexpr std::uint16_t kBusy = 5;          // a voice is playing already
constexpr std::uint16_t kBadData = 6;       // a block the driver cannot play (skipped)

constexpr std::uint16_t kDosInvalidHandle = 6;
constexpr std::uint16_t kDosHandleEof = 38;

// Sample rates outside these bounds are taken as damaged data.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 100000;

struct Header {
  std::uint16_t data_offset = 0;
  std::uint16_t version = 0;
  std::uint16_t checksum = 0;
};

// True when data starts with a valid header: the signature, a data offset inside the file
// and not inside the header, and the checksum of the version.
bool read_header(const std::uint8_t* data, std::size_t size, Header& h);

class Player {
 public:
  // Starts on a whole file. Returns 0, or kNotVoiceFile for a bad header.
  std::uint16_t start(std::vector<std::uint8_t> file, int out_rate);
  // Adds up to frames samples (full scale about +-16384) to acc; returns how many were made.
  // Fewer than frames only when the voice has ended.
  int render(std::int32_t* acc, int frames);
  // Leaves the current repeat loop: at once, or when its current pass ends.
  bool break_loop(bool at_once);
  bool done() const { return done_; }
  std::uint16_t error() const { return error_; }
  std::uint16_t dos_error() const { return dos_error_; }

 private:
  enum class Seg { None, Sound, Silence };
  void next_block();
  void fail(std::uint16_t code, std::uint16_t dos = 0);
  void finish_file();
  bool rate_ok(double rate) const;
  std::int32_t sample(std::size_t index) const;

  std::vector<std::uint8_t> data_;
  int out_rate_ = 44100;
  std::size_t pos_ = 0;
  bool done_ = true;
  std::uint16_t error_ = 0, dos_error_ = 0;
  bool file_ends_ = false;  // the block in play was cut short by the file's end
  // The segment in play.
  Seg seg_ = Seg::None;
  std::size_t seg_begin_ = 0, seg_samples_ = 0;
  double seg_pos_ = 0, seg_step_ = 0;
  std::uint64_t silence_left_ = 0;
  // The format of the last sound block, for continuation blocks.
  bool have_format_ = false;
  double rate_ = 0;
  int bits_ = 8, channels_ = 1;
  // An extended block's format, for the next sound block.
  bool have_ext_ = false;
  double ext_rate_ = 0;
  int ext_channels_ = 1;
  // The repeat loop.
  bool in_loop_ = false;
  std::size_t loop_start_ = 0;
  std::uint16_t loop_left_ = 0;  // 0xFFFF: for ever
  bool loop_made_sound_ = false;
  bool break_at_end_ = false;
  bool breaking_ = false;
};

}  // namespace platform::voc
