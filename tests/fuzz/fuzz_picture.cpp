// The picture reader on bytes from outside: the bytes become pc1.dat in a scratch data
// folder, RDPIC loads them into the image buffer and PUTIMAGE draws the buffer, as the title
// wall does (at its rightmost column, where the image runs off the screen's edge).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/common.h"
#include "data/globals.h"
#include "platform/graphics/graph.h"
#include "platform/seam/core.h"

namespace {

std::string scratch_folder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/tutor-fuzz-picture-XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
  platform::options().data_dir = dir;
  std::atexit([] {
    std::remove(platform::data_path("pc1.dat").c_str());
    rmdir(platform::options().data_dir.c_str());
  });
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = scratch_folder();
  std::FILE* f = std::fopen(platform::data_path("pc1.dat").c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  common::state().NMPC = 1;
  I = 9;
  J = 1;
  try {
    RDPIC();
  } catch (const platform::Quit&) {
    // A file shorter than the stored image ends the program with the disk-read error.
    return 0;
  }
  PUTIMAGE(63 * 9, GETMAXY() / 2, common::state().VSRB, COPYPUT);
  return 0;
}
