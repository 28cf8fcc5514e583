// The hive file: where it is, reading it (cached by file identity), and changing it under the
// advisory lock with an atomic replace.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/registry_hive.h"
#include "platform/win32/unique_fd.h"

struct stat;

namespace korvan_registry {

// $KORVAN_REGISTRY, else $XDG_CONFIG_HOME/korvan/registry, else $HOME/.config/korvan/registry.
std::string HivePath();

// The calling thread's last failure of a hive read or save (ERROR_SUCCESS when none since the
// last call) with its diagnostic in *message (when given); the call forgets it.
LONG TakeLastFailure(std::string* message);

// Not thread-safe: the registry calls hold one process-wide lock around every use.
class HiveFile {
public:
    // *hive := the hive as last saved (a missing or empty file is an empty hive). Errors:
    // ERROR_REGISTRY_CORRUPT (the file does not parse), ERROR_CANTREAD, ERROR_BADDB (no path).
    LONG Read(const Hive** hive);
    // Takes the lock, reads the file afresh, runs change on it and, when change answers
    // ERROR_SUCCESS and *changed is true, saves the result atomically. A corrupt file is left
    // as it is and gives ERROR_REGISTRY_CORRUPT; a hive file that this process may not write
    // (no write bit in its mode, or refused by the kernel) is left as it is and gives
    // ERROR_ACCESS_DENIED; a failed save gives ERROR_CANTWRITE. A save first removes the
    // temporary files that killed saves left beside the hive ("<hive name>.saving-" and six
    // letters or digits; regular files only).
    LONG Write(const std::function<LONG(Hive& hive, bool* changed)>& change);
    // Takes the lock that saves take and keeps it until as many ReleaseLock calls as HoldLock
    // calls that succeeded: saves of the hive at this path made meanwhile do not take it again,
    // and the first read after it reads the file afresh (the cache may predate a save of
    // another process's). Errors as Write's when the lock cannot be taken (nothing is held then).
    LONG HoldLock();
    void ReleaseLock();
    // The diagnostic of the last failure.
    const std::string& Message() const { return m_message; }

private:
    struct Identity {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const Identity& other) const;
        static Identity Of(const struct stat& info);
    };
    // Reads the file unless the cache holds the file of the same identity; fresh reads it
    // whatever the cache holds.
    LONG Load(const std::string& path, bool fresh = false);
    LONG Fail(LONG error, const std::string& message);
    // Opens the lock file beside the hive at path and waits for its lock into *lock; the
    // folders of the default location are made first.
    LONG Lock(const std::string& path, KorvanUniqueFd* lock);

    std::string m_path; // the file m_hive was read from
    Identity m_identity;
    bool m_loaded = false;
    LONG m_error = 0; // of the file with m_identity (corrupt files are not re-parsed)
    Hive m_hive;
    std::string m_message;
    KorvanUniqueFd m_heldLock; // of HoldLock, for the hive at m_heldPath
    std::string m_heldPath;
    int m_holds = 0;
};

} // namespace korvan_registry
