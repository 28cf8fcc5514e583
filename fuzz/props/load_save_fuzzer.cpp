// Loads arbitrary text as a settings document and saves it again. Whatever the text, loading
// ends with an error or an object, and the saved text of that object is a document that loads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "props/props.h"

namespace {

std::unique_ptr<CPSDOM> Load(const std::string& text) {
    CPSDOMXML2T xml;
    CPSDOM* object = nullptr;
    if (FAILED(xml.LoadFromString(&object, text, nullptr)))
        return nullptr;
    return std::unique_ptr<CPSDOM>(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (PSRegisterFrameworkClasses(), true);
    (void)registered;

    std::unique_ptr<CPSDOM> object = Load(std::string(reinterpret_cast<const char*>(data), size));
    if (!object)
        return 0;
    CPSDOMXML2T xml;
    std::string saved;
    if (FAILED(xml.SaveToString(saved, object.get())))
        __builtin_trap();
    // What this module writes, it must read back.
    if (!Load(saved))
        __builtin_trap();
    return 0;
}
