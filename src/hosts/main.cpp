/*
 * Registers the program's shutdown hook, then runs its entry and returns the exit status.
 */
#include "hosts/run.h"
#include "hosts/system_entry.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  hosts::set_shutdown_hook(shell::program_shutdown);
  hosts::SystemEntry entry(argc, argv);
  return entry.finish(hosts::run(entry.argc(), entry.argv(), shell::program_entry));
}
