/*
 * Turns narrow file names into paths, searches them for separators and removes failed output. On
 * Windows names are read in the ANSI code page, where a character may take two bytes; elsewhere
 * they are plain bytes.
 */
#include "system/file_names.h"

#ifdef _WIN32
#include <windows.h>

#include <climits>
#endif

namespace dscc {

#ifdef _WIN32

std::filesystem::path system_path(const std::string& name) {
    if (name.empty() || name.size() > INT_MAX) return std::filesystem::path(name);
    // The first call only measures the wide text, the second fills it; a result of 0 means the
    // conversion failed.
    int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0) return std::filesystem::path(name);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
    return std::filesystem::path(wide);
}

size_t find_last_char(const std::string& name, std::string_view chars) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (chars.find(name[i]) != std::string_view::npos) last = i;
        // Skips the second byte of a pair: in 0x83 0x5C the 0x5C is no backslash.
        if (IsDBCSLeadByte(static_cast<BYTE>(name[i]))) ++i;
    }
    return last;
}

std::string name_as_utf8(const std::string& name) {
    try {
        std::u8string text = system_path(name).u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return name;
    }
}

#else

std::filesystem::path system_path(const std::string& name) { return std::filesystem::path(name); }

size_t find_last_char(const std::string& name, std::string_view chars) { return name.find_last_of(chars); }

std::string name_as_utf8(const std::string& name) { return name; }

#endif

void remove_written_file(const std::string& name) {
    std::error_code ec;
    std::filesystem::path written = system_path(name);
    // Removing a link would delete the link itself, so it is resolved first. If that fails, ec is
    // set and nothing is removed.
    if (std::filesystem::is_symlink(written, ec)) written = std::filesystem::canonical(written, ec);
    if (!ec && std::filesystem::is_regular_file(written, ec)) std::filesystem::remove(written, ec);
}

}  // namespace dscc
