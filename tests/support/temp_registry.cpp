/*
 * Points the process-wide KORVAN_REGISTRY variable into a fresh temporary folder while an object
 * lives, then puts the old state back and deletes the folder. Nested objects must be destroyed in
 * reverse order, since each restores the value it found.
 */
#include "support/temp_registry.h"

#include "platform/win32/windows.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace korvan::testing {

TempRegistry::TempRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvan-hive-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary hive folder");
    m_dir = buffer.data();
    m_path = m_dir + "/registry";
    if (const char* previous = std::getenv("KORVAN_REGISTRY")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("KORVAN_REGISTRY", m_path.c_str(), 1);
}

TempRegistry::~TempRegistry() {
    if (m_hadPrevious)
        setenv("KORVAN_REGISTRY", m_previous.c_str(), 1);
    else
        unsetenv("KORVAN_REGISTRY");
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::u16string Widen(const std::string& text) {
    // The first call only measures. The explicit length leaves out the terminator, and a result of
    // 0 yields an empty string.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

} // namespace korvan::testing
