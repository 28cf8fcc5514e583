/*
 * Prepare settles where the writer may write and records that in the members that Commit and
 * Discard later act on. m_temporary is the state they share: while it holds a name, a temporary
 * file is waiting to be renamed or removed, and empty means there is nothing to do. The caller
 * runs Prepare, writes and closes the file at WritePath, then calls Commit. The destructor's
 * Discard covers every exit without a Commit.
 */
#include "graph/pending_output.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan::host {
namespace {

std::string Cause(int error) {
    return std::strerror(error);
}

// The folder part of path ("" for the current folder) and its last part.
void SplitPath(const std::string& path, std::string* folder, std::string* base) {
    // The folder keeps its slash, so folder + base is the path again: "out/a.mp4" gives "out/" and
    // "a.mp4". A path that ends in a slash gives an empty base, which Prepare refuses.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder->clear();
        *base = path;
        return;
    }
    *folder = path.substr(0, slash + 1);
    *base = path.substr(slash + 1);
}

// Six letters and digits, different on every call of the process.
std::string UniqueSuffix() {
    static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long counter = 0;
    // Clock, process id and counter are mixed so that neither two runs nor two calls within one
    // clock tick start from the same value by design. A clash is still possible, and O_EXCL in
    // Prepare catches it.
    unsigned long long x = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<unsigned long long>(getpid()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        // The -1 leaves out the string's closing zero byte, so the index stays among the 62
        // symbols.
        suffix += kSymbols[x % (sizeof(kSymbols) - 1)];
    }
    return suffix;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd); // the rename's own durability; a failure here loses nothing already written
    close(fd);
}

} // namespace

bool CPendingOutput::Prepare(const std::string& name, std::string* error) {
    // An object used again first drops the temporary file of its previous output. With m_prepared
    // cleared, a Prepare that fails makes the next Commit fail too.
    Discard();
    m_prepared = false;
    m_name = name;
    m_target = name;
    m_writePath = name;
    struct stat st;
    // stat follows links, so a link to a regular file counts as that file, and a link to nothing
    // counts as a name not yet taken.
    const bool exists = stat(name.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        m_prepared = true; // written in place
        return true;
    }
    if (exists) {
        // A rename needs write permission on the folder only, so without this check a read-only
        // file would be replaced.
        if (access(name.c_str(), W_OK) != 0) {
            *error = "cannot create " + name + ": " + Cause(errno);
            return false;
        }
        struct stat link;
        // Renaming over a link would replace the link itself. The resolved path becomes the
        // target, which also puts the temporary file in the folder of the real file.
        if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char resolved[PATH_MAX];
            if (!realpath(name.c_str(), resolved)) {
                *error = "cannot create " + name + ": " + Cause(errno);
                return false;
            }
            m_target = resolved;
        }
    }
    std::string folder, base;
    SplitPath(m_target, &folder, &base);
    if (base.empty()) {
        *error = "cannot create " + name + ": " + Cause(EISDIR);
        return false;
    }
    // A new file gets what the umask leaves of 0666, as a plain create would; a replaced one
    // keeps its permissions.
    const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "out/a.mp4" this is "out/.a.mp4." and six symbols.
        const std::string temporary = folder + "." + base + "." + UniqueSuffix();
        // O_EXCL makes open fail when the name is taken, so no other file is ever overwritten; a
        // taken name only costs another attempt.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = "cannot create " + name + ": " + Cause(errno);
            return false;
        }
        // With a umask of 022, open turns 0664 into 0644; fchmod sets 0664 again.
        if (exists)
            fchmod(fd, mode); // past the umask
        // The file only reserves the name and carries the permissions; the writer opens it again
        // by its path.
        close(fd);
        m_temporary = temporary;
        m_writePath = temporary;
        m_cleanup.Arm(temporary);
        m_prepared = true;
        return true;
    }
    *error = "cannot create " + name + ": " + Cause(EEXIST);
    return false;
}

bool CPendingOutput::Commit(std::string* error) {
    if (!m_prepared) {
        *error = "cannot write " + m_name + ": it was never created";
        return false;
    }
    if (m_temporary.empty())
        return true;
    int failure = 0;
    // The writer had its own descriptor, so the file is opened again just to flush it. This comes
    // before the rename, as otherwise a crash could leave the name on a file whose data never
    // reached the disk.
    const int fd = open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is taken before close, which could change it.
    if (fd < 0 || fsync(fd) != 0)
        failure = errno;
    if (fd >= 0)
        close(fd);
    if (failure == 0 && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        *error = "cannot write " + m_name + ": " + Cause(failure);
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps the destructor's Discard from
    // unlinking anything.
    m_temporary.clear();
    m_cleanup.Disarm();
    std::string folder, base;
    SplitPath(m_target, &folder, &base);
    SyncFolder(folder);
    return true;
}

void CPendingOutput::Discard() {
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_cleanup.Disarm();
}

} // namespace korvan::host
