/*
 * Answers the registry calls from a hive file shared between processes. The W and A entry points
 * turn their arguments into UTF-16 and pass them to common helpers, and the A forms turn names and
 * string data back on the way out. A handle stands for a root, a path and the rights granted, not
 * for a key in memory, so the key is found again on every use. Readers go through Inspect or
 * Lookup, while changes go through Modify, which runs a callback on the hive that the file's Write
 * hands it. One process-wide mutex guards the handle table and the file object; the helpers that
 * take a Registry expect it to be held already.
 */
#include "platform/win32/registry.h"

#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <type_traits>

#include "platform/win32/code_pages.h"
#include "platform/win32/registry_file.h"
#include "platform/win32/win_errors.h"

using korvan_registry::Hive;
using korvan_registry::Key;
using korvan_registry::KeyPath;
using korvan_registry::Root;
using korvan_registry::Value;

namespace {

// Both name limits count UTF-16 units without a terminator: a key name of 255 units passes, one of
// 256 is refused.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// 64 MiB, in bytes as the hive stores them.
constexpr DWORD kMaxValueSize = 64u << 20;
constexpr REGSAM kAllRights = KEY_ALL_ACCESS;

// An open key: where it is and what it may do. The hive may change under it (another handle
// or process may delete the key), so every call looks the key up again.
struct OpenKey {
    // Together with path this is the key's whole identity. A key deleted and created again at the
    // same place is therefore reachable through the old handle.
    Root root;
    // Names from the root downwards; empty for the root itself.
    KeyPath path;
    // The rights after Granted has filtered them, fixed for the handle's life.
    REGSAM access;
};

// The mutex is not recursive: code that already holds it must not call State's users that lock for
// themselves, such as Inspect or the public functions, or it would deadlock.
struct Registry {
    std::mutex lock;
    korvan_registry::HiveFile file;
    // Owns the OpenKey objects: NewHandle adds them and RegCloseKey deletes them.
    std::set<const OpenKey*> handles;
};

Registry& State() {
    static Registry* registry = new Registry; // used until the very end of the process
    return *registry;
}

// The key a handle names, from the roots or from the open handles (never dereferencing an
// unknown pointer). ERROR_INVALID_HANDLE when it is neither.
LONG Resolve(Registry& registry, HKEY key, OpenKey* out) {
    // The four predefined handles carry their Root in the low bits: 0x80000002 becomes the Root
    // with value 2, so the order of that enumeration must match the handle values. They have an
    // empty path and full rights and never enter the handle table.
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value >= 0x80000000u && value <= 0x80000003u) {
        *out = OpenKey{static_cast<Root>(value - 0x80000000u), {}, kAllRights};
        return ERROR_SUCCESS;
    }
    // The set compares addresses only, so a closed or made-up handle is refused without being
    // read. The caller gets a copy of the entry.
    auto it = registry.handles.find(reinterpret_cast<const OpenKey*>(key));
    if (it == registry.handles.end())
        return ERROR_INVALID_HANDLE;
    *out = **it;
    return ERROR_SUCCESS;
}

// MAXIMUM_ALLOWED gives every right; otherwise bits outside KEY_ALL_ACCESS are dropped silently. A
// request for 0 still yields a handle, but one that fails each check asking for a right.
REGSAM Granted(REGSAM access) {
    if (access & MAXIMUM_ALLOWED)
        return kAllRights;
    return access & kAllRights;
}

// Splits "a\b\c" into its names; a trailing separator is allowed, a leading one or an empty
// name in the middle is ERROR_BAD_PATHNAME.
LONG SplitPath(const char16_t* subKey, KeyPath* path) {
    // A NULL or empty subKey leaves the path empty, which the callers take as the handle's own
    // key.
    path->clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (*subKey == u'\\')
        return ERROR_BAD_PATHNAME;
    std::u16string name;
    // The terminator is handled like a separator so that the last name is stored by the same
    // branch. "a\b\" stores a, then b, and meets the terminator with an empty name, which ends the
    // loop; two separators in a row meet a separator with an empty name and fail.
    for (const char16_t* c = subKey;; ++c) {
        if (*c == u'\\' || *c == 0) {
            if (name.empty()) {
                if (*c == 0)
                    break; // the trailing separator
                return ERROR_BAD_PATHNAME;
            }
            if (name.size() > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
            path->push_back(std::move(name));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // name is collected.
            name.clear();
            if (*c == 0)
                break;
        } else {
            name.push_back(*c);
        }
    }
    return ERROR_SUCCESS;
}

KeyPath Join(const KeyPath& base, const KeyPath& more) {
    KeyPath path = base;
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// The handle is the address of the new OpenKey. Its rights come from the request alone, not from
// those of the handle it was opened through. The registry lock must be held, since the table
// changes.
HKEY NewHandle(Registry& registry, Root root, KeyPath path, REGSAM access) {
    auto* handle = new (std::nothrow) OpenKey{root, std::move(path), Granted(access)};
    if (!handle)
        return nullptr;
    registry.handles.insert(handle);
    return reinterpret_cast<HKEY>(const_cast<OpenKey*>(handle));
}

// Narrow (ANSI code page) text to UTF-16; nullopt for a NULL text.
std::optional<std::u16string> Widen(const char* text, size_t length) {
    // NULL stays distinct from an empty text because CreateKey and DeleteKey treat the two
    // differently.
    if (!text)
        return std::nullopt;
    return KorvanToWide(CP_ACP, text, length);
}
std::optional<std::u16string> Widen(const char* text) {
    return Widen(text, text ? std::strlen(text) : 0);
}

// The types whose data is converted between ANSI and UTF-16; data of other types passes through
// byte for byte.
bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// UTF-16 string data as ANSI bytes (an odd last byte cannot be a character and is dropped).
std::vector<BYTE> NarrowData(const std::vector<BYTE>& data) {
    // The division drops an odd byte: 5 bytes give 2 units.
    std::u16string text(data.size() / 2, u'\0');
    // Units are stored low byte first, so the bytes 0x41 0x00 give u'A'.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string narrow = KorvanToNarrow(CP_ACP, text);
    return std::vector<BYTE>(narrow.begin(), narrow.end());
}

// The inverse of NarrowData's decoding: low byte first whatever the host's byte order, so u'A'
// becomes 0x41 0x00.
std::vector<BYTE> WideBytes(const std::u16string& text) {
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// RegQueryValueEx's buffer rules over the bytes of a value.
LONG CopyData(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size) {
    // Callers refuse a data buffer without a size before they get here, so nothing is left
    // unwritten unnoticed.
    if (!size)
        return ERROR_SUCCESS; // only the existence (and type) was asked
    // The size is reported in a DWORD; a longer value would be cut to a wrong length by the cast
    // below.
    if (bytes.size() > 0xFFFFFFFFu)
        return ERROR_INVALID_DATA;
    const auto needed = static_cast<DWORD>(bytes.size());
    // Without a buffer the call only reports the size and succeeds. With a buffer of 4 for 10
    // bytes, *size becomes 10, the buffer stays untouched and the answer is ERROR_MORE_DATA, so
    // the caller can retry with 10.
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (needed > 0)
            std::memcpy(data, bytes.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// The key of a handle in the current hive: ERROR_KEY_DELETED when it has gone.
LONG Locate(Registry& registry, HKEY handle, REGSAM needed, OpenKey* open, const Key** key) {
    LONG result = Resolve(registry, handle, open);
    if (result != ERROR_SUCCESS)
        return result;
    // Every needed bit must be present; a needed value of 0 asks for nothing and leaves the check
    // to the caller.
    if ((open->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    const Hive* hive = nullptr;
    // The key found below points into this hive, so it may be used only while the registry lock is
    // held.
    result = registry.file.Read(&hive);
    if (result != ERROR_SUCCESS)
        return result;
    *key = hive->Find(open->root, open->path);
    return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// A change of the key a handle names, made under the file lock.
template <typename Change>
LONG Modify(Registry& registry, HKEY handle, REGSAM needed, Change change) {
    // The caller holds the registry lock. Handle and rights are checked first, so a refused call
    // never reaches the file's Write.
    OpenKey open;
    LONG result = Resolve(registry, handle, &open);
    if (result != ERROR_SUCCESS)
        return result;
    if ((open.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    // The key is looked up in the hive that Write supplies, not in one read earlier, because
    // another process may have changed the file in between. The change reports through *changed
    // whether it altered anything.
    return registry.file.Write([&](Hive& hive, bool* changed) -> LONG {
        Key* key = hive.Find(open.root, open.path);
        if (!key)
            return ERROR_KEY_DELETED;
        return change(open, hive, *key, changed);
    });
}

// A reading of the key a handle names, made under the registry lock with the rights needed.
template <typename Read> LONG Inspect(HKEY handle, REGSAM needed, Read read) {
    // The callback runs with the lock held and its key must not be kept afterwards, so callers
    // copy out what they need. It must not call a function that takes the lock again.
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    OpenKey open;
    const Key* key = nullptr;
    const LONG status = Locate(registry, handle, needed, &open, &key);
    return status != ERROR_SUCCESS ? status : read(*key);
}

// Under the registry lock: the key a handle names, subKey's path below it, and the key at that
// path (NULL when it does not exist).
LONG Lookup(Registry& registry, HKEY key, const char16_t* subKey, OpenKey* open, KeyPath* relative,
            const Key** found) {
    // The path is checked before the handle, so a malformed path is reported even when the handle
    // is invalid too.
    LONG status = SplitPath(subKey, relative);
    if (status != ERROR_SUCCESS)
        return status;
    // No right is demanded here. CreateKey tests for KEY_CREATE_SUB_KEY itself, and only when
    // something has to be created. With an empty relative path, the handle's own key is the
    // result.
    status = Locate(registry, key, 0, open, found);
    if (status != ERROR_SUCCESS)
        return status;
    // The walk stops at the first missing name. That is still ERROR_SUCCESS with a NULL key, so
    // callers must test both.
    for (const auto& name : *relative) {
        *found = (*found)->Child(name);
        if (!*found)
            break;
    }
    return ERROR_SUCCESS;
}

// Opens the key if it exists, else creates it together with any missing keys on the way, and then
// makes a handle for it.
LONG CreateKey(HKEY key, const char16_t* subKey, DWORD options, REGSAM access, PHKEY result,
               LPDWORD disposition) {
    // A NULL subKey is refused, while an empty one opens the handle's own key again.
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options & ~(REG_OPTION_VOLATILE))
        return ERROR_INVALID_PARAMETER;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    OpenKey open;
    KeyPath relative;
    const Key* existing = nullptr;
    LONG status = Lookup(registry, key, subKey, &open, &relative, &existing);
    if (status != ERROR_SUCCESS)
        return status;
    bool created = false;
    if (!existing) {
        // Only creation needs this right; an existing key opens without it.
        if (!(open.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // The limit applies to the depth below the root, so the names already behind the handle
        // count too.
        if (open.path.size() + relative.size() > korvan_registry::kMaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
        // Another process may have created the key since Lookup read the hive. What AddChild
        // reports therefore decides the disposition, not the earlier lookup. The needed rights are
        // 0 because they were checked above.
        status = Modify(registry, key, 0, [&](const OpenKey&, Hive&, Key& base, bool* changed) {
            Key* at = &base;
            for (const auto& name : relative) {
                bool added = false;
                at = at->AddChild(name, &added);
                // One new level is enough: for "a\b\c" with only a present, b and c are added and
                // the result counts as created.
                created = created || added;
            }
            *changed = created;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS)
            return status;
    }
    *result = NewHandle(registry, open.root, Join(open.path, relative), access);
    // Only the handle failed here; a key created above stays in the hive.
    if (!*result)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// A NULL or empty subKey gives a second, independent handle to the same key with the rights now
// asked for. Each such handle needs its own RegCloseKey, even one opened from a root.
LONG OpenKeyAt(HKEY key, const char16_t* subKey, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    OpenKey open;
    KeyPath relative;
    const Key* found = nullptr;
    const LONG status = Lookup(registry, key, subKey, &open, &relative, &found);
    if (status != ERROR_SUCCESS)
        return status;
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(registry, open.root, Join(open.path, relative), access);
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG SetValue(HKEY key, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    // The bytes are moved into the value, so this change can run only once. It counts as a change
    // even when the same bytes were there before.
    return Modify(registry, key, KEY_SET_VALUE, [&](const OpenKey&, Hive&, Key& at, bool* changed) {
        at.SetValue(name, type, std::move(data));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// Reads a value's type and bytes; narrow turns string data into ANSI bytes.
LONG QueryValue(HKEY key, const std::u16string& name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                LPDWORD size, bool narrow) {
    // A buffer without a size is refused, since its capacity would be unknown.
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    return Inspect(key, KEY_QUERY_VALUE, [&](const Key& at) -> LONG {
        const Value* value = at.FindValue(name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // The type is written before the data is copied, so the caller gets it even with
        // ERROR_MORE_DATA.
        if (type)
            *type = value->type;
        // The size rules then apply to the converted bytes: "Hi" with its terminator is stored in
        // 6 bytes, but needs and reports 3 here.
        if (narrow && IsStringType(value->type))
            return CopyData(NarrowData(value->data), data, size);
        return CopyData(value->data, data, size);
    });
}

// Without tree only a key that has no subkeys goes; with tree, everything below goes too.
LONG DeleteKey(HKEY key, const char16_t* subKey, bool tree) {
    if (!subKey && !tree)
        return ERROR_INVALID_PARAMETER;
    KeyPath relative;
    LONG status = SplitPath(subKey, &relative);
    if (status != ERROR_SUCCESS)
        return status;
    // Only a tree deletion demands rights of the handle.
    const REGSAM needed = tree ? (DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) : 0;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    return Modify(registry, key, needed,
                  [&](const OpenKey& open, Hive& hive, Key& base, bool* changed) {
                      // An empty path means the handle's own key: a tree deletion empties it, a
                      // plain one goes on to remove it from its parent.
                      if (relative.empty()) {
                          if (tree) {
                              // RegDeleteTree(key, NULL): empty the key, keep it.
                              *changed = !base.values.empty() || !base.subkeys.empty();
                              base.values.clear();
                              base.subkeys.clear();
                              return ERROR_SUCCESS;
                          }
                          if (open.path.empty())
                              return ERROR_ACCESS_DENIED; // a root cannot be deleted
                      }
                      // At least one name is in full here, because the empty case returned above;
                      // back() and end() - 1 rely on that. With a handle at Software and the
                      // subKey "App\Old", the parent is Software\App and the name to remove is
                      // Old.
                      const KeyPath full = Join(open.path, relative);
                      KeyPath parentPath(full.begin(), full.end() - 1);
                      Key* parent = hive.Find(open.root, parentPath);
                      Key* target = parent ? parent->Child(full.back()) : nullptr;
                      if (!target)
                          return ERROR_FILE_NOT_FOUND;
                      if (!tree && !target->subkeys.empty())
                          return ERROR_ACCESS_DENIED; // as Windows answers for a key with subkeys
                      // Handles open on the removed key or below it stay in the table; their later
                      // use gives ERROR_KEY_DELETED until they are closed or the key is created
                      // again.
                      parent->RemoveChild(full.back());
                      *changed = true;
                      return ERROR_SUCCESS;
                  });
}

LONG DeleteValue(HKEY key, const std::u16string& name) {
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    // A missing value leaves *changed false and gives ERROR_FILE_NOT_FOUND.
    return Modify(registry, key, KEY_SET_VALUE, [&](const OpenKey&, Hive&, Key& at, bool* changed) {
        *changed = at.RemoveValue(name);
        return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// Writes a name into a caller's buffer of *length units, terminator included.
template <typename Char>
LONG CopyName(const std::basic_string<Char>& name, Char* out, LPDWORD length) {
    // The terminator counts on the way in but not on the way out: "Run" needs a *length of at
    // least 4 and sets it to 3. When the buffer is too small, neither it nor *length is written,
    // unlike in CopyData.
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size() * sizeof(Char));
    out[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The index-th subkey's name, or an error.
LONG SubkeyName(HKEY key, DWORD index, std::u16string* name) {
    // An index is only a position in the current hive. Deleting a subkey during an enumeration
    // shifts the later ones down, so a caller that counts up would skip one.
    return Inspect(key, KEY_ENUMERATE_SUB_KEYS, [&](const Key& at) -> LONG {
        if (index >= at.subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = at.subkeys.begin();
        std::advance(it, index);
        *name = it->second->name;
        return ERROR_SUCCESS;
    });
}

// Copies the whole value, so that EnumValue can convert it after the lock is released.
LONG ValueAt(HKEY key, DWORD index, Value* value) {
    return Inspect(key, KEY_QUERY_VALUE, [&](const Key& at) -> LONG {
        if (index >= at.values.size())
            return ERROR_NO_MORE_ITEMS;
        *value = at.values[index];
        return ERROR_SUCCESS;
    });
}

// Answers an empty class name. unit is the size of one character, so exactly the terminator is
// written, and only if the buffer has room for it.
void ClearClass(void* keyClass, size_t unit, LPDWORD classLength) {
    if (keyClass && classLength && *classLength > 0)
        std::memset(keyClass, 0, unit);
    if (classLength)
        *classLength = 0;
}

// A name as the W (UTF-16) or A (ANSI code page) form hands it out.
std::u16string NameFor(const std::u16string& name, char16_t*) {
    return name;
}
// The unnamed pointer is never read; its type picks the overload, so the templates below pass
// their output buffer to choose the text form.
std::string NameFor(const std::u16string& name, char*) {
    return KorvanToNarrow(CP_ACP, name);
}

// The name is converted before it is measured, so *nameLength counts characters of the caller's
// form: UTF-16 units for W, bytes for A.
template <typename Char>
LONG EnumKey(HKEY key, DWORD index, Char* name, LPDWORD nameLength, LPDWORD reserved,
             Char* keyClass, LPDWORD classLength, FILETIME* lastWrite) {
    if (!name || !nameLength || reserved)
        return ERROR_INVALID_PARAMETER;
    std::u16string found;
    const LONG status = SubkeyName(key, index, &found);
    if (status != ERROR_SUCCESS)
        return status;
    // Class and time are written before the name is copied, so they are set even when the name
    // does not fit. The time is reported as zero.
    ClearClass(keyClass, sizeof(Char), classLength);
    if (lastWrite)
        *lastWrite = FILETIME{};
    return CopyName(NameFor(found, name), name, nameLength);
}

template <typename Char>
LONG EnumValue(HKEY key, DWORD index, Char* name, LPDWORD nameLength, LPDWORD reserved,
               LPDWORD type, LPBYTE data, LPDWORD size) {
    if (!name || !nameLength || reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    Value value;
    const LONG status = ValueAt(key, index, &value);
    if (status != ERROR_SUCCESS)
        return status;
    if (type)
        *type = value.type;
    const bool narrow = std::is_same<Char, char>::value;
    // Both copies are made before either result is looked at, so a name buffer that is too small
    // still lets the data and its size through. If both fail, the name's error is returned, though
    // both codes are then ERROR_MORE_DATA.
    const LONG named = CopyName(NameFor(value.name, name), name, nameLength);
    const LONG copied = CopyData(
        narrow && IsStringType(value.type) ? NarrowData(value.data) : value.data, data, size);
    return named != ERROR_SUCCESS ? named : copied;
}

} // namespace

// The unnamed parameters, among them the class and the security attributes, are accepted and
// ignored.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    return CreateKey(key, subKey, options, access, result, disposition);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    // The converted text must live in this local until the call returns, because only its c_str
    // pointer is passed on. A NULL subKey stays NULL.
    const auto wide = Widen(subKey);
    return CreateKey(key, wide ? wide->c_str() : nullptr, options, access, result, disposition);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return OpenKeyAt(key, subKey, access, result);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    const auto wide = Widen(subKey);
    return OpenKeyAt(key, wide ? wide->c_str() : nullptr, access, result);
}

LSTATUS RegCloseKey(HKEY key) {
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    // The predefined roots are not allocated and have no table entry, so closing them does nothing
    // and succeeds.
    if (value >= 0x80000000u && value <= 0x80000003u)
        return ERROR_SUCCESS;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    // A second close of the same handle finds no entry and gives ERROR_INVALID_HANDLE instead of
    // deleting twice.
    auto it = registry.handles.find(reinterpret_cast<const OpenKey*>(key));
    if (it == registry.handles.end())
        return ERROR_INVALID_HANDLE;
    delete *it;
    registry.handles.erase(it);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // NULL data is accepted with size 0 and stores an empty value.
    if (!data && size > 0)
        return ERROR_NOACCESS;
    if (size > kMaxValueSize)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::vector<BYTE> bytes(data, data + (data ? size : 0));
    // A NULL name and an empty name mean the same value, here and in the query and delete calls.
    return SetValue(key, name ? std::u16string(name) : std::u16string(), type, std::move(bytes));
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size > 0)
        return ERROR_NOACCESS;
    // One ANSI byte can become a UTF-16 unit of two bytes, so half the limit keeps converted text
    // within it. The halved limit holds for the other types as well.
    if (size > kMaxValueSize / 2)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::vector<BYTE> bytes;
    if (IsStringType(type)) {
        // The hive keeps strings as UTF-16, as Windows does; every given byte is converted,
        // terminator included when it is counted.
        const auto wide = Widen(reinterpret_cast<const char*>(data), data ? size : 0);
        bytes = WideBytes(wide ? *wide : std::u16string());
    } else {
        bytes.assign(data, data + (data ? size : 0));
    }
    const auto wideName = Widen(name);
    return SetValue(key, wideName ? *wideName : std::u16string(), type, std::move(bytes));
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
    // Data goes out exactly as stored: a string that was set without its terminator comes back
    // without one.
    return QueryValue(key, name ? std::u16string(name) : std::u16string(), reserved, type, data,
                      size, false);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
    const auto wideName = Widen(name);
    return QueryValue(key, wideName ? *wideName : std::u16string(), reserved, type, data, size,
                      true);
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return DeleteKey(key, subKey, false);
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    const auto wide = Widen(subKey);
    return DeleteKey(key, wide ? wide->c_str() : nullptr, false);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return DeleteKey(key, subKey, true);
}

LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    const auto wide = Widen(subKey);
    return DeleteKey(key, wide ? wide->c_str() : nullptr, true);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    return DeleteValue(key, name ? std::u16string(name) : std::u16string());
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    const auto wide = Widen(name);
    return DeleteValue(key, wide ? *wide : std::u16string());
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classLength, FILETIME* lastWrite) {
    return EnumKey(key, index, name, nameLength, reserved, keyClass, classLength, lastWrite);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPSTR keyClass, LPDWORD classLength, FILETIME* lastWrite) {
    return EnumKey(key, index, name, nameLength, reserved, keyClass, classLength, lastWrite);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD size) {
    return EnumValue(key, index, name, nameLength, reserved, type, data, size);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD size) {
    return EnumValue(key, index, name, nameLength, reserved, type, data, size);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                         LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptor, FILETIME* lastWrite) {
    if (reserved)
        return ERROR_INVALID_PARAMETER;
    // Lengths are the stored ones: names in UTF-16 units without the terminator, data in bytes. A
    // caller sizing a name buffer from them must add one. For a key without subkeys or values the
    // counts and maxima are 0.
    return Inspect(key, KEY_QUERY_VALUE, [&](const Key& at) -> LONG {
        size_t longestKey = 0, longestName = 0, largestData = 0;
        for (const auto& entry : at.subkeys)
            longestKey = std::max(longestKey, entry.second->name.size());
        for (const Value& value : at.values) {
            longestName = std::max(longestName, value.name.size());
            largestData = std::max(largestData, value.data.size());
        }
        ClearClass(keyClass, sizeof(WCHAR), classLength);
        if (subKeys)
            *subKeys = static_cast<DWORD>(at.subkeys.size());
        if (maxSubKeyLength)
            *maxSubKeyLength = static_cast<DWORD>(longestKey);
        if (maxClassLength)
            *maxClassLength = 0;
        if (values)
            *values = static_cast<DWORD>(at.values.size());
        if (maxValueNameLength)
            *maxValueNameLength = static_cast<DWORD>(longestName);
        if (maxValueLength)
            *maxValueLength = static_cast<DWORD>(largestData);
        if (securityDescriptor)
            *securityDescriptor = 0;
        if (lastWrite)
            *lastWrite = FILETIME{};
        return ERROR_SUCCESS;
    });
}

// Only checks the handle: each change is passed to the file's Write within the call that makes it.
// A handle whose key has been deleted still succeeds, since the hive is not consulted.
LSTATUS RegFlushKey(HKEY key) {
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    OpenKey open;
    return Resolve(registry, key, &open);
}

std::string KorvanRegistryPath() {
    return korvan_registry::HivePath();
}

LSTATUS KorvanRegistryCheck(std::string* message) {
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    const Hive* hive = nullptr;
    // The message is fetched under the same lock as the read, so that no other thread's call can
    // replace it in between.
    const LONG status = registry.file.Read(&hive);
    if (message)
        *message = status == ERROR_SUCCESS ? std::string() : registry.file.Message();
    return status;
}

LSTATUS KorvanRegistryTakeFailure(std::string* message) {
    return korvan_registry::TakeLastFailure(message);
}

// The registry lock is held only while the constructor runs; the hold on the file outlasts it
// until the destructor. Other registry calls of this process can therefore take the mutex
// meanwhile.
KorvanRegistryHold::KorvanRegistryHold() {
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    m_status = registry.file.HoldLock();
    // The text is copied now because a later failure could replace the file's message.
    if (m_status != ERROR_SUCCESS)
        m_message = registry.file.Message();
}

KorvanRegistryHold::~KorvanRegistryHold() {
    // A hold that was not obtained must not be released.
    if (m_status != ERROR_SUCCESS)
        return;
    Registry& registry = State();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.file.ReleaseLock();
}

// Reports the outcome of the constructor, which does not change afterwards; the message is empty
// when the hold was obtained.
LSTATUS KorvanRegistryHold::Status(std::string* message) const {
    if (message)
        *message = m_message;
    return m_status;
}
