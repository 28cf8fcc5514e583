// The process-wide registry that creates persistable objects by type name.
#pragma once

#include <map>
#include <string>

class CPSDOM;

// Returns a new, fully constructed object created with new; the caller owns it.
using PSCreator = CPSDOM* (*)();
using PSClassRegistry = std::map<std::string, PSCreator>;

// The registry, built empty at first use and kept until process exit. For inspection: register
// through PSRegisterClass, create through PSCreateObject.
const PSClassRegistry& PSGetClassRegistry();

// Stores creator under typeName unless the name is registered already: the first registration
// of a name wins and later ones are ignored without notice. Safe to call from any thread.
void PSRegisterClass(const std::string& typeName, PSCreator creator);

// A new object of the class registered under typeName, owned by the caller, or NULL when the name
// is not registered. A class becomes registered when its field table is first requested (or, for
// lists and containers, when the first instance is built).
CPSDOM* PSCreateObject(const std::string& typeName);

// Registers T under T::kTypeName, with a creator returning new T, on the first call from any
// thread; for classes that register when their first instance is built.
template <class T> void PSRegisterClassOnce() {
    static const bool registered =
        (PSRegisterClass(T::kTypeName, []() -> CPSDOM* { return new T; }), true);
    (void)registered;
}
