/*
 * Writes each access unit's bytes unchanged to a stdio file. The first error is kept in m_error,
 * and every later Write or Finish fails because of it. Finish closes the file, and the destructor
 * does so only when Finish did not.
 */
#include <cerrno>
#include <cstring>

#include "encode/access_unit_sink.h"

namespace korvan::host {

CAnnexBStreamFile::~CAnnexBStreamFile() {
    if (m_file)
        std::fclose(m_file);
}

bool CAnnexBStreamFile::Open(const std::string& path, const std::string& name, std::string* error) {
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        *error = "cannot create " + name + ": " + std::strerror(errno);
        return false;
    }
    m_name = name;
    return true;
}

HRESULT CAnnexBStreamFile::Fail(const std::string& error) {
    if (m_error.empty())
        m_error = error;
    return E_FAIL;
}

HRESULT CAnnexBStreamFile::Write(const AccessUnit& unit) {
    if (!m_error.empty())
        return E_FAIL;
    if (!m_file)
        return Fail("the stream file is not open");
    if (std::fwrite(unit.data, 1, unit.size, m_file) != unit.size)
        return Fail("cannot write " + m_name + ": " + std::strerror(errno));
    return S_OK;
}

HRESULT CAnnexBStreamFile::Finish() {
    if (!m_error.empty())
        return E_FAIL;
    if (!m_file)
        return Fail("the stream file is not open");
    // Closing flushes stdio's buffer, so a full disk may show only here. The pointer is cleared
    // either way, as a stream must not be closed twice.
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok ? S_OK : Fail("cannot write " + m_name + ": " + std::strerror(errno));
}

} // namespace korvan::host
