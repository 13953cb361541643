// The host options: the command line read into platform::Options and the key script, from
// one table of options that also writes --help.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/keyscript.h"
#include "platform/seam/core.h"

namespace hosts {

// Parses the command line into options and the key script it names (empty without one).
// Returns 0 to go on, or an exit status: 0 after --help / --version (with done set), 2 for
// a bad command line (message already printed).
int parse_options(const std::vector<std::string>& args, platform::Options& out,
                  std::vector<platform::ScriptStep>& script, bool& done);

// The --help text.
const std::string& usage();

// Says msg as one line on standard error ("tutor: msg") and returns 2, the status of a bad
// command line and of an output that cannot be opened.
int bad(const std::string& msg);

// An option's value in a message: quoted, its control bytes escaped, cut when long.
std::string shown(const std::string& v);

}  // namespace hosts
