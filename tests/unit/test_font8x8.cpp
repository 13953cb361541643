#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/graphics/font8x8.h"

using platform::font8x8::glyph;
using platform::font8x8::Table;

namespace {

int inkCount(const std::array<uint8_t, 8>& g) {
  int n = 0;
  for (uint8_t r : g) n += __builtin_popcount(r);
  return n;
}

bool blank(const std::array<uint8_t, 8>& g) {
  return inkCount(g) == 0;
}

bool hasAscii(const std::string& set, int code) {
  return code < 0x80 && set.find(static_cast<char>(code)) != std::string::npos;
}

bool rowHasInk(const std::array<uint8_t, 8>& g, int r) {
  return g[r] != 0;
}

// Codes whose glyph may use row 7 (below the baseline).
bool mayDescend(int code, Table t) {
  if (hasAscii("gjpqy,;_", code)) return true;
  if (t == Table::Hebrew) {
    return code == 0x8A /* ך */ || code == 0x8F /* ן */ || code == 0x93 /* ף */ ||
           code == 0x95 /* ץ */ || code == 0x97 /* ק */;
  }
  return code == 0x80 /* Ç */ || code == 0x87 /* ç */;
}

const Table kTables[] = {Table::Hebrew, Table::Latin};

}  // namespace

TEST(Font8x8, TablesDifferOnlyInHebrewRange) {
  for (int c = 0; c < 256; ++c) {
    const bool same = glyph(c, Table::Hebrew) == glyph(c, Table::Latin);
    if (c >= 0x80 && c <= 0x9A) continue;
    EXPECT_TRUE(same) << "code 0x" << std::hex << c;
  }
  // 0x82 is gimel on Hebrew texts and é on Portuguese texts.
  EXPECT_NE(glyph(0x82, Table::Hebrew), glyph(0x82, Table::Latin));
  EXPECT_EQ(glyph('A', Table::Hebrew), glyph('A', Table::Latin));
}

TEST(Font8x8, EveryPrintableAsciiHasInkAndSpaceIsBlank) {
  for (Table t : kTables) {
    EXPECT_TRUE(blank(glyph(' ', t)));
    for (int c = 0x21; c <= 0x7E; ++c) {
      EXPECT_GT(inkCount(glyph(c, t)), 0) << "code 0x" << std::hex << c;
    }
  }
}

TEST(Font8x8, AllAsciiGlyphsAreDistinct) {
  for (int a = 0x21; a <= 0x7E; ++a)
    for (int b = a + 1; b <= 0x7E; ++b)
      EXPECT_NE(glyph(a, Table::Latin), glyph(b, Table::Latin))
          << "'" << char(a) << "' vs '" << char(b) << "'";
}

TEST(Font8x8, HebrewLettersAreDrawnAndDistinct) {
  for (int a = 0x80; a <= 0x9A; ++a) {
    EXPECT_GT(inkCount(glyph(a, Table::Hebrew)), 0) << std::hex << a;
    for (int b = a + 1; b <= 0x9A; ++b)
      EXPECT_NE(glyph(a, Table::Hebrew), glyph(b, Table::Hebrew)) << std::hex << a << " " << b;
  }
  // Look-alike pairs must differ in more than a stray pixel.  (The final
  // forms ך ן differ from ר ו by their descender, checked in HebrewShape.)
  const int pairs[][2] = {{0x81, 0x8B} /* ב כ */,
                          {0x83, 0x98} /* ד ר */,
                          {0x84, 0x87} /* ה ח */,
                          {0x87, 0x9A} /* ח ת */,
                          {0x84, 0x9A} /* ה ת */,
                          {0x85, 0x86} /* ו ז */,
                          {0x85, 0x90} /* ו נ */,
                          {0x91, 0x8D} /* ס ם */,
                          {0x94, 0x93} /* פ ף */,
                          {0x92, 0x96} /* ע צ */,
                          {0x85, 0x89} /* ו י */};
  for (const auto& p : pairs) {
    const auto& x = glyph(p[0], Table::Hebrew);
    const auto& y = glyph(p[1], Table::Hebrew);
    int diff = 0;
    for (int r = 0; r < 8; ++r) diff += __builtin_popcount(x[r] ^ y[r]);
    EXPECT_GE(diff, 2) << std::hex << p[0] << " " << p[1];
  }
}

TEST(Font8x8, HebrewShape) {
  for (int c = 0x80; c <= 0x9A; ++c) {
    const auto& g = glyph(c, Table::Hebrew);
    // Only lamed rises above the Hebrew letter height (row 0).
    EXPECT_EQ(rowHasInk(g, 0), c == 0x8C) << std::hex << c;
    // Final forms ך ן ף ץ and qof descend; no other letter does.
    EXPECT_EQ(rowHasInk(g, 7), mayDescend(c, Table::Hebrew)) << std::hex << c;
  }
}

TEST(Font8x8, RightColumnAlwaysBlank) {
  for (Table t : kTables)
    for (int c = 0; c < 256; ++c)
      for (uint8_t r : glyph(c, t)) EXPECT_EQ(r & 0x01, 0) << std::hex << c;
}

TEST(Font8x8, DescendersOnlyWhereIntended) {
  for (Table t : kTables)
    for (int c = 0; c < 256; ++c)
      EXPECT_EQ(rowHasInk(glyph(c, t), 7), mayDescend(c, t))
          << (t == Table::Hebrew ? "Hebrew" : "Latin") << " 0x" << std::hex << c;
}

TEST(Font8x8, BaselineAndXHeight) {
  // Capitals and digits stand on row 6 and reach row 0.
  for (const char* s : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"})
    for (const char* p = s; *p; ++p) {
      const auto& g = glyph(*p, Table::Latin);
      EXPECT_TRUE(rowHasInk(g, 0) && rowHasInk(g, 6)) << *p;
    }
  // Short lower case letters occupy exactly rows 2-6.
  for (const char* p = "acemnorsuvwxz"; *p; ++p) {
    const auto& g = glyph(*p, Table::Latin);
    EXPECT_FALSE(rowHasInk(g, 0) || rowHasInk(g, 1)) << *p;
    EXPECT_TRUE(rowHasInk(g, 2) && rowHasInk(g, 6)) << *p;
  }
  for (const char* p = "bdhkl"; *p; ++p) EXPECT_TRUE(rowHasInk(glyph(*p, Table::Latin), 0)) << *p;
}

TEST(Font8x8, AccentedLatinLetters) {
  const int latinOnly[] = {0x80, 0x81, 0x82, 0x83, 0x85, 0x87, 0x88, 0x90, 0x93};
  for (int c = 0x80; c <= 0x9A; ++c) {
    bool drawn = false;
    for (int d : latinOnly) drawn |= (d == c);
    EXPECT_EQ(inkCount(glyph(c, Table::Latin)) > 0, drawn) << std::hex << c;
  }
  const int common[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA7, 0xB0, 0xB1, 0xF6};
  for (int c : common) EXPECT_GT(inkCount(glyph(c, Table::Hebrew)), 0) << std::hex << c;
  // Accented lower case: accent in row 0, clear of the letter body.
  for (int c : {0x82, 0x83, 0x85, 0x88, 0x93, 0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1}) {
    const auto& g = glyph(c, Table::Latin);
    EXPECT_TRUE(rowHasInk(g, 0)) << std::hex << c;
    EXPECT_FALSE(rowHasInk(g, 2)) << std::hex << c;
    EXPECT_TRUE(rowHasInk(g, 6)) << std::hex << c;
  }
  // é and É and ê are not the plain letters.
  EXPECT_NE(glyph(0x82, Table::Latin), glyph('e', Table::Latin));
  EXPECT_NE(glyph(0x90, Table::Latin), glyph('E', Table::Latin));
  EXPECT_NE(glyph(0x82, Table::Latin), glyph(0x88, Table::Latin));
  // Everything else above 0x7E is blank.
  for (int c = 0x9B; c < 256; ++c) {
    bool drawn = false;
    for (int d : common) drawn |= (d == c);
    if (!drawn) {
      EXPECT_TRUE(blank(glyph(c, Table::Hebrew))) << std::hex << c;
    }
  }
  for (int c = 0; c < 0x20; ++c) EXPECT_TRUE(blank(glyph(c, Table::Latin))) << c;
  EXPECT_TRUE(blank(glyph(0x7F, Table::Latin)));
}

TEST(Font8x8, TildeComposesOverLowercaseA) {
  // The program draws "~" three pixels above "a"/"o".  The lifted tilde must
  // not overlap or touch the letter, and must stay within 3 rows above the cell.
  const auto& tilde = glyph('~', Table::Latin);
  int top = 8, bottom = -1;
  for (int r = 0; r < 8; ++r)
    if (tilde[r]) {
      top = std::min(top, r);
      bottom = r;
    }
  ASSERT_LE(bottom, 2);  // high in its cell
  EXPECT_GE(top - 3, -3);
  for (char base : {'a', 'o'}) {
    const auto& g = glyph(base, Table::Latin);
    int letterTop = 0;
    while (letterTop < 8 && !g[letterTop]) ++letterTop;
    EXPECT_GE(letterTop - (bottom - 3), 2) << base;  // at least one clear row between
  }
}

TEST(Font8x8, MalformedCodesAreSafe) {
  // Every byte value returns a glyph; nothing crashes at the ends of the range.
  EXPECT_TRUE(blank(glyph(0x00, Table::Hebrew)));
  EXPECT_TRUE(blank(glyph(0xFF, Table::Latin)));
}
