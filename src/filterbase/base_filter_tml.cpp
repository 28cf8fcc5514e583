/*
 * Gives a transform filter one COM identity over several interfaces, a display name that carries
 * the version, and property pages taken from a shared registry. Interface requests go to the owner
 * first and come back through NonDelegatingQueryInterface, which answers the added interfaces and
 * leaves the rest to TBase. SetFilterName stores the name and version that BuildDisplayName later
 * combines, also when JoinFilterGraph rebuilds the name. The naming methods and the graph join run
 * under the filter lock m_pLock.
 */
#include "filterbase/base_filter_tml.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

constexpr WCHAR kVersionMarker[] = u"ver.:";

// The characters of text before its terminator (0 for NULL).
size_t Length(LPCWSTR text) {
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

} // namespace

template <class TBase>
CVeltoBaseFilterTml<TBase>::CVeltoBaseFilterTml(LPCTSTR objectName, LPUNKNOWN outer, REFCLSID clsid)
    : TBase(objectName, outer, clsid), CPersistStream(outer, nullptr), m_settingsStore(clsid) {}

template <class TBase> CVeltoBaseFilterTml<TBase>::~CVeltoBaseFilterTml() = default;

template <class TBase>
STDMETHODIMP CVeltoBaseFilterTml<TBase>::QueryInterface(REFIID riid, void** ppv) {
    // Several bases bring their own IUnknown. Sending all three methods to the owner gives them
    // one identity and one reference count, also when the filter is aggregated.
    return this->GetOwner()->QueryInterface(riid, ppv);
}

template <class TBase> STDMETHODIMP_(ULONG) CVeltoBaseFilterTml<TBase>::AddRef() {
    return this->GetOwner()->AddRef();
}

template <class TBase> STDMETHODIMP_(ULONG) CVeltoBaseFilterTml<TBase>::Release() {
    return this->GetOwner()->Release();
}

template <class TBase>
STDMETHODIMP CVeltoBaseFilterTml<TBase>::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages)) {
        bool anyPage = false;
        {
            // The block ends the hold on the page list before GetInterface runs. The test covers
            // the whole list, so a filter without pages of its own can still get the interface and
            // then E_UNEXPECTED from GetPages.
            const CVeltoPageListHold hold = CVeltoPropertyPageLoader::GetPageList();
            anyPage = !hold.List().empty();
        }
        if (!anyPage)
            return E_NOINTERFACE;
        // Each cast selects the base whose method table belongs to the requested interface; a
        // plain this would not say which one is meant.
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    }
    if (IsEqualIID(riid, IID_IPersistStream))
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (IsEqualIID(riid, IID_IVeltoFilterAbout))
        return GetInterface(static_cast<IVeltoFilterAbout*>(this), ppv);
    if (IsEqualIID(riid, IID_IVeltoXMLSettings))
        return GetInterface(static_cast<IVeltoXMLSettings*>(this), ppv);
    return TBase::NonDelegatingQueryInterface(riid, ppv);
}

template <class TBase> STDMETHODIMP CVeltoBaseFilterTml<TBase>::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = this->m_clsid;
    return S_OK;
}

template <class TBase>
STDMETHODIMP CVeltoBaseFilterTml<TBase>::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(this->m_pLock);
    HRESULT hr = TBase::JoinFilterGraph(graph, name);
    if (FAILED(hr))
        return hr;
    // This must follow the base's join, which replaces m_pName with a plain copy of name. On
    // leaving the graph name is usually NULL, and the display name is then built from
    // m_sFilterName.
    hr = BuildDisplayName(name);
    if (FAILED(hr))
        return hr;
    // A debugging aid: its outcome does not concern the graph.
    if (graph)
        m_graphRegistration.Register(graph);
    else
        m_graphRegistration.Revoke();
    return S_OK;
}

template <class TBase> STDMETHODIMP CVeltoBaseFilterTml<TBase>::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

template <class TBase> STDMETHODIMP CVeltoBaseFilterTml<TBase>::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    pages->cElems = 0;
    pages->pElems = nullptr;
    // One hold spans counting and copying, so the list cannot change between them and the array is
    // filled exactly. With 5 entries of which 2 carry this CLSID, 2 GUIDs are allocated and
    // written.
    const CVeltoPageListHold hold = CVeltoPropertyPageLoader::GetPageList();
    const std::vector<VeltoPageEntry>& list = hold.List();
    const auto mine = [this](const VeltoPageEntry& e) {
        return IsEqualGUID(e.filterClsid, this->m_clsid);
    };
    const size_t count = static_cast<size_t>(std::count_if(list.begin(), list.end(), mine));
    if (count == 0)
        return E_UNEXPECTED;
    auto* elems = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
    if (!elems)
        return E_OUTOFMEMORY;
    size_t n = 0;
    for (const VeltoPageEntry& e : list)
        if (mine(e))
            elems[n++] = e.pageClsid;
    // The result is filled in only after the allocation succeeded; on every earlier failure past
    // the null check the caller sees an empty list.
    pages->cElems = static_cast<ULONG>(count);
    pages->pElems = elems;
    return S_OK;
}

template <class TBase> STDMETHODIMP CVeltoBaseFilterTml<TBase>::SetSettingsXml(BSTR xml) {
    return xml ? E_NOTIMPL : E_POINTER;
}

template <class TBase>
STDMETHODIMP CVeltoBaseFilterTml<TBase>::GetSettingsXml(BSTR* xml, LPCWSTR settingsName) {
    if (!xml || !settingsName)
        return E_POINTER;
    *xml = nullptr;
    return E_NOTIMPL;
}

template <class TBase> void CVeltoBaseFilterTml<TBase>::ApplyDefaultSettings() {}

template <class TBase> HRESULT CVeltoBaseFilterTml<TBase>::OnStreamError(HRESULT hr) {
    this->NotifyEvent(EC_ERRORABORT, hr, 0);
    // CTransformFilter creates its pins on the first GetPin call, so GetPin comes before the use
    // of m_pOutput.
    if (this->GetPin(1) && this->m_pOutput)
        this->m_pOutput->DeliverEndOfStream();
    return hr;
}

template <class TBase> HRESULT CVeltoBaseFilterTml<TBase>::SetFilterName(LPCWSTR name) {
    CAutoLock lock(this->m_pLock);
    if (!name)
        return S_FALSE;
    m_sFilterName = name;
    DWORD version[4] = {};
    if (SUCCEEDED(this->GetVersion(&version[0], &version[1], &version[2], &version[3], nullptr))) {
        WCHAR text[40];
        // If the text does not fit 40 characters, or no version can be read, m_sVersion keeps its
        // former value.
        if (SUCCEEDED(StringCchPrintfW(text, 40, u"%d.%d.%d.%d", version[0], version[1], version[2],
                                       version[3])))
            m_sVersion = text;
    }
    return BuildDisplayName(name);
}

template <class TBase> HRESULT CVeltoBaseFilterTml<TBase>::BuildDisplayName(LPCWSTR t) {
    const size_t nameLength = t ? Length(t) : m_sFilterName.size();
    const size_t versionLength = m_sVersion.size();
    const bool hasVersion =
        t && std::u16string_view(t).find(kVersionMarker) != std::u16string::npos;

    // Names and versions are given as arguments, never as the format.
    std::u16string text;
    HRESULT hr = S_OK;
    // A name "Velto" with version "1.2.11.1019" becomes "Velto ver.: 1.2.11.1019." A name that
    // already contains the marker is taken unchanged, so passing a display name back in does not
    // add the version twice. An empty name ends in the last branch.
    if (t && nameLength > 0 && versionLength > 0 && !hasVersion)
        hr = KorvanFormatW(text, u"%s ver.: %s.", t, m_sVersion);
    else if (t && (hasVersion || (versionLength == 0 && nameLength > 0)))
        text = t;
    else if (!t && versionLength > 0 && nameLength > 0)
        hr = KorvanFormatW(text, u"%s ver.: %s.", m_sFilterName, m_sVersion);
    else
        text = u"Unknown....";

    // The old name goes only once the new one exists.
    const size_t capacity = std::max(nameLength + versionLength + 20, text.size() + 1);
    // The parentheses zero the array, which supplies the terminator that the copy below does not
    // write. For "Velto" with "1.2.11.1019" the capacity is max(5 + 11 + 20, 24 + 1) = 36.
    auto* name = new (std::nothrow) WCHAR[capacity]();
    if (!name)
        return E_OUTOFMEMORY;
    std::copy(text.begin(), text.end(), name);
    // t may point to the old name itself, because its characters were copied into text before this
    // delete.
    delete[] this->m_pName;
    this->m_pName = name;
    // A formatting error is returned only here, after the name was replaced by what text then
    // held.
    return hr;
}

// The member bodies are visible in this file alone, so another base class needs its own
// instantiation here.
template class CVeltoBaseFilterTml<CTransformFilter>;
