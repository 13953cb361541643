// DOS services: time of day, date, the command line, files in the data folder, and the
// run time's random generator and halt.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seam/text.h"

void GETTIME(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths);
void GETDATE(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& weekday);

int PARAMCOUNT();     // the number of words on the program's command line
Str PARAMSTR(int i);  // word i of the program's command line, from 1; empty beyond the count

// The run time's generator: RANDOMIZE seeds it from the time of day (or from --seed),
// RANDOM(n) yields 0 .. n-1 (0 for n = 0).
void RANDOMIZE();
std::uint16_t RANDOM(std::uint16_t n);
extern std::int32_t RANDSEED;  // the run time's random seed: the generator's whole state

// Writes a line on the standard output; it shows in the trace too (stdout).
void WRITELN(const Str& line);

// Ends the program with an exit code; the run unwinds to the entry, which closes it down.
[[noreturn]] void HALT(int code);

namespace platform::dos {

// File handles over the data folder. open() traces every attempt and returns 0 on failure.
std::uint16_t open(const Str& name);
// Reads up to n bytes; returns how many were read (0 at the end or on a bad handle).
std::uint32_t read(std::uint16_t handle, void* buffer, std::uint32_t n);
std::int64_t size(std::uint16_t handle);  // -1 for a bad handle
bool seek(std::uint16_t handle, std::int64_t pos);
std::int64_t tell(std::uint16_t handle);
void close(std::uint16_t handle);
// The name a handle was opened with (empty for a bad handle).
std::string name(std::uint16_t handle);
// Closes every open handle (at the end of the run).
void close_all();

}  // namespace platform::dos
