/*
 * Holds the registry tree in memory and finds, adds and removes its keys and values without regard
 * to letter case. Names are compared through Fold: a subkey sits in its parent's map under the
 * folded name, while the key itself keeps the spelling it was created with. Hive::Find walks down
 * from a root through Key::Child, one path component at a time. Nothing here takes a lock, so
 * callers must serialize their use of a hive.
 */
#include "platform/win32/registry_hive.h"

#include "platform/win32/wide_text.h"

namespace korvan_registry {

namespace {

// Indexed by the value of Root, so the order must match that enum.
constexpr const char* kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Only a is raised to upper case; b must already be upper case, as the root names are.
bool SameAscii(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

} // namespace

const char* RootName(Root root) {
    return kRootNames[static_cast<int>(root)];
}

bool RootFromName(const std::string& name, Root* root) {
    for (int i = 0; i < kRootCount; ++i) {
        if (SameAscii(name, kRootNames[i])) {
            *root = static_cast<Root>(i);
            return true;
        }
    }
    return false;
}

std::u16string Fold(const std::u16string& name) {
    return KorvanToLowerW(name);
}

Key* Key::Child(const std::u16string& child) const {
    auto it = subkeys.find(Fold(child));
    return it == subkeys.end() ? nullptr : it->second.get();
}

Key* Key::AddChild(const std::u16string& child, bool* created) {
    // operator[] inserts an empty slot for an unknown name, and that emptiness is what tells a new
    // key from an existing one.
    auto& slot = subkeys[Fold(child)];
    *created = !slot;
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = child;
    }
    return slot.get();
}

// Erasing the entry destroys the whole subtree, so pointers to keys in it dangle.
bool Key::RemoveChild(const std::u16string& child) {
    return subkeys.erase(Fold(child)) > 0;
}

const Value* Key::FindValue(const std::u16string& valueName) const {
    const std::u16string folded = Fold(valueName);
    for (const Value& value : values)
        if (Fold(value.name) == folded)
            return &value;
    return nullptr;
}

void Key::SetValue(const std::u16string& valueName, DWORD type, std::vector<BYTE> data) {
    const std::u16string folded = Fold(valueName);
    for (Value& value : values) {
        // An existing value keeps its place and its first spelling; only type and data change.
        if (Fold(value.name) == folded) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    values.push_back(Value{valueName, type, std::move(data)});
}

bool Key::RemoveValue(const std::u16string& valueName) {
    const std::u16string folded = Fold(valueName);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (Fold(it->name) == folded) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

Key* Hive::Find(Root root, const KeyPath& path) {
    Key* key = &RootKey(root);
    for (const auto& component : path) {
        key = key->Child(component);
        if (!key)
            return nullptr;
    }
    return key;
}

const Key* Hive::Find(Root root, const KeyPath& path) const {
    return const_cast<Hive*>(this)->Find(root, path);
}

} // namespace korvan_registry
