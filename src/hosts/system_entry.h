// What the entry does around a run where the system asks for it. On Windows (a program of
// the GUI subsystem, which gets no console of its own): the command line as UTF-8 words,
// read from the wide command line; standard output and error to the console of the
// program that started it when they lead nowhere, in binary mode (no CR before LF); and,
// started without any console, the run's error line also shown in a message box at the
// end. Elsewhere it passes the command line through.
#pragma once

#include <string>
#include <vector>

namespace hosts {

class SystemEntry {
 public:
  SystemEntry(int argc, char** argv);
  ~SystemEntry();
  SystemEntry(const SystemEntry&) = delete;
  SystemEntry& operator=(const SystemEntry&) = delete;

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }
  // Called with the run's exit status; returns it.
  int finish(int code);

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;  // words_ as argv, ending with a null pointer
};

}  // namespace hosts
