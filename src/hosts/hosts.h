// The hosts the entry chooses from: a real window with sound (SDL), a headless one with a
// virtual clock, and a web page (the WebAssembly build). Only src/hosts includes this.
#pragma once

#include <memory>

#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace hosts {

std::unique_ptr<platform::Host> make_headless_host(const platform::Options& opt);
std::unique_ptr<platform::Host> make_sdl_host(const platform::Options& opt);
#ifdef __EMSCRIPTEN__
std::unique_ptr<platform::Host> make_web_host(const platform::Options& opt);
// Tells the page that the run has ended with that exit status.
void web_finished(int code);
#endif

}  // namespace hosts
