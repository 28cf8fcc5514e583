// CScopedBstr: a BSTR that frees itself, so every early return releases what it holds.
#pragma once

#include "platform/win32/windows.h"

class CScopedBstr {
public:
    CScopedBstr() = default;
    explicit CScopedBstr(BSTR owned) : m_bstr(owned) {}
    ~CScopedBstr() { SysFreeString(m_bstr); }
    CScopedBstr(const CScopedBstr&) = delete;
    CScopedBstr& operator=(const CScopedBstr&) = delete;
    CScopedBstr(CScopedBstr&& other) noexcept : m_bstr(other.Detach()) {}
    CScopedBstr& operator=(CScopedBstr&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    BSTR Get() const { return m_bstr; }
    UINT Length() const { return SysStringLen(m_bstr); }
    // Frees what is held and takes owned.
    void Reset(BSTR owned = nullptr) {
        SysFreeString(m_bstr);
        m_bstr = owned;
    }
    // For out-parameters: frees what is held first.
    BSTR* Out() {
        Reset();
        return &m_bstr;
    }
    // Hands the string over to the caller.
    BSTR Detach() {
        BSTR b = m_bstr;
        m_bstr = nullptr;
        return b;
    }

private:
    BSTR m_bstr = nullptr;
};
