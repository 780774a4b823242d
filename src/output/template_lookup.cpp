#include "output/template_lookup.h"

#include <algorithm>
#include <filesystem>

#include "system/file_names.h"

namespace dscc {

namespace {

// With the system's own separator added ('/' on Linux, '\\' on Windows).
std::string as_directory(std::string dir) {
    if (!dir.empty() && find_last_char(dir, "/\\:") != dir.size() - 1)
        dir += static_cast<char>(std::filesystem::path::preferred_separator);
    return dir;
}

}  // namespace

std::string directory_part(const std::string& path) {
    size_t end = find_last_char(path, "/\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::vector<std::string> template_places(const std::string& program_path, const std::string& template_env,
                                         const std::string& executable) {
    std::vector<std::string> places;
    auto add = [&places](const std::string& dir) {
        if (std::find(places.begin(), places.end(), dir) == places.end()) places.push_back(dir);
    };
    if (!template_env.empty()) add(as_directory(template_env));

    std::string exe_dir = directory_part(executable);
    // A program started through the search path is handed over without a
    // directory; its templates then lie beside the running executable, not
    // in the current directory.
    std::string program_dir = directory_part(program_path);
    add(program_dir.empty() ? exe_dir : program_dir);
    if (!exe_dir.empty()) {
        add(exe_dir);
        // An installed tree: <prefix>/bin/dscc and <prefix>/share/dscc/.
        std::filesystem::path share = std::filesystem::path(exe_dir) / ".." / "share" / "dscc";
        add(as_directory(share.lexically_normal().string()));
    }
    return places;
}

}  // namespace dscc
