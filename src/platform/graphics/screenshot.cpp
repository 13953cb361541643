// The screenshot: the frame as a palette PNG file, or whatever the host makes of it.
#include "platform/graphics/screenshot.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <cerrno>
#include <cstdio>

#include "platform/graphics/graph.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace platform {

namespace {

// The frame as a palette PNG file (not in the web build, which has no libpng: there the
// page takes the screenshot).
#ifdef __EMSCRIPTEN__
bool write_png(const std::string&) {
  return false;
}
#else
// libpng's failures come back as write_png's false, which its callers say in their own
// words: libpng itself prints nothing.
[[noreturn]] void png_failed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void png_warned(png_structp, png_const_charp) {}

bool write_png(const std::string& file) {
  std::FILE* f = open_output(file, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    const int err = errno;  // the failed write's
    png_destroy_write_struct(&png, &info);
    close_output(f);
    errno = err;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[16];
  for (int i = 0; i < 16; ++i) {
    pal[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    pal[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    pal[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, pal, 16);
  png_write_info(png, info);
  const std::uint8_t* fb = framebuffer();
  for (int y = 0; y < kHeight; ++y)
    png_write_row(png, const_cast<png_bytep>(fb + static_cast<std::size_t>(y) * kWidth));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return close_output(f);
}
#endif

}  // namespace

bool write_screenshot(const std::string& file) {
  // A host that shows the frame somewhere of its own may take the screenshot itself.
  const bool ok = (has_host() && host().take_screenshot(file)) || write_png(file);
  if (ok) trace("shot %s", quote(file).c_str());
  return ok;
}

}  // namespace platform
