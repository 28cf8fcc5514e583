// Registration records: what a module tells the filter mapper about its
// filters (merit, pins, media types). The AMOVIESETUP_ names are the base
// classes' spellings of the mapper's first-generation records.
#pragma once

#include "platform/win32/windows.h"

struct REGPINTYPES {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType; // NULL or GUID_NULL: any subtype
};

struct REGFILTERPINS {
    LPCWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    LPCWSTR strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
};

struct REGPINMEDIUM {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
};
static_assert(sizeof(REGPINMEDIUM) == 24, "REGPINMEDIUM layout");

struct REGFILTERPINS2 {
    DWORD dwFlags; // REG_PINFLAG_B_*
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const REGPINMEDIUM* lpMedium;
    const CLSID* clsPinCategory;
};

// dwVersion 1 describes its pins with rgPins, version 2 with rgPins2.
struct REGFILTER2 {
    DWORD dwVersion;
    DWORD dwMerit;
    union {
        struct {
            ULONG cPins;
            const REGFILTERPINS* rgPins;
        };
        struct {
            ULONG cPins2;
            const REGFILTERPINS2* rgPins2;
        };
    };
};

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    LPCWSTR strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
