// ComRef<T>: an interface reference that is released when it goes; FilterRef<T>: a filter made
// with new, held for as long as a graph may use it.
#pragma once

#include "platform/win32/windows.h"

namespace korvan::host {

template <class T> class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    void Reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    // For out-parameters: what was held is released first.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Takes a reference to a filter made with new and releases it when it goes.
template <class T> class FilterRef {
public:
    explicit FilterRef(T* filter) : m_filter(filter) { m_filter->AddRef(); }
    ~FilterRef() { m_filter->Release(); }
    FilterRef(const FilterRef&) = delete;
    FilterRef& operator=(const FilterRef&) = delete;
    T* operator->() const { return m_filter; }
    T* Get() const { return m_filter; }

private:
    T* m_filter;
};

} // namespace korvan::host
