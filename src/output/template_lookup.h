// Where the template files are looked up, in order: the directory the user
// names in DSCC_TEMPLATES, the directory part of the program path, the
// directory of the running executable, and ../share/dscc beside it.
#pragma once

#include <string>
#include <vector>

namespace dscc {

// The directories to try, each ending in its separator (an empty one is the
// current directory), without repeats. `template_env` is the value of
// DSCC_TEMPLATES (empty when unset); `executable` is the running
// executable's path as the system reports it (empty when unknown).
std::vector<std::string> template_places(const std::string& program_path, const std::string& template_env,
                                         const std::string& executable);

// The directory part of a path: up to and including its last slash,
// backslash or colon; empty when it has none.
std::string directory_part(const std::string& path);

}  // namespace dscc
