// The operating system's files and local time, in one place for what differs between
// systems. Every file name the program takes or makes is UTF-8, on every system: on
// Windows it becomes the system's wide-character name here (the narrow file functions and
// std::filesystem::path's std::string constructor would read it in the ANSI code page).
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace platform::os {

// A file name in UTF-8 as a path, and a path back as UTF-8.
std::filesystem::path path(const std::string& utf8);
std::string utf8(const std::filesystem::path& p);

// std::fopen of a UTF-8 name. Open in binary mode ("rb", "wb"): on Windows a text mode
// would write CR LF where the program writes LF.
std::FILE* open_file(const std::string& utf8_name, const char* mode);

// Makes the file and opens it for writing, only when no file of that name exists yet
// (nullptr with errno EEXIST when one does): two programs never both make the same file.
std::FILE* create_file(const std::string& utf8_name);

// The whole of a file, or its first `most` bytes; false when it cannot be read.
bool read_file(const std::string& utf8_name, std::string& out,
               std::size_t most = static_cast<std::size_t>(-1));

bool is_directory(const std::string& utf8_name);
bool is_regular_file(const std::string& utf8_name);

// The local time of t broken down (localtime_r, localtime_s on Windows).
std::tm local_time(std::time_t t);

// The folder that holds the running program, empty when unknown.
std::string executable_dir();

// The folder of the user's own data of programs: $XDG_DATA_HOME or ~/.local/share, on
// Windows the local application data folder (%LOCALAPPDATA%). Empty when there is none to
// use (HOME unset, empty or not a folder).
std::string user_data_dir();

}  // namespace platform::os
