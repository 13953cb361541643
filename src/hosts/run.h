// Starting and ending a run: the host options, the chosen host, and the unwinding exit.
#pragma once

#include <string>
#include <vector>

#include "platform/seam/core.h"

namespace hosts {

// Parses the command line into options. Returns 0 to go on, or an exit status: 0 after
// --help / --version (with done set), 2 for a bad command line (message already printed).
int parse_options(const std::vector<std::string>& args, platform::Options& out, bool& done);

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
