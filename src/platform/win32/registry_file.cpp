#include "platform/win32/registry_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/win32/registry_text.h"
#include "platform/win32/unique_fd.h"
#include "platform/win32/win_errors.h"

namespace korvan_registry {

namespace {

// A hive is a few kilobytes; anything above this is not one.
constexpr long long kMaxFileSize = 1ll << 30;

std::string Directory(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the directories of the default location (only; a path the user named must exist).
bool MakeDirectories(const std::string& directory) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        const size_t next = directory.find('/', at + 1);
        partial = directory.substr(0, next);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        at = next;
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether a save may replace the existing hive file. The rename needs only the folder's
// permission, so the file's own is asked here. A mode without any write bit makes the hive
// read-only for everyone, root included (root passes every kernel check); otherwise the kernel's
// check for this process decides.
bool MayReplace(const std::string& path, const struct stat& info) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ||
           (errno != EACCES && errno != EPERM && errno != EROFS);
}

// A save writes the new hive into "<hive name>.saving-" and six characters of mkostemp's
// (letters and digits), then renames it over the hive. A process killed in between leaves that
// file behind.
constexpr char kSavingInfix[] = ".saving-";
constexpr size_t kUniqueLength = 6;

std::string SavingTemplate(const std::string& path) {
    return path + kSavingInfix + std::string(kUniqueLength, 'X');
}

bool IsSavingName(const std::string& name, const std::string& hiveName) {
    const std::string prefix = hiveName + kSavingInfix;
    if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files of killed saves of the hive at path: regular files beside it of
// the saving name, nothing else. Only a process holding the lock may call this: no other save
// is under way then, so every such file is a leftover.
void RemoveLeftoverSaves(const std::string& directory, const std::string& path) {
    const std::string hiveName = path.substr(path.rfind('/') + 1);
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        struct stat info {};
        if (IsSavingName(entry->d_name, hiveName) &&
            fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirFd, entry->d_name, 0); // what cannot be removed stays, harmlessly
    }
    closedir(dir);
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

std::string HivePath() {
    if (const char* explicitPath = std::getenv("KORVAN_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/korvan/registry";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/korvan/registry";
    return std::string();
}

HiveFile::Identity HiveFile::Identity::Of(const struct stat& info) {
    Identity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<unsigned long long>(info.st_size);
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return identity;
}

bool HiveFile::Identity::operator==(const Identity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

namespace {

// Per thread, as the failure belongs to the call that met it.
thread_local LONG t_failure = ERROR_SUCCESS;
thread_local std::string t_failureMessage;

} // namespace

LONG TakeLastFailure(std::string* message) {
    const LONG failure = t_failure;
    if (message)
        *message = std::move(t_failureMessage);
    t_failure = ERROR_SUCCESS;
    t_failureMessage.clear();
    return failure;
}

LONG HiveFile::Fail(LONG error, const std::string& message) {
    // Nothing is printed here: the caller decides how its user hears of it.
    m_message = message;
    t_failure = error;
    t_failureMessage = message;
    return error;
}

LONG HiveFile::Load(const std::string& path, bool fresh) {
    if (path.empty())
        return Fail(ERROR_BADDB, "no registry path: set KORVAN_REGISTRY or HOME");
    // The file is opened first and everything else asks the opened file: a save renames a new
    // file over the path at any moment, and a size taken from the path may be of another file.
    // O_NONBLOCK: a FIFO put in the hive's place must not hang the open.
    KorvanUniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 && errno != ENOENT) {
        m_loaded = false;
        return Fail(ERROR_CANTREAD, path + ": the hive cannot be read: " + std::strerror(errno));
    }
    Identity identity;
    struct stat info {};
    if (fd.get() >= 0) {
        if (fstat(fd.get(), &info) != 0) {
            m_loaded = false;
            return Fail(ERROR_CANTREAD,
                        path + ": the hive cannot be read: " + std::strerror(errno));
        }
        identity = Identity::Of(info);
    }
    if (!fresh && m_loaded && path == m_path && identity == m_identity) {
        if (m_error != ERROR_SUCCESS)
            return Fail(m_error, m_message);
        return ERROR_SUCCESS;
    }

    m_loaded = false;
    m_hive = Hive{};
    m_path = path;
    m_identity = identity;
    m_error = ERROR_SUCCESS;
    // An empty special file (/dev/null) is an empty hive.
    const bool special = identity.exists && !S_ISREG(info.st_mode);
    if ((special && info.st_size > 0) || info.st_size > kMaxFileSize) {
        m_error = ERROR_REGISTRY_CORRUPT;
        m_loaded = true;
        return Fail(m_error, path + ": not a registry hive (not a regular file of sane size); "
                                    "the file is left untouched");
    }
    std::string text;
    if (identity.exists && !special) {
        // Read to the end, whatever the size said: it is only a hint for the buffer.
        text.reserve(static_cast<size_t>(info.st_size) + 1);
        char buffer[16384];
        for (;;) {
            const ssize_t n = read(fd.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail(ERROR_CANTREAD,
                            path + ": the hive cannot be read: " + std::strerror(errno));
            if (n == 0)
                break;
            if (static_cast<long long>(text.size()) + n > kMaxFileSize) {
                m_error = ERROR_REGISTRY_CORRUPT;
                m_loaded = true;
                return Fail(m_error, path + ": not a registry hive (not a regular file of sane "
                                            "size); the file is left untouched");
            }
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    if (!text.empty()) {
        std::string error;
        if (!Parse(text, &m_hive, &error)) {
            m_error = ERROR_REGISTRY_CORRUPT;
            m_loaded = true;
            return Fail(m_error, path + ": " + error + "; the file is left untouched");
        }
    }
    m_loaded = true;
    return ERROR_SUCCESS;
}

LONG HiveFile::Read(const Hive** hive) {
    const LONG result = Load(HivePath());
    *hive = result == ERROR_SUCCESS ? &m_hive : nullptr;
    return result;
}

LONG HiveFile::Lock(const std::string& path, KorvanUniqueFd* lock) {
    if (!std::getenv("KORVAN_REGISTRY") || !*std::getenv("KORVAN_REGISTRY"))
        MakeDirectories(Directory(path));
    const std::string lockPath = path + ".lock";
    lock->reset(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    int lockError = lock->get() < 0 ? errno : 0;
    while (lockError == 0 && flock(lock->get(), LOCK_EX) != 0)
        lockError = errno == EINTR ? 0 : errno;
    if (lockError != 0) {
        lock->reset();
        return Fail(ERROR_CANTWRITE, path + ": the hive cannot be locked for a save: " + lockPath +
                                         ": " + std::strerror(lockError));
    }
    return ERROR_SUCCESS;
}

LONG HiveFile::HoldLock() {
    if (m_holds > 0) {
        ++m_holds;
        return ERROR_SUCCESS;
    }
    const std::string path = HivePath();
    if (path.empty())
        return Fail(ERROR_BADDB, "no registry path: set KORVAN_REGISTRY or HOME");
    const LONG result = Lock(path, &m_heldLock);
    if (result != ERROR_SUCCESS)
        return result;
    m_heldPath = path;
    m_holds = 1;
    m_loaded = false;
    return ERROR_SUCCESS;
}

void HiveFile::ReleaseLock() {
    if (m_holds > 0 && --m_holds == 0) {
        m_heldLock.reset();
        m_heldPath.clear();
    }
}

LONG HiveFile::Write(const std::function<LONG(Hive& hive, bool* changed)>& change) {
    const std::string path = HivePath();
    if (path.empty())
        return Fail(ERROR_BADDB, "no registry path: set KORVAN_REGISTRY or HOME");
    const std::string directory = Directory(path);
    KorvanUniqueFd lock;
    if (m_holds == 0 || path != m_heldPath) {
        const LONG locked = Lock(path, &lock);
        if (locked != ERROR_SUCCESS)
            return locked;
    }
    // Under the lock the file is read again: another process may have saved since our last read.
    // The identity does not prove otherwise: a save can reuse the inode number of the file it
    // replaced, with the same size, within one tick of the file-system clock.
    LONG result = Load(path, true);
    if (result != ERROR_SUCCESS)
        return result;

    bool changed = false;
    result = change(m_hive, &changed);
    if (result != ERROR_SUCCESS || !changed) {
        if (changed)
            m_loaded = false; // a half-applied change is dropped; the file is re-read next time
        return result;
    }
    m_loaded = false; // from here on the cache follows the file, whatever happens

    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !MayReplace(path, existing))
        return Fail(ERROR_ACCESS_DENIED, path + ": the hive file is read-only (mode " +
                                             ModeText(existing.st_mode) + "); nothing was saved");
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0600;

    RemoveLeftoverSaves(directory, path);
    const std::string text = Serialize(m_hive);
    std::string temporary = SavingTemplate(path);
    KorvanUniqueFd out(mkostemp(&temporary[0], O_CLOEXEC));
    if (out.get() < 0) {
        const std::string reason = std::strerror(errno);
        return Fail(ERROR_CANTWRITE, path + ": the hive could not be saved: no new file can be " +
                                         "made in " + directory + ": " + reason);
    }
    if (fchmod(out.get(), mode) != 0 || !WriteAll(out.get(), text) || fsync(out.get()) != 0 ||
        rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        return Fail(ERROR_CANTWRITE, path + ": the hive could not be saved: " + reason);
    }
    // The rename is durable only once the directory entry is.
    KorvanUniqueFd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        fsync(dir.get());
    // The cache now holds what the file holds; only its identity is new. The lock is still
    // held, so nobody can have replaced the file since the rename.
    struct stat saved {};
    if (stat(path.c_str(), &saved) == 0) {
        m_identity = Identity::Of(saved);
        m_path = path;
        m_error = ERROR_SUCCESS;
        m_loaded = true;
    }
    return ERROR_SUCCESS;
}

} // namespace korvan_registry
