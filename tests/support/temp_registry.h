// TempRegistry: points the registry (KORVAN_REGISTRY) at a fresh hive file
// for the lifetime of the object, and restores the previous setting.
#pragma once

#include <string>

namespace korvan::testing {

class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// A narrow (ASCII or UTF-8) text as UTF-16.
std::u16string Widen(const std::string& text);

} // namespace korvan::testing
