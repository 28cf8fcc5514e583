#include "props/class_registry.h"

#include <mutex>

namespace {

// Tables are built lazily by whichever thread touches a class first, so two settings objects
// built on two threads may register at the same time; the lock keeps the map whole.
struct Registry {
    std::mutex lock;
    PSClassRegistry classes;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

const PSClassRegistry& PSGetClassRegistry() {
    return TheRegistry().classes;
}

void PSRegisterClass(const std::string& typeName, PSCreator creator) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.classes.emplace(typeName, creator);
}

CPSDOM* PSCreateObject(const std::string& typeName) {
    Registry& registry = TheRegistry();
    PSCreator creator = nullptr;
    {
        std::lock_guard<std::mutex> hold(registry.lock);
        auto found = registry.classes.find(typeName);
        if (found == registry.classes.end())
            return nullptr;
        creator = found->second;
    }
    return creator ? creator() : nullptr;
}
