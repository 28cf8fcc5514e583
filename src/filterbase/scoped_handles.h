// CHeldInterface: an interface reference released when it goes out of scope.
#pragma once

#include "platform/win32/windows.h"

// An interface pointer whose reference is released at the end of its scope.
template <class T> class CHeldInterface {
public:
    CHeldInterface() = default;
    ~CHeldInterface() {
        if (m_p)
            m_p->Release();
    }
    CHeldInterface(const CHeldInterface&) = delete;
    CHeldInterface& operator=(const CHeldInterface&) = delete;

    // For out-parameters (the pointer must be empty).
    T** Out() { return &m_p; }
    void** OutVoid() { return reinterpret_cast<void**>(&m_p); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p = nullptr;
};
