/*
 * Registers the shutdown hook, then runs the program entry through the platform.
 */
#include "platform/run.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  plat::set_shutdown_hook(PROGRAM_SHUTDOWN);
  return plat::run(argc, argv, PROGRAM_ENTRY);
}
