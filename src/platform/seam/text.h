// Short strings of bytes, the way the program keeps every text, and the literals that
// turn UTF-8 source text into those bytes at compile time.
//
// Hebrew letters become code page 862 bytes 0x80-0x9A; the Portuguese letters become code
// page 437 bytes, with ã and õ at 0xB0 and 0xB1; ÷ is 0xF6 and º 0xA7. A character outside
// that set does not compile. Bytes 0x80-0x9A are Hebrew letters on Hebrew texts and accented
// Latin letters on Portuguese texts, so every text carries the character table it is drawn
// with: a literal takes it from its letters, and concatenation keeps it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

using Chr = std::uint8_t;  // one character of the system: a byte

enum class Script : std::uint8_t { Neutral, Hebrew, Latin };

// A text of the system: up to 255 bytes, and the character table it is drawn with.
class Str {
 public:
  static constexpr std::size_t kMax = 255;

  constexpr Str() = default;
  constexpr Str(const Chr* bytes, std::size_t n, Script script = Script::Neutral)
      : script_(script) {
    n_ = static_cast<std::uint8_t>(n > kMax ? kMax : n);
    for (std::size_t i = 0; i < n_; ++i) b_[i] = bytes[i];
  }
  // A text of `count` copies of one character (a field of blanks, a row of dots).
  static constexpr Str fill(std::size_t count, Chr c) {
    Str s;
    for (std::size_t i = 0; i < count && i < kMax; ++i) s.push_back(c);
    return s;
  }
  static constexpr Str of(Chr c) { return fill(1, c); }
  // The decimal text of v: a minus sign for a negative value, no leading zeros, no spaces
  // (as the run time writes a number).
  static constexpr Str number(std::int32_t v) {
    // Built from the unsigned magnitude so that the most negative value has its text too.
    std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    Chr digits[10] = {};
    int n = 0;
    do {
      digits[n++] = static_cast<Chr>('0' + mag % 10);
      mag /= 10;
    } while (mag);
    Str s;
    if (v < 0) s.push_back('-');
    while (n) s.push_back(digits[--n]);
    return s;
  }
  // Plain ASCII from a run-time string (numbers, file names); bytes are taken as they are.
  static Str ascii(std::string_view v) {
    return Str(reinterpret_cast<const Chr*>(v.data()), v.size());
  }

  constexpr std::size_t size() const { return n_; }
  constexpr bool empty() const { return n_ == 0; }
  constexpr Chr operator[](std::size_t i) const { return b_[i]; }
  constexpr Chr& operator[](std::size_t i) { return b_[i]; }
  constexpr const Chr* data() const { return b_.data(); }
  constexpr const Chr* begin() const { return b_.data(); }
  constexpr const Chr* end() const { return b_.data() + n_; }
  constexpr Script script() const { return script_; }
  constexpr void set_script(Script s) { script_ = s; }

  // Appending past 255 bytes drops the rest, as a short string does.
  constexpr void push_back(Chr c) {
    if (n_ < kMax) b_[n_++] = c;
  }
  constexpr Str& operator+=(const Str& o) {
    for (std::size_t i = 0; i < o.n_; ++i) push_back(o.b_[i]);
    if (script_ == Script::Neutral) script_ = o.script_;
    return *this;
  }
  constexpr Str& operator+=(Chr c) {
    push_back(c);
    return *this;
  }
  friend constexpr Str operator+(Str a, const Str& b) { return a += b; }
  friend constexpr Str operator+(Str a, Chr c) { return a += c; }
  friend constexpr bool operator==(const Str& a, const Str& b) {
    return a.n_ == b.n_ && std::equal(a.begin(), a.end(), b.begin());
  }

  // Pascal-style editing, positions counted from 1 as the program's algorithms count them.
  // Copy(s, index, count): at most count characters from index; empty beyond the end.
  constexpr Str copy(int index, int count) const {
    Str r;
    r.script_ = script_;
    if (index < 1) index = 1;
    for (int i = index; i < index + count && i <= n_; ++i) r.push_back(b_[i - 1]);
    return r;
  }
  // Delete(s, index, count): nothing when index lies beyond the end.
  constexpr void erase(int index, int count) {
    if (index < 1 || index > n_ || count <= 0) return;
    const int last = std::min<int>(n_, index + count - 1);
    const int removed = last - index + 1;
    for (int i = index - 1; i + removed < n_; ++i) b_[i] = b_[i + removed];
    n_ = static_cast<std::uint8_t>(n_ - removed);
  }
  // Insert(src, s, index): before position index (appended when index is past the end).
  constexpr void insert(const Str& src, int index) {
    if (index < 1) index = 1;
    if (index > n_ + 1) index = n_ + 1;
    Str r = copy(1, index - 1);
    r += src;
    r += copy(index, kMax);
    r.script_ = script_ == Script::Neutral ? src.script_ : script_;
    *this = r;
  }

  // The bytes, for the host side (trace, files); not for drawing.
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(b_.data()), n_); }

 private:
  std::uint8_t n_ = 0;
  Script script_ = Script::Neutral;
  std::array<Chr, kMax> b_{};
};

namespace platform {

// The one UTF-8 decoder of the program: the character at s[i], with i moved past it; nullopt
// (i left as it was) for a sequence that is cut short or not well formed. The literals, the
// key scripts and the keys of the window and of the page all read their text with it.
constexpr std::optional<char32_t> utf8_next(std::string_view s, std::size_t& i) {
  if (i >= s.size()) return std::nullopt;
  const auto c0 = static_cast<unsigned char>(s[i]);
  const int extra = c0 < 0x80             ? 0
                    : (c0 & 0xE0) == 0xC0 ? 1
                    : (c0 & 0xF0) == 0xE0 ? 2
                    : (c0 & 0xF8) == 0xF0 ? 3
                                          : -1;
  if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
  char32_t cp = extra == 0 ? c0 : c0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto ck = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((ck & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (ck & 0x3F);
  }
  i += 1 + static_cast<std::size_t>(extra);
  return cp;
}

// One character of the system: its byte, and the character table it belongs to.
struct CodePageChar {
  Chr byte;
  Script script;
};

// The one mapping of characters to the system's bytes: the characters its texts may hold,
// each with the byte it becomes; nullopt for any other.
constexpr std::optional<CodePageChar> code_page_char(char32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return CodePageChar{static_cast<Chr>(cp), Script::Neutral};
  if (cp >= 0x05D0 && cp <= 0x05EA)
    return CodePageChar{static_cast<Chr>(0x80 + (cp - 0x05D0)), Script::Hebrew};
  switch (cp) {
    case U'\t':
      return CodePageChar{0x09, Script::Neutral};
    case U'Ç':
      return CodePageChar{0x80, Script::Latin};
    case U'ü':
      return CodePageChar{0x81, Script::Latin};
    case U'é':
      return CodePageChar{0x82, Script::Latin};
    case U'â':
      return CodePageChar{0x83, Script::Latin};
    case U'à':
      return CodePageChar{0x85, Script::Latin};
    case U'ç':
      return CodePageChar{0x87, Script::Latin};
    case U'ê':
      return CodePageChar{0x88, Script::Latin};
    case U'É':
      return CodePageChar{0x90, Script::Latin};
    case U'ô':
      return CodePageChar{0x93, Script::Latin};
    case U'á':
      return CodePageChar{0xA0, Script::Neutral};
    case U'í':
      return CodePageChar{0xA1, Script::Neutral};
    case U'ó':
      return CodePageChar{0xA2, Script::Neutral};
    case U'ú':
      return CodePageChar{0xA3, Script::Neutral};
    case U'º':
      return CodePageChar{0xA7, Script::Neutral};
    case U'ã':
      return CodePageChar{0xB0, Script::Neutral};
    case U'õ':
      return CodePageChar{0xB1, Script::Neutral};
    case U'÷':
      return CodePageChar{0xF6, Script::Neutral};
    default:
      return std::nullopt;
  }
}

// The code a typed character gives the keyboard: of the system's characters, the keyboard
// types the printable ASCII ones and the Hebrew letters (code page 862); nullopt for the
// rest.
constexpr std::optional<std::uint16_t> typed_key(char32_t cp) {
  const auto c = code_page_char(cp);
  if (!c || cp < 0x20 || (cp > 0x7E && c->script != Script::Hebrew)) return std::nullopt;
  return c->byte;
}

namespace text_detail {

template <std::size_t N>
struct Utf8 {
  char s[N]{};
  consteval Utf8(const char (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
};

template <std::size_t N>
consteval Str convert(const Utf8<N>& lit) {
  const std::string_view text(lit.s, N - 1);  // the terminating zero is not part of the text
  Str out;
  Script script = Script::Neutral;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto cp = utf8_next(text, i);
    if (!cp) throw "malformed UTF-8 sequence";
    const auto c = code_page_char(*cp);
    if (!c) throw "character outside the system's character set";
    if (c->script != Script::Neutral) {
      if (script != Script::Neutral && script != c->script)
        throw "a text mixes Hebrew and Portuguese letters";
      script = c->script;
    }
    if (out.size() == Str::kMax) throw "text longer than 255 bytes";
    out.push_back(c->byte);
  }
  out.set_script(script);
  return out;
}

}  // namespace text_detail
}  // namespace platform

// "..."_t: a text of the system, converted when the program is compiled.
template <platform::text_detail::Utf8 L>
consteval Str operator""_t() {
  return platform::text_detail::convert(L);
}

// Bytes given directly (a single control or typed code), for tests and key handling.
inline Str bytes_str(std::initializer_list<Chr> b, Script s = Script::Neutral) {
  return Str(b.begin(), b.size(), s);
}
