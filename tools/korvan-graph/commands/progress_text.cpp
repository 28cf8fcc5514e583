/*
 * Turns two counts and the elapsed seconds into one line of text: the average rate since the start
 * gives both the fps figure and, divided into the pictures still to do, the time left.
 */
#include "commands/progress_text.h"

#include <cmath>
#include <cstdio>

namespace korvan::host {
namespace {

// Rounds to whole seconds before splitting them, so 59.6 gives 0:01:00 and not 0:00:60.
std::string Clock(double seconds) {
    const long long s = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

} // namespace

std::string ProgressText(const std::string& label, int64_t done, int64_t total, double seconds,
                         const std::string& more) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    char text[160];
    if (total > 0 && done <= total) {
        // The share is rounded down before printing: 999 of 1000 shows 99%, where %.0f alone would
        // show 100%.
        std::snprintf(text, sizeof(text), "%lld/%lld pictures (%.0f%%), %.1f fps",
                      static_cast<long long>(done), static_cast<long long>(total),
                      std::floor(100.0 * static_cast<double>(done) / static_cast<double>(total)),
                      rate);
        std::string line = label + text + more;
        if (done > 0 && rate > 0)
            line += ", " + Clock(static_cast<double>(total - done) / rate) + " left";
        return line;
    }
    std::snprintf(text, sizeof(text), "%lld pictures, %.1f fps", static_cast<long long>(done),
                  rate);
    return label + text + more;
}

} // namespace korvan::host
