// Warnings of the host program: one line each on stderr, "korvan-graph: warning: " first. A
// warning does not stop the run; it says where what was asked for, or what a user would expect,
// does not happen.
#pragma once

#include <cstdio>
#include <string>

namespace korvan::host {

inline void PrintWarning(const std::string& message) {
    std::fprintf(stderr, "korvan-graph: warning: %s\n", message.c_str());
}

} // namespace korvan::host
