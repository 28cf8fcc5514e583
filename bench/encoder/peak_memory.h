// Peak memory of one encode, measured in a child process of its own so that no run before it
// (pictures, freed blocks the allocator keeps, other sizes) counts: the child is this program
// started afresh with a flag; it sets up what the encode needs, resets the kernel's resident-set
// high-water mark (/proc/self/clear_refs 5), notes the resident set, runs the encode once and
// reports the new high-water mark (VmHWM). The difference is what the encode added at its peak.
#pragma once

#include <string>

namespace encoder_bench {

struct PeakMemory {
    bool ok = false;
    std::string error;
    long baselineKb = 0; // resident set before the encode, pictures and module loaded
    long peakKb = 0;     // high-water mark of the encode
    long AddedKb() const { return peakKb - baselineKb; }
};

// The flag that makes this program a measuring child; its value is what RunChild gets.
inline constexpr char kMemoryChildFlag[] = "--memory-child=";

// In the parent: runs this program (/proc/self/exe) with kMemoryChildFlag + spec and reads its
// report.
PeakMemory MeasureInChild(const std::string& spec);

// In the child: the resident set now, after resetting the high-water mark. false when the kernel
// does not allow the reset.
bool ResetPeak(long* residentKb);
// In the child: the high-water mark since the reset.
long PeakKb();
// In the child: the report line MeasureInChild reads.
void PrintReport(const PeakMemory& result);

} // namespace encoder_bench
