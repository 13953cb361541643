#include "hosts/run.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  plat::set_shutdown_hook(shell::program_shutdown);
  return plat::run(argc, argv, shell::program_entry);
}
