// The filter template's settings persistence: the texts of its settings names to and from the
// registry (at creation and destruction) and the graph's persistent stream (counted records).
#include "filterbase/base_filter_tml.h"
#include "filterbase/scoped_bstr.h"

#include <cstring>

namespace {

constexpr ULONG kHeaderBytes = 12; // six UTF-16 digits
constexpr int kHeaderChars = 6;

static_assert(sizeof(WCHAR) == 2, "records hold UTF-16 code units");

} // namespace

template <class TBase>
bool CVeltoBaseFilterTml<TBase>::SettingsNames(CVeltoBaseFilterTml* filter,
                                               std::vector<std::u16string>& names) {
    names.clear();
    return filter->GetSettingsName(names) == S_OK && !names.empty();
}

template <class TBase>
HRESULT CVeltoBaseFilterTml<TBase>::LoadSettings(CVeltoBaseFilterTml* filter) {
    if (!filter)
        return E_POINTER;
    std::vector<std::u16string> names;
    if (!SettingsNames(filter, names)) {
        filter->ApplyDefaultSettings();
        return S_OK;
    }
    for (const std::u16string& name : names) {
        const std::string narrow = KorvanToNarrow(CP_THREAD_ACP, name);
        CScopedBstr text;
        if (m_settingsStore.ReadValue(narrow.empty() ? nullptr : narrow.c_str(), text.Out()) !=
                S_OK ||
            FAILED(filter->SetSettingsXml(text.Get()))) {
            filter->ApplyDefaultSettings();
            break;
        }
    }
    return S_OK;
}

template <class TBase>
HRESULT CVeltoBaseFilterTml<TBase>::SaveSettings(CVeltoBaseFilterTml* filter) {
    if (!filter)
        return E_POINTER;
    std::vector<std::u16string> names;
    if (!SettingsNames(filter, names))
        return S_OK;
    for (const std::u16string& name : names) {
        CScopedBstr text;
        if (FAILED(filter->GetSettingsXml(text.Out(), name.c_str())) || text.Length() == 0)
            continue;
        const std::string narrow = KorvanToNarrow(CP_THREAD_ACP, name);
        if (FAILED(
                m_settingsStore.WriteValue(text.Get(), narrow.empty() ? nullptr : narrow.c_str())))
            break;
    }
    return S_OK;
}

template <class TBase>
HRESULT CVeltoBaseFilterTml<TBase>::WriteSettingsRecord(IStream* stream, BSTR text) {
    if (!stream)
        return E_POINTER;
    const UINT length = SysStringLen(text);
    if (length == 0)
        return E_INVALIDARG;
    // In 64 bits: a text near 4 GB must not wrap into a small count.
    const ULONGLONG n = 2ull * length + 2;
    if (n + kHeaderBytes > m_cbRecordLimit)
        return E_OUTOFMEMORY;
    // The reader takes six digits; a longer count would not read back.
    if (n > kMaxRecordText)
        return E_INVALIDARG;
    const ULONG size = static_cast<ULONG>(n) + kHeaderBytes;
    HRESULT hr = m_recordBuffer.Reserve(size);
    if (FAILED(hr))
        return hr;
    m_recordBuffer.Clear(true);
    hr = StringCchPrintfW(reinterpret_cast<WCHAR*>(m_recordBuffer.GetData()), size / 2, u"%06d%s",
                          static_cast<int>(n), static_cast<const WCHAR*>(text));
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream->Write(m_recordBuffer.GetData(), size, &written);
    if (FAILED(hr))
        return hr;
    return written == size ? S_OK : E_FAIL;
}

template <class TBase>
HRESULT CVeltoBaseFilterTml<TBase>::ReadSettingsRecord(IStream* stream, BSTR* text) {
    if (!stream || !text)
        return E_POINTER;
    SysFreeString(*text);
    *text = nullptr;

    // Twelve header bytes and a terminator for the count's parse.
    if (FAILED(m_recordBuffer.Reserve(kHeaderBytes + sizeof(WCHAR))))
        return S_FALSE;
    m_recordBuffer.Clear(true);
    ULONG read = 0;
    if (FAILED(stream->Read(m_recordBuffer.GetData(), kHeaderBytes, &read)))
        return S_FALSE;
    // A stream that ends before the header stores nothing more: the save skipped the texts that
    // were empty or not given. Part of a header is a broken record.
    if (read == 0)
        return S_OK;
    if (read < kHeaderBytes)
        return E_FAIL;
    WCHAR digits[kHeaderChars + 1] = {};
    std::memcpy(digits, m_recordBuffer.GetData(), kHeaderBytes);
    const LONG n = _wtol(digits);
    if (n < 0 || static_cast<ULONG>(n) > m_cbRecordLimit)
        return E_INVALIDARG;

    const ULONG count = static_cast<ULONG>(n);
    if (FAILED(m_recordBuffer.Reserve(count)))
        return S_FALSE;
    m_recordBuffer.Clear(true);
    if (count > 0) {
        read = 0;
        if (FAILED(stream->Read(m_recordBuffer.GetData(), count, &read)) || read < count)
            return S_FALSE;
    }
    // The text ends at its first zero character, never past the stated bytes (an odd last
    // byte is no character).
    const size_t available = count / sizeof(WCHAR);
    const auto* chars = reinterpret_cast<const WCHAR*>(m_recordBuffer.GetData());
    size_t length = 0;
    while (length < available && chars[length] != 0)
        ++length;
    *text = SysAllocStringLen(count ? chars : u"", static_cast<UINT>(length));
    return *text ? S_OK : E_OUTOFMEMORY;
}

template <class TBase> HRESULT CVeltoBaseFilterTml<TBase>::ReadFromStream(IStream* stream) {
    if (!stream)
        return E_POINTER;
    std::vector<std::u16string> names;
    if (!SettingsNames(this, names))
        return S_OK;
    for (size_t i = 0; i < names.size(); ++i) {
        CScopedBstr text;
        const HRESULT hr = ReadSettingsRecord(stream, text.Out());
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE) {
            ApplyDefaultSettings();
            return S_FALSE;
        }
        // Nothing stored from here on. Nothing stored at all means the defaults, as in the
        // registry; names after a record keep what they have.
        if (!text.Get()) {
            if (i == 0)
                ApplyDefaultSettings();
            break;
        }
        // A text the filter refuses leaves its current settings.
        SetSettingsXml(text.Get());
    }
    return S_OK;
}

template <class TBase> HRESULT CVeltoBaseFilterTml<TBase>::WriteToStream(IStream* stream) {
    if (!stream)
        return E_POINTER;
    std::vector<std::u16string> names;
    if (!SettingsNames(this, names))
        return S_OK;
    for (const std::u16string& name : names) {
        CScopedBstr text;
        if (FAILED(GetSettingsXml(text.Out(), name.c_str())) || text.Length() == 0)
            continue;
        // A record that cannot be written ends the save, and the save reports it.
        const HRESULT hr = WriteSettingsRecord(stream, text.Get());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

template <class TBase> int CVeltoBaseFilterTml<TBase>::SizeMax() {
    return static_cast<int>(m_cbRecordLimit);
}

// This file's members of the one instantiation the module uses.
template bool CVeltoBaseFilterTml<CTransformFilter>::SettingsNames(CVeltoBaseFilterTml*,
                                                                   std::vector<std::u16string>&);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::LoadSettings(CVeltoBaseFilterTml*);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::SaveSettings(CVeltoBaseFilterTml*);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::WriteSettingsRecord(IStream*, BSTR);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::ReadSettingsRecord(IStream*, BSTR*);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::ReadFromStream(IStream*);
template HRESULT CVeltoBaseFilterTml<CTransformFilter>::WriteToStream(IStream*);
template int CVeltoBaseFilterTml<CTransformFilter>::SizeMax();
