// Starting and ending a run: the chosen host, its outputs, and the unwinding exit. The
// command line is read in hosts/options.h.
#pragma once

#include <string>
#include <vector>

#include "platform/seam/core.h"

namespace hosts {

// Runs the program's entry on the chosen host and returns the process's exit status.
int run(int argc, char** argv, int (*entry)());

// Ends the run at once when the host fails under it (the display connection lost): says
// why in one line, finishes the outputs (or keeps the status of a run that had already
// finished them) and leaves without unwinding or static destructors. The host stops its
// audio before it calls this.
[[noreturn]] void end_run_now(int code, const std::string& why);

// True once the run is to end as a closed window ends it (the hosts then throw Quit{0} where
// they take their events): the process got SIGTERM, SIGINT or SIGHUP (its terminal closed),
// or the reader of the trace went away (a pipe closed under it).
bool run_end_asked();

// The program's own entry hooks: what must happen when the run ends for any reason
// (display restored, sound shut down). Set by the program before it starts.
void set_shutdown_hook(void (*hook)());

}  // namespace hosts
