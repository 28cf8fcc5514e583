// CVeltoBaseFilterTml<CTransformFilter>: the common base of the module's decoder filters. A
// transform filter that also
//   - reports its About information (IVeltoFilterAbout) and carries the module's version in its
//     display name ("<name> ver.: 1.2.11.1019.");
//   - names its property pages from the process-wide page registry (ISpecifyPropertyPages,
//     answered only while the registry lists any page at all);
//   - keeps its settings as texts, one per settings name, given and taken through
//     IVeltoXMLSettings, loaded from the registry at creation, saved there at destruction and
//     kept in the graph's persistent stream (IPersistStream) as counted records;
//   - enters its graph in the Running Object Table when the debug switch asks for it;
//   - reports stream errors to the graph (EC_ERRORABORT) and ends the stream downstream.
//
// The module instantiates it once, with CTransformFilter. A derived filter supplies its
// settings names and, when it has settings, the two IVeltoXMLSettings methods; it calls
// SetFilterName and LoadSettings(this) at the end of its constructor and SaveSettings(this) at
// the start of its destructor.
//
// The settings record in a stream (UTF-16, little-endian): twelve bytes holding the text
// field's byte count n as six decimal digits ("%06d"), then the text and one zero character
// (n = 2 x (characters + 1)). Records carry no name: the k-th record read goes to the k-th
// settings name. No record may exceed kRecordLimit bytes, and n has six digits at most.
#pragma once

#include <string>
#include <vector>

#include "filterbase/filter_about.h"
#include "filterbase/filter_interfaces.h"
#include "filterbase/graph_registration.h"
#include "filterbase/page_registry.h"
#include "filterbase/settings_registry_io.h"
#include "filterbase/simple_buffer.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/property_page_interfaces.h"

template <class TBase>
class CVeltoBaseFilterTml : public TBase,
                            public ISpecifyPropertyPages,
                            public CPersistStream,
                            public CVeltoPropertyPageLoader,
                            public CVeltoBaseFilterAbout,
                            public IVeltoXMLSettings {
public:
    // The largest settings record, header included (SizeMax of the persistent stream).
    static constexpr ULONG kRecordLimit = 0x200000;
    // The largest text field six decimal digits can state.
    static constexpr ULONG kMaxRecordText = 999999;

    // The filter name and version text stay empty until SetFilterName.
    CVeltoBaseFilterTml(LPCTSTR objectName, LPUNKNOWN outer, REFCLSID clsid);
    ~CVeltoBaseFilterTml() override;

    // IUnknown of every interface: the owner's.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // ISpecifyPropertyPages (while any page is registered), IPersistStream, IVeltoFilterAbout,
    // IVeltoXMLSettings, then the base filter's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist of the filter and of the persistent stream alike.
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // Under the filter lock: the base's join, the display name built again from name, and the
    // graph entered in (or, without a graph, removed from) the Running Object Table, whose
    // result is not reported.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

    // The page CLSIDs registered for this filter's CLSID, in registry order (pElems from
    // CoTaskMemAlloc). E_UNEXPECTED when none is.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // The persistent stream's hooks: one record per settings name. WriteToStream reports a
    // failed record write, and writes no record for an empty or refused text; ReadFromStream
    // answers S_FALSE (after ApplyDefaultSettings) when a record cannot be read, and returns the
    // errors of a malformed header. A stream that ends where a record would begin holds nothing
    // more: S_OK, and ApplyDefaultSettings when it holds no record at all.
    HRESULT WriteToStream(IStream* stream) override;
    HRESULT ReadFromStream(IStream* stream) override;
    int SizeMax() override;

    // Defaults for filters without settings: E_POINTER for NULL, else E_NOTIMPL (*xml NULL).
    STDMETHODIMP SetSettingsXml(BSTR xml) override;
    STDMETHODIMP GetSettingsXml(BSTR* xml, LPCWSTR settingsName) override;

    // Called when stored settings cannot be read or applied; does nothing here.
    virtual void ApplyDefaultSettings();
    // Fills names with the filter's settings names (the registry value names, in record order).
    virtual HRESULT GetSettingsName(std::vector<std::u16string>& names) = 0;
    // Posts EC_ERRORABORT with hr to the graph and delivers end of stream downstream; returns hr.
    virtual HRESULT OnStreamError(HRESULT hr);

    // Under the filter lock: the filter name becomes name, the version text is taken from the
    // module's file version, and the display name is built. S_FALSE for NULL (nothing changes).
    HRESULT SetFilterName(LPCWSTR name);
    // Applies the settings stored in the registry for each settings name, or the defaults when
    // a text is missing or refused. E_POINTER for NULL, else S_OK.
    HRESULT LoadSettings(CVeltoBaseFilterTml* filter);
    // Stores each non-empty settings text in the registry; a failed write ends the loop and is
    // not reported. E_POINTER for NULL, else S_OK.
    HRESULT SaveSettings(CVeltoBaseFilterTml* filter);
    // One record: E_POINTER for a NULL stream, E_INVALIDARG for an empty text or one whose byte
    // count needs more than six digits, E_OUTOFMEMORY past kRecordLimit; the stream's error, or
    // E_FAIL for a short write.
    HRESULT WriteSettingsRecord(IStream* stream, BSTR text);
    // One record into *text (freed and cleared first): S_OK; S_OK with *text NULL when the
    // stream ends before the header (no record); S_FALSE when the stream fails or ends inside
    // the text; E_FAIL for a header cut short (1 to 11 bytes); E_INVALIDARG for a negative count
    // or one past kRecordLimit. The text ends at its first zero character within the stated
    // bytes.
    HRESULT ReadSettingsRecord(IStream* stream, BSTR* text);

    const std::u16string& GetFilterName() const { return m_sFilterName; }
    const std::u16string& GetVersionText() const { return m_sVersion; }
    // The name QueryFilterInfo reports (NULL before any name was built).
    LPCWSTR GetDisplayName() const { return this->m_pName; }

protected:
    // Replaces the display name (m_pName) by one built from t, or from the filter name when t
    // is NULL; the old name is freed only once the new one exists.
    HRESULT BuildDisplayName(LPCWSTR t);
    // The settings names in the thread's ANSI code page (an unconvertible name is left empty and
    // passed as NULL); false when the filter gives none.
    bool SettingsNames(CVeltoBaseFilterTml* filter, std::vector<std::u16string>& wide);

    CVeltoFilterSettingsRegistryIO m_settingsStore;
    CDSFSimpleBuffer m_recordBuffer;
    std::u16string m_sFilterName;
    std::u16string m_sVersion;
    ULONG m_cbRecordLimit = kRecordLimit;
    CVeltoGraphRegistration m_graphRegistration;
};

extern template class CVeltoBaseFilterTml<CTransformFilter>;
