// ComPtr<T>: a reference that releases itself, for tests.
#pragma once

#include "platform/win32/windows.h"

namespace korvan::testing {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    // Takes a new reference on p.
    explicit ComPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr& operator=(const ComPtr& other) {
        if (other.m_p)
            other.m_p->AddRef();
        Reset();
        m_p = other.m_p;
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out-parameters: releases what is held first.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

    // Asks obj for riid into this pointer.
    template <class U> HRESULT QueryFrom(U* obj, REFIID riid) {
        return obj->QueryInterface(riid, OutVoid());
    }

private:
    T* m_p = nullptr;
};

} // namespace korvan::testing
