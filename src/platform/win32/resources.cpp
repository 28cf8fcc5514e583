/*
 * Implements the Windows resource calls over the cached sets that korvan_resources::Load provides.
 * A find call yields a handle that is the address of an Entry; LoadResource turns it into the
 * address of the data and SizeofResource reads its size, so these two ignore their module
 * argument. Handles stay usable because the cache keeps the sets.
 */
#include "platform/win32/resources.h"

#include <memory>

#include "platform/win32/module_loader.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resource_reader.h"
#include "platform/win32/win_errors.h"

namespace {

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, bool anyLanguage) {
    if (!IS_INTRESOURCE(type) || !IS_INTRESOURCE(name)) {
        SetLastError(!IS_INTRESOURCE(type) ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                           : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string file = KorvanModuleFile(module);
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::shared_ptr<const korvan_resources::ResourceSet> set;
    const DWORD error = korvan_resources::Load(file, &set);
    if (error != ERROR_SUCCESS) {
        // A module file that is missing or malformed is reported as having no resources; other
        // errors pass through unchanged.
        SetLastError(error == ERROR_BAD_FORMAT || error == ERROR_FILE_NOT_FOUND
                         ? ERROR_RESOURCE_DATA_NOT_FOUND
                         : error);
        return nullptr;
    }
    const auto wantedType = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(type));
    const auto wantedId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(name));
    // The flags record how far the search got, which picks the error below. With any language
    // accepted, the first match in section order wins.
    bool typeSeen = false, nameSeen = false;
    for (const korvan_resources::Entry& entry : set->entries) {
        if (entry.type != wantedType)
            continue;
        typeSeen = true;
        if (entry.id != wantedId)
            continue;
        nameSeen = true;
        if (anyLanguage || entry.language == language)
            // Sets are kept for the life of the process, so the entry's address is a stable handle.
            return reinterpret_cast<HRSRC>(const_cast<korvan_resources::Entry*>(&entry));
    }
    SetLastError(!typeSeen   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                             : ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
}

const korvan_resources::Entry* EntryOf(HRSRC resource) {
    return reinterpret_cast<const korvan_resources::Entry*>(resource);
}

} // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    // Find takes the type first, the reverse of this call; both are LPCWSTR, so the compiler would
    // not notice a swap.
    return Find(module, type, name, 0, true);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    return Find(module, type, name, language, language == 0);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(EntryOf(resource)->data);
}

LPVOID LockResource(HGLOBAL loaded) {
    return loaded;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return EntryOf(resource)->size;
}

BOOL FreeResource(HGLOBAL) {
    // FALSE is the success value of this call in Windows; there is nothing to release, as the
    // cache owns the bytes.
    return FALSE;
}
