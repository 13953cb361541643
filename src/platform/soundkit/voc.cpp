#include "platform/soundkit/voc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::voc {

namespace {

constexpr char kSignature[] = "Creative Voice File\x1A";
constexpr std::size_t kSignatureLen = 20;
constexpr std::size_t kHeaderLen = 26;

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}
std::uint32_t u32(const std::uint8_t* p) {
  return u24(p) | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool read_header(const std::uint8_t* data, std::size_t size, Header& h) {
  if (size < kHeaderLen || std::memcmp(data, kSignature, kSignatureLen) != 0) return false;
  h.data_offset = u16(data + 20);
  h.version = u16(data + 22);
  h.checksum = u16(data + 24);
  if (h.data_offset < kHeaderLen || h.data_offset > size) return false;
  return h.checksum == static_cast<std::uint16_t>(~h.version + 0x1234);
}

std::uint16_t Player::start(std::vector<std::uint8_t> file, int out_rate) {
  *this = Player{};
  out_rate_ = std::max(out_rate, 1);
  Header h;
  if (!read_header(file.data(), file.size(), h)) {
    error_ = kNotVoiceFile;
    return error_;
  }
  data_ = std::move(file);
  pos_ = h.data_offset;
  done_ = false;
  return 0;
}

void Player::fail(std::uint16_t code, std::uint16_t dos) {
  error_ = code;
  dos_error_ = dos;
}

void Player::finish_file() {
  // The data stops where a block or its length should be: what came before has played.
  fail(kFileEnds, kDosHandleEof);
  done_ = true;
}

bool Player::rate_ok(double rate) const {
  return std::isfinite(rate) && rate >= kMinRate && rate <= kMaxRate;
}

std::int32_t Player::sample(std::size_t index) const {
  const std::size_t bytes = static_cast<std::size_t>(bits_ / 8);
  const std::uint8_t* p = data_.data() + seg_begin_ + index * bytes * channels_;
  std::int32_t sum = 0;
  for (int c = 0; c < channels_; ++c, p += bytes)
    sum += bits_ == 8 ? (p[0] - 128) * 256 : static_cast<std::int16_t>(u16(p));
  return sum / channels_ / 2;  // one source's full scale is half the output's
}

void Player::next_block() {
  seg_ = Seg::None;
  if (file_ends_) {
    finish_file();
    return;
  }
  if (pos_ >= data_.size()) {
    finish_file();
    return;
  }
  const std::uint8_t type = data_[pos_];
  if (type == 0) {
    done_ = true;
    return;
  }
  if (data_.size() - pos_ < 4) {
    finish_file();
    return;
  }
  std::size_t len = u24(&data_[pos_ + 1]);
  const std::size_t body = pos_ + 4;
  // sox writes the length of a new-format sound block 8 bytes short: when just those 8
  // bytes and the terminator follow it, they are the block's last samples.
  if (type == 9 && body + len + 9 == data_.size() && data_.back() == 0) len += 8;
  std::size_t end = body + len;
  if (end > data_.size()) {
    end = data_.size();
    file_ends_ = true;
  }
  const std::size_t have = end - body;
  const std::uint8_t* b = data_.data() + body;
  pos_ = end;

  if (breaking_) {
    // Leaving a loop at once: everything up to its end is passed over.
    if (type == 7) breaking_ = in_loop_ = false;
    return;
  }

  auto sound = [&](std::size_t from, double rate, int bits, int channels) {
    if (!rate_ok(rate)) return fail(kBadData);
    rate_ = rate, bits_ = bits, channels_ = channels, have_format_ = true;
    seg_ = Seg::Sound;
    seg_begin_ = from;
    seg_samples_ = (end - from) / static_cast<std::size_t>(bits / 8 * channels);
    seg_step_ = rate / out_rate_;
    seg_pos_ = 0;
  };

  switch (type) {
    case 1: {  // sound data: time constant, codec, samples
      if (have < 2) return fail(kBadData);
      double rate = 1e6 / (256 - b[0]);
      int channels = 1;
      if (have_ext_) {
        rate = ext_rate_, channels = ext_channels_;
        have_ext_ = false;
      }
      if (b[1] != 0) return fail(kBadData);  // only 8-bit PCM is played
      return sound(body + 2, rate, 8, channels);
    }
    case 2:  // continuation of the last sound block
      if (!have_format_) return fail(kBadData);
      return sound(body, rate_, bits_, channels_);
    case 3: {  // silence: length - 1, time constant
      if (have < 3) return fail(kBadData);
      const double rate = 1e6 / (256 - b[2]);
      if (!rate_ok(rate)) return fail(kBadData);
      seg_ = Seg::Silence;
      silence_left_ = static_cast<std::uint64_t>(std::ceil((u16(b) + 1.0) * out_rate_ / rate));
      return;
    }
    case 4:  // marker
    case 5:  // text
      return;
    case 6:  // repeat start: count (0xFFFF for ever)
      if (have < 2 || in_loop_) return fail(kBadData);
      in_loop_ = true;
      loop_start_ = pos_;
      loop_left_ = u16(b);
      loop_made_sound_ = false;
      break_at_end_ = false;
      return;
    case 7:  // repeat end
      if (!in_loop_) return fail(kBadData);
      // A pass that made no sound would loop for ever without time passing: it ends too.
      if (break_at_end_ || loop_left_ == 0 || !loop_made_sound_) {
        in_loop_ = false;
        return;
      }
      if (loop_left_ != 0xFFFF) --loop_left_;
      loop_made_sound_ = false;
      pos_ = loop_start_;
      return;
    case 8: {  // extended: time constant of 16 bits, codec, mono or stereo
      if (have < 4 || b[2] != 0 || b[3] > 1) return fail(kBadData);
      const int channels = b[3] + 1;
      const double rate = 256e6 / (65536 - u16(b)) / channels;
      if (!rate_ok(rate)) return fail(kBadData);
      have_ext_ = true;
      ext_rate_ = rate, ext_channels_ = channels;
      return;
    }
    case 9: {  // new sound data: rate, bits, channels, codec, reserved, samples
      if (have < 12) return fail(kBadData);
      const std::uint32_t rate = u32(b);
      const int bits = b[4], channels = b[5];
      const std::uint16_t codec = u16(b + 6);
      const bool pcm8 = codec == 0 && bits == 8, pcm16 = codec == 4 && bits == 16;
      if (!(pcm8 || pcm16) || channels < 1 || channels > 2) return fail(kBadData);
      return sound(body + 12, rate, bits, channels);
    }
    default:
      return fail(kBadData);
  }
}

int Player::render(std::int32_t* acc, int frames) {
  int made = 0;
  while (made < frames && !done_) {
    if (seg_ == Seg::None) {
      next_block();
      continue;
    }
    if (seg_ == Seg::Silence) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(silence_left_, frames - made));
      made += n;
      silence_left_ -= static_cast<std::uint64_t>(n);
      if (n > 0) loop_made_sound_ = true;
      if (silence_left_ == 0) seg_ = Seg::None;
      continue;
    }
    // Sound: linear interpolation between neighbouring samples.
    while (made < frames) {
      const auto i = static_cast<std::size_t>(seg_pos_);
      if (i >= seg_samples_) break;
      const double frac = seg_pos_ - static_cast<double>(i);
      const std::int32_t s0 = sample(i);
      const std::int32_t s1 = i + 1 < seg_samples_ ? sample(i + 1) : s0;
      acc[made++] += static_cast<std::int32_t>(s0 + (s1 - s0) * frac);
      seg_pos_ += seg_step_;
      loop_made_sound_ = true;
    }
    if (static_cast<std::size_t>(seg_pos_) >= seg_samples_) seg_ = Seg::None;
  }
  return made;
}

bool Player::break_loop(bool at_once) {
  if (!in_loop_ || done_) return false;
  if (at_once) {
    breaking_ = true;
    seg_ = Seg::None;
  } else {
    break_at_end_ = true;
  }
  return true;
}

}  // namespace platform::voc
