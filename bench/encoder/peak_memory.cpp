/*
 * Measures memory with two processes that share one marked line of standard output. The parent
 * runs its own executable through a shell pipe and keeps the last marked line, ignoring other
 * output. The child must call ResetPeak before the encode and PeakKb after it, both reading
 * /proc/self/status.
 */
#include "peak_memory.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace encoder_bench {
namespace {

// A "Name:   N kB" line of /proc/self/status; 0 when absent.
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(name);
    // The colon must follow at once, so a longer field name with the same beginning does not
    // match.
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return 0;
}

constexpr char kReportLead[] = "peak-memory ";

} // namespace

bool ResetPeak(long* residentKb) {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    *residentKb = StatusKb("VmRSS");
    // The resident set may grow between the two reads, hence 64 kB of slack: with 50000 resident,
    // a mark of 50064 passes and 50065 counts as not reset.
    return !clear.fail() && StatusKb("VmHWM") <= *residentKb + 64;
}

long PeakKb() {
    return StatusKb("VmHWM");
}

void PrintReport(const PeakMemory& result) {
    if (result.ok)
        std::printf("%s%ld %ld\n", kReportLead, result.baselineKb, result.peakKb);
    else
        std::printf("%serror %s\n", kReportLead, result.error.c_str());
    std::fflush(stdout);
}

PeakMemory MeasureInChild(const std::string& spec) {
    PeakMemory result;
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        result.error = "cannot find this program";
        return result;
    }
    const std::string command = std::string("'") + self + "' " + kMemoryChildFlag + spec;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        result.error = "cannot start " + command;
        return result;
    }
    char line[512];
    std::string report;
    while (std::fgets(line, sizeof(line), pipe))
        if (std::strncmp(line, kReportLead, sizeof(kReportLead) - 1) == 0)
            report = line + sizeof(kReportLead) - 1;
    const int status = pclose(pipe);
    std::istringstream in(report);
    // Tested before the exit status, because a failing child also exits with 1 and its message
    // says more.
    if (report.compare(0, 6, "error ") == 0) {
        result.error = report.substr(6);
    } else if (status != 0 || !(in >> result.baselineKb >> result.peakKb)) {
        result.error = "the child reported nothing (status " + std::to_string(status) + ")";
    } else {
        result.ok = true;
    }
    return result;
}

} // namespace encoder_bench
