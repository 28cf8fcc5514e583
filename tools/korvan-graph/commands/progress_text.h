// The text of a run's progress line, as the status line shows it on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace korvan::host {

// "LABELdone/total pictures (P%), R fpsMORE, H:MM:SS left" when the total is known and not yet
// passed (an estimate may be), else "LABELdone pictures, R fpsMORE". The rate and the time left
// come from the seconds since the run began; the time left appears once a picture is done.
std::string ProgressText(const std::string& label, int64_t done, int64_t total, double seconds,
                         const std::string& more = std::string());

} // namespace korvan::host
