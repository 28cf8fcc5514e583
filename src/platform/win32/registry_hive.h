// The registry's tree: roots, keys with case-insensitive names, and typed values.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win_types.h"

namespace korvan_registry {

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users };
inline constexpr int kRootCount = 4;

// Keys nest at most this many levels below a root, as on Windows. The tree is destroyed and
// saved recursively, so a hive file may not name a deeper key either.
inline constexpr size_t kMaxKeyDepth = 512;

// "HKEY_CLASSES_ROOT" and so on; the parse accepts the same spellings in any case.
const char* RootName(Root root);
bool RootFromName(const std::string& name, Root* root);

// The comparison form of a name: names are equal when their folded forms are.
std::u16string Fold(const std::u16string& name);

struct Value {
    std::u16string name; // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;                              // in the order they were created
    std::map<std::u16string, std::unique_ptr<Key>> subkeys; // by folded name, so sorted

    Key* Child(const std::u16string& name) const;
    // The existing child of that name, or a new one (*created tells which).
    Key* AddChild(const std::u16string& name, bool* created);
    bool RemoveChild(const std::u16string& name);
    const Value* FindValue(const std::u16string& name) const;
    void SetValue(const std::u16string& name, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(const std::u16string& name);
};

typedef std::vector<std::u16string> KeyPath;

struct Hive {
    Key roots[kRootCount];

    Key& RootKey(Root root) { return roots[static_cast<int>(root)]; }
    const Key& RootKey(Root root) const { return roots[static_cast<int>(root)]; }
    // The key at path below root, or NULL.
    Key* Find(Root root, const KeyPath& path);
    const Key* Find(Root root, const KeyPath& path) const;
};

} // namespace korvan_registry
