// CVeltoIPPCpuInfo: what the IPP library and the system report about the processor, gathered
// once at construction: the IPP processor type with its display text, the largest cache size,
// the core count and the system information record. A base of the About information, so every
// filter built on the filter template gathers it once.
#pragma once

#include <string>

#include "platform/win32/windows.h"

class CVeltoIPPCpuInfo {
public:
    // Gathers everything; it cannot fail.
    CVeltoIPPCpuInfo();
    virtual ~CVeltoIPPCpuInfo() = default;

    // The display text of an IPP processor type code; "Unknown" for codes IPP does not list.
    static const char* CpuTypeText(int code);

    const std::string& GetCpuTypeText() const { return m_sCpuType; }
    int GetCpuType() const { return m_iCpuType; }
    // In bytes; 0 when the library found none.
    int GetCacheSize() const { return m_iCacheSize; }
    int GetCoreCount() const { return m_iCoreCount; }
    const SYSTEM_INFO& GetSystemInfoRecord() const { return m_systemInfo; }

private:
    std::string m_sCpuType;
    int m_iCpuType = 0;
    int m_iCacheSize = 0;
    int m_iCoreCount = 0;
    SYSTEM_INFO m_systemInfo;
};
