// The window's captures: Ctrl+F5 writes the frame as a PNG file, Ctrl+F6 starts and stops
// recording the sound into a WAV file (beside a --wav recording, which goes on), both into
// the captures folder. Their names (tutor-0001.png, tutor-0002.wav …) are claimed there by
// making the file, so that copies of the program sharing the folder never take the same
// one. A capture that cannot be written whole is said in one line on standard error when it
// fails and its broken file is removed; the run goes on and its exit status stays its own.
#pragma once

#include <string>

namespace hosts {

// Ctrl+F5: the frame into the next free name.
void capture_screenshot();
// Ctrl+F6: a recording starts, or the one running stops. Takes the audio lock itself.
void toggle_capture_recording();
bool capture_recording();
// Called at the window's waits: a recording whose write failed meanwhile (in the audio
// callback) is ended there, said and removed. True when the window's title is to change:
// a capture failed (or a recording ended so), or the note of a failure is over.
bool check_captures();
// What the title says of a capture that failed a moment ago ("" otherwise).
std::string capture_note();
// At the end of the run: a recording still running is finished.
void finish_capture_recording();

}  // namespace hosts
