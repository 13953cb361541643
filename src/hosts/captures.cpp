#include "hosts/captures.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hosts/options.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/screenshot.h"
#include "platform/seam/core.h"
#include "platform/seam/os.h"

namespace hosts {

using namespace platform;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kNoteTime = std::chrono::seconds(4);  // how long the title tells of a failure

struct State {
  std::string folder;     // the captures folder, once known
  std::string recording;  // the file being recorded into
  std::string note;       // what the title says of the last failure, until note_until
  Clock::time_point note_until{};
};

State own;

void say(const std::string& line, const char* note) {
  std::fprintf(stderr, "tutor: %s\n", line.c_str());
  own.note = note;
  own.note_until = Clock::now() + kNoteTime;
}

// The captures folder: --captures, or the one in the user's data folder; without a usable
// one (HOME unset, empty or not a folder) the temporary folder's, said once.
const std::string& folder() {
  if (!own.folder.empty()) return own.folder;
  own.folder = options().capture_dir;
  if (own.folder.empty()) {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = os::path(".");
    own.folder = os::utf8(tmp / "tutor-captures");
    std::fprintf(stderr, "tutor: no usable home folder (HOME): captures go to %s\n",
                 shown(own.folder).c_str());
  }
  return own.folder;
}

// Claims the next free name, tutor-NNNN.EXT, by making its file; empty (errno set) when
// none can be made.
std::string claim_name(const char* ext) {
  std::error_code ec;
  const fs::path dir = os::path(folder());
  fs::create_directories(dir, ec);
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "tutor-%04d.%s", n, ext);
    const fs::path p = dir / name;
    if (fs::exists(p, ec)) continue;
    const std::string file = os::utf8(p);
    if (std::FILE* f = os::create_file(file)) {
      std::fclose(f);
      return file;
    }
    if (errno == EEXIST) continue;  // another copy took it meanwhile
    return {};
  }
  errno = EEXIST;
  return {};
}

void remove_file(const std::string& file) {
  std::error_code ec;
  fs::remove(os::path(file), ec);
}

// Ends the recording; a file that could not be written whole is said and removed.
void end_recording() {
  bool ok;
  {
    AudioLock lock;  // the recording is written by the audio callback
    ok = mixer::wav_close(mixer::WavSlot::capture);
  }
  const int err = errno;
  if (!ok) {
    remove_file(own.recording);
    say("cannot write the recording " + shown(own.recording) + ": " + std::strerror(err) +
            " (removed)",
        "the recording could not be written");
  }
  own.recording.clear();
}

}  // namespace

void capture_screenshot() {
  const std::string file = claim_name("png");
  if (file.empty()) {
    const int err = errno;
    say("cannot write a screenshot into " + shown(folder()) + ": " + std::strerror(err),
        "the screenshot could not be written");
    return;
  }
  errno = 0;
  if (write_screenshot(file)) return;
  const int err = errno ? errno : EIO;
  remove_file(file);
  say("cannot write the screenshot " + shown(file) + ": " + std::strerror(err) + " (removed)",
      "the screenshot could not be written");
}

void toggle_capture_recording() {
  if (capture_recording()) {
    end_recording();
    trace("host record stop");
    return;
  }
  const std::string file = claim_name("wav");
  bool ok = false;
  if (!file.empty()) {
    AudioLock lock;
    ok = mixer::wav_open(mixer::WavSlot::capture, file);
  }
  if (ok) {
    own.recording = file;
    trace("host record %s", quote(file).c_str());
    return;
  }
  const int err = errno;
  if (!file.empty()) remove_file(file);
  say("cannot record into " + shown(folder()) + ": " + std::strerror(err),
      "the recording could not be made");
}

bool capture_recording() {
  return !own.recording.empty();
}

bool check_captures() {
  bool changed = false;
  if (!own.note.empty() && Clock::now() >= own.note_until) {
    own.note.clear();
    changed = true;
  }
  if (capture_recording() && mixer::wav_failed(mixer::WavSlot::capture)) {
    end_recording();
    trace("host record stop");
    changed = true;
  }
  return changed;
}

std::string capture_note() {
  return own.note;
}

void finish_capture_recording() {
  if (capture_recording()) end_recording();
}

}  // namespace hosts
