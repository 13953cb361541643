#include "hosts/run.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  hosts::set_shutdown_hook(shell::program_shutdown);
  return hosts::run(argc, argv, shell::program_entry);
}
