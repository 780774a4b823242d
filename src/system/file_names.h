// File names as this system spells them. The programs take names as narrow
// strings, which the C library's fopen reads in the system's own code page:
// the ANSI code page on Windows, bytes on Linux. std::filesystem and the
// name-splitting code must read them the same way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dscc {

// The name as a path for std::filesystem, naming the file fopen opens.
std::filesystem::path system_path(const std::string& name);

// The last position in name of one of chars, or npos. On Windows a byte
// that is the second half of a double-byte character (where it may be a
// backslash) is not taken.
size_t find_last_char(const std::string& name, std::string_view chars);

// Removes what a write that failed left under name: through a link the
// file it leads to (the link is the user's and stays), and only a regular
// file, since a name may be a device such as /dev/null or a pipe.
void remove_written_file(const std::string& name);

// The name in UTF-8 on Windows, for a document that must be UTF-8; on
// Linux, whose names are bytes, the name as it is.
std::string name_as_utf8(const std::string& name);

}  // namespace dscc
