// The description part of a setting (texts, string-table ids, type code, visibility and
// changeability) and its change-notification hook.
#pragma once

#include <string>

#include "platform/win32/windows.h"

class CPSDOM;

// What a settings user interface reads and edits. The flags are stored inverted: 0 means
// visible or changeable, 1 hidden or locked, and SetInfo takes them in that stored form. The
// bodies here describe an object without description: empty texts, ids 0, type -1, hidden and
// locked, and setters that change nothing and return S_FALSE.
class CPSCommonPropertyInfo {
public:
    virtual ~CPSCommonPropertyInfo() = default;

    virtual const std::string& GetName() const;
    virtual const std::string& GetDescr() const;
    virtual DWORD GetNameSID() const { return 0; }
    virtual DWORD GetDescrSID() const { return 0; }
    virtual LONG GetType() const { return -1; }
    // 0 visible, 1 hidden.
    virtual LONG GetVisible() const { return 1; }
    // Stores !visible where supported: S_OK; S_FALSE when the class cannot change it.
    virtual HRESULT SetVisible(bool visible);
    // 0 changeable, 1 locked.
    virtual LONG GetChangeable() const { return 1; }
    virtual HRESULT SetChangeable(bool changeable);
    // Assigns the six description fields (a NULL text as empty) where supported: S_OK.
    virtual HRESULT SetInfo(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                            LONG hrVisible, LONG hrChangeable);
};

// The six description fields as public data, with the operations over them that option groups,
// enumerations and most value properties share: SetVisible, SetChangeable and SetInfo store and
// return S_OK; GetType is -1 unless a class says otherwise.
class CPSCommonPropertyInfoImpl : public CPSCommonPropertyInfo {
public:
    const std::string& GetName() const override { return sName; }
    const std::string& GetDescr() const override { return sDescr; }
    DWORD GetNameSID() const override { return dwNameSID; }
    DWORD GetDescrSID() const override { return dwDescrSID; }
    LONG GetVisible() const override { return hrVisible; }
    HRESULT SetVisible(bool visible) override;
    LONG GetChangeable() const override { return hrChangeable; }
    HRESULT SetChangeable(bool changeable) override;
    HRESULT SetInfo(const char* name, DWORD nameSID, const char* descr, DWORD descrSID,
                    LONG visible, LONG changeable) override;

    std::string sName;
    DWORD dwNameSID = 0;
    std::string sDescr;
    DWORD dwDescrSID = 0;
    LONG hrVisible = 0;
    LONG hrChangeable = 0;
};

// Receives change notifications of a property. Nothing in the module installs one; it exists
// for a settings user interface.
class CPSDependencyListener {
public:
    // sender changed; reason is 0 for a value change.
    virtual HRESULT OnNotify(CPSDOM* sender, LONG reason) = 0;

protected:
    ~CPSDependencyListener() = default;
};

// The change-notification hook that value setters call.
class CPSCommonPropertyDependencies {
public:
    // S_FALSE at once without listener; E_POINTER for a NULL sender; otherwise the listener's
    // result for (sender, 0).
    virtual HRESULT Notify(CPSDOM* sender);
    // Notify with the property that owns this part as sender.
    virtual HRESULT NotifyChanged() = 0;

    // Installs a listener (not owned; NULL removes it).
    void SetListener(CPSDependencyListener* listener) { m_pListener = listener; }

protected:
    ~CPSCommonPropertyDependencies() = default;

    CPSDependencyListener* m_pListener = nullptr;
};
