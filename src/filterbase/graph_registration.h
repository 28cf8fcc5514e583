// CVeltoGraphRegistration: a debugging aid of the filter template. While the registry switch
//   HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectShow\Debug\<module file name>, "CUSTOM1" = 255
// is set (read on every registration, never cached), a filter that joins a graph enters the
// graph in the Running Object Table under the item "FilterGraph <address> pid <process id>",
// where graph-inspection tools look for graphs, and removes the entry when it leaves the graph
// or is destroyed. The table holds a reference on the graph while the entry exists.
//
// Its lock is taken after the filter lock (JoinFilterGraph holds that one) and never waits for
// another lock of the system.
#pragma once

#include "platform/dshow/dshow.h"

class CVeltoGraphRegistration {
public:
    CVeltoGraphRegistration();
    // Revokes the entry held, if any.
    ~CVeltoGraphRegistration();
    CVeltoGraphRegistration(const CVeltoGraphRegistration&) = delete;
    CVeltoGraphRegistration& operator=(const CVeltoGraphRegistration&) = delete;

    // Removes any entry of this object, then, with the switch on, enters graph: the table's
    // answer; S_FALSE with the switch off; E_POINTER for a NULL graph; E_FAIL without a table.
    HRESULT Register(IFilterGraph* graph);
    // Removes the entry of this object: S_FALSE when there is none (the table is not asked), else
    // the table's answer. No entry is held afterwards, whatever the answer.
    HRESULT Revoke();
    // The switch is on: "CUSTOM1" exists, holds at most 4 bytes and reads as 255.
    static bool IsEnabled();

    // The entry's cookie, 0 while none is held.
    DWORD GetCookie() const { return m_dwCookie; }

private:
    DWORD m_dwCookie = 0;
    CCritSec m_lock; // re-entrant: Register revokes while holding it
};
