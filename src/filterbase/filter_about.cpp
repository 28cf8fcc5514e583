/*
 * Answers the About queries of a filter from a record parsed once out of the module's own version
 * resource, plus fixed vendor texts. The three interface methods call the loader before anything
 * else; it fills the row list and the two version arrays under a lock, and the callers then read
 * them without it. That works because a record marked as loaded is no longer written. Texts handed
 * out are fresh copies, so a caller can free them without touching the stored rows.
 */
#include "filterbase/filter_about.h"

#include "filterbase/module_file_parts.h"
#include "filterbase/module_identity.h"
#include "filterbase/simple_buffer.h"

#include <new>

namespace {

// Pairs a lookup key with its display text, since the key itself, such as "LegalCopyright", is not
// what a row shows.
struct VersionRowName {
    const WCHAR* key;  // the string entry of the version resource
    const WCHAR* name; // the row name shown for it
};

// Table order decides row order. Two display names occur twice: an entry for "ProductVersionMain"
// and one for "ProductVersion" both become "Product Version" rows, so a row name does not identify
// a row.
const VersionRowName kVersionRows[] = {
    {u"ProductVersionMain", u"Product Version"}, {u"FileVersionMain", u"File Version"},
    {u"ProductName", u"Product Name"},           {u"CompanyName", u"Company Name"},
    {u"LegalCopyright", u"Legal Copyright"},     {u"ProductVersion", u"Product Version"},
    {u"FileVersion", u"File Version"},           {u"Comments", u"Comments"},
    {u"OriginalFilename", u"Original Filename"}, {u"InternalName", u"Internal Name"},
    {u"FileDescription", u"File Description"},   {u"LegalTrademarks", u"Legal Trademarks"},
    {u"PrivateBuild", u"Private Build"},         {u"SpecialBuild", u"Special Build"},
};

// Unpacks the two 32-bit halves of a version, most significant part first: ms 0x00010002 and ls
// 0x000B03FB give 1, 2, 11, 1019.
void SplitVersion(DWORD ms, DWORD ls, WORD out[4]) {
    out[0] = HIWORD(ms);
    out[1] = LOWORD(ms);
    out[2] = HIWORD(ls);
    out[3] = LOWORD(ls);
}

} // namespace

// Works in two passes over one resource block: the binary fixed information first, then the string
// entries. The block is local, so whatever is kept must be copied out before returning.
HRESULT CVeltoBaseFilterAbout::LoadVersionInfo() {
    std::lock_guard<std::mutex> lock(m_loadLock);
    if (m_bLoaded)
        return S_OK;
    // Starts from an empty record, because an earlier attempt that ran out of memory may have left
    // some rows behind.
    m_wLanguage = m_wCodePage = 0;
    for (int i = 0; i < 4; ++i)
        m_productVersion[i] = m_fileVersion[i] = 0;
    m_rows.clear();

    std::u16string folder, name, extension;
    HRESULT hr = GetModuleFileParts(&folder, &name, &extension);
    if (FAILED(hr))
        return hr;
    const std::u16string path = folder + name + extension;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return E_FAIL;
    CDSFSimpleBuffer block;
    // Keeps the addition below from wrapping to a tiny buffer size.
    if (size > UINT32_MAX - 2)
        return E_OUTOFMEMORY;
    // The two extra bytes, zeroed below, leave one zero WCHAR after the resource data.
    hr = block.Reserve(size + 2);
    if (FAILED(hr))
        return hr;
    block.Clear(true);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.GetData()))
        return E_FAIL;

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.GetData(), u"\\", &value, &length) && value &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        SplitVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS, m_productVersion);
        SplitVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS, m_fileVersion);
    }

    // Growing the row list can throw; the handler turns that into an HRESULT and drops the partial
    // list.
    try {
        const std::pair<const WCHAR*, const WORD*> fixedRows[] = {
            {u"Product Version", m_productVersion}, {u"File Version", m_fileVersion}};
        for (const auto& row : fixedRows) {
            WCHAR text[MAX_PATH];
            // As ints: C would promote the 16-bit parts before formatting them.
            hr = StringCchPrintfW(text, MAX_PATH, u"%d.%d.%d.%d", int{row.second[0]},
                                  int{row.second[1]}, int{row.second[2]}, int{row.second[3]});
            if (FAILED(hr))
                return hr;
            CScopedBstr rowName(SysAllocString(row.first));
            CScopedBstr rowValue(SysAllocString(text));
            if (!rowName.Get() || !rowValue.Get())
                return E_OUTOFMEMORY;
            // Moving passes ownership of both strings to the list, which frees them when it is
            // cleared.
            m_rows.emplace_back(std::move(rowName), std::move(rowValue));
        }

        // A translation is two WORDs, language then code page, hence the four bytes. Only the
        // first one is used, and a resource without any still loads with the two fixed rows.
        if (VerQueryValueW(block.GetData(), u"\\VarFileInfo\\Translation", &value, &length) &&
            value && length >= 4) {
            const auto* translation = static_cast<const WORD*>(value);
            m_wLanguage = translation[0];
            m_wCodePage = translation[1];
            for (const VersionRowName& entry : kVersionRows) {
                WCHAR query[MAX_PATH];
                // Both ids go in as four hex digits: language 0x0407 and code page 0x04B0 with
                // "CompanyName" ask for \StringFileInfo\040704b0\CompanyName.
                if (FAILED(StringCchPrintfW(query, MAX_PATH, u"\\StringFileInfo\\%04x%04x\\%s",
                                            m_wLanguage, m_wCodePage, entry.key)))
                    continue;
                // A missing entry adds no row, so the index of later rows depends on which entries
                // the resource has.
                if (!VerQueryValueW(block.GetData(), query, &value, &length) || !value)
                    continue;
                // length counts the terminator; the text ends at its first zero either way.
                const auto* found = static_cast<const WCHAR*>(value);
                UINT chars = 0;
                // The length bound comes first, so a text without a terminator is not read past
                // its end. "1.0" with length 4 stops at 3 characters.
                while (chars < length && found[chars] != 0)
                    ++chars;
                CScopedBstr rowName(SysAllocString(entry.name));
                CScopedBstr rowValue(SysAllocStringLen(found, chars));
                if (!rowName.Get() || !rowValue.Get())
                    return E_OUTOFMEMORY;
                m_rows.emplace_back(std::move(rowName), std::move(rowValue));
            }
        }
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        return E_OUTOFMEMORY;
    }
    // Set last, so that a failure on the way leaves the flag false and the next call loads again.
    m_bLoaded = !m_rows.empty();
    return S_OK;
}

HRESULT CVeltoBaseFilterAbout::GetVendorInfo(BSTR* vendor, BSTR* description, BSTR* webAddress) {
    const HRESULT hr = LoadVersionInfo();
    if (FAILED(hr))
        return hr;
    const std::pair<BSTR*, const WCHAR*> outs[] = {{vendor, korvan::identity::kCompanyName},
                                                   {description, korvan::identity::kCompanyName},
                                                   {webAddress, korvan::identity::kWebAddress}};
    // All texts are made before any out is set, so a failure leaves the outs untouched.
    CScopedBstr texts[3];
    // An out the caller passed as NULL is skipped here and again below; its slot stays empty.
    for (int i = 0; i < 3; ++i) {
        if (!outs[i].first)
            continue;
        texts[i].Reset(SysAllocString(outs[i].second));
        if (!texts[i].Get())
            return E_OUTOFMEMORY;
    }
    // Detach gives the string to the caller; without it the local array would free it on return.
    for (int i = 0; i < 3; ++i)
        if (outs[i].first)
            *outs[i].first = texts[i].Detach();
    return S_OK;
}

HRESULT CVeltoBaseFilterAbout::GetVersion(DWORD* major, DWORD* minor, DWORD* build, DWORD* revision,
                                          BSTR* comments) {
    const HRESULT hr = LoadVersionInfo();
    if (FAILED(hr))
        return hr;
    // Same order as the stored parts, most significant first, so one index serves both arrays.
    DWORD* const parts[] = {major, minor, build, revision};
    for (int i = 0; i < 4; ++i)
        if (parts[i])
            *parts[i] = m_fileVersion[i];
    if (comments) {
        *comments = nullptr;
        CScopedBstr key(SysAllocString(u"Comments"));
        // The comments text has no field of its own, so it is searched by display name; the first
        // match wins and the out stays NULL without one.
        for (const auto& row : m_rows) {
            if (VarBstrCmp(row.first.Get(), key.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
                *comments = SysAllocStringLen(row.second.Get(), row.second.Length());
                break;
            }
        }
    }
    return S_OK;
}

// Clears both outs before loading, so they are NULL even when the load fails.
HRESULT CVeltoBaseFilterAbout::GetFileProperty(LONG index, BSTR* name, BSTR* value) {
    if (!name || !value)
        return E_POINTER;
    *name = nullptr;
    *value = nullptr;
    const HRESULT hr = LoadVersionInfo();
    if (FAILED(hr))
        return hr;
    return GetVersionRow(index, name, value);
}

// Does not load by itself: before a successful load the list is empty and any index is past the
// end.
HRESULT CVeltoBaseFilterAbout::GetVersionRow(LONG index, BSTR* name, BSTR* value) {
    if (!name || !value)
        return E_POINTER;
    *name = nullptr;
    *value = nullptr;
    // A negative index turns into a huge unsigned number, so the one comparison rejects both ends:
    // -1 is past the last row.
    const ULONG row = static_cast<ULONG>(index);
    if (row >= m_rows.size())
        return VFW_S_NO_MORE_ITEMS;
    // Both copies are made before either out is set, so the caller gets a full pair or two NULLs.
    CScopedBstr rowName(SysAllocStringLen(m_rows[row].first.Get(), m_rows[row].first.Length()));
    CScopedBstr rowValue(SysAllocStringLen(m_rows[row].second.Get(), m_rows[row].second.Length()));
    if (!rowName.Get() || !rowValue.Get())
        return E_FAIL;
    *name = rowName.Detach();
    *value = rowValue.Detach();
    return S_OK;
}
