// CPendingOutput: an output file that appears under its name only once it is whole.
//
// A regular file, or a name not yet taken, is written as a temporary file beside it (same folder,
// so that the rename stays on one file system), which Commit puts on the disk and renames over
// the name. Until then a file of that name stays exactly as it was. Without a Commit the
// temporary file is removed when the object goes (a failed run), and by the second interrupt
// signal when the process is aborted (CAbortCleanup). A name that is a symbolic link to a regular
// file is followed, as a plain open would: the link stays and its target is replaced.
//
// An output that exists and is no regular file (/dev/null, a device, a pipe) is written in place:
// there is nothing to rename, and nothing is removed on failure.
#pragma once

#include <string>

#include "graph/interrupt_signals.h"

namespace korvan::host {

class CPendingOutput {
public:
    CPendingOutput() = default;
    ~CPendingOutput() { Discard(); }
    CPendingOutput(const CPendingOutput&) = delete;
    CPendingOutput& operator=(const CPendingOutput&) = delete;

    // Makes ready to write name: creates its empty temporary file ".NAME.XXXXXX" beside it, with
    // the permissions a plain create would give the name (0666 less the umask), or those of the
    // existing file it replaces. false with *error ("cannot create NAME: cause") when the
    // temporary file cannot be made, or name exists and cannot be written.
    bool Prepare(const std::string& name, std::string* error);

    // The output's own name, for messages.
    const std::string& Name() const { return m_name; }
    // Where the writer writes: the temporary file, or the name itself when written in place.
    const std::string& WritePath() const { return m_writePath; }
    bool InPlace() const { return m_prepared && m_temporary.empty(); }

    // Once the writer has closed the file: flushes it to the disk and renames it over the name.
    // false with *error ("cannot write NAME: cause"), the temporary file then removed.
    bool Commit(std::string* error);
    // Removes the temporary file, if there is one; the name stays as it was.
    void Discard();

private:
    bool m_prepared = false;
    std::string m_name;
    std::string m_target;    // what the rename replaces: the name, or the file a link names
    std::string m_temporary; // empty when written in place, or after Commit or Discard
    std::string m_writePath;
    CAbortCleanup m_cleanup;
};

} // namespace korvan::host
