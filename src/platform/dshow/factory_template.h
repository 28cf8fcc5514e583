// CFactoryTemplate: one entry of a module's class table (g_Templates): the
// class's name and CLSID, its create function, its init routine and its
// filter registration record.
#pragma once

#include "platform/dshow/setup_records.h"
#include "platform/dshow/unknown.h"

// Builds a new object for pUnkOuter; returns its CUnknown part, or NULL with
// the reason in *phr. An object returned with a failure in *phr is discarded.
typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
// Called with TRUE when the module attaches and FALSE when it detaches.
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter; // NULL: no filter record

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualGUID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// The module's class table, defined by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;
