#include "filterbase/module_file_parts.h"

HRESULT GetModuleFileParts(std::u16string* folder, std::u16string* baseName,
                           std::u16string* extension) {
    if (!folder || !baseName || !extension)
        return E_POINTER;
    folder->clear();
    baseName->clear();
    extension->clear();

    // The allocation base of our own code is the module's handle.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(&GetModuleFileParts), &info, sizeof(info)) == 0)
        return E_FAIL;
    WCHAR path[MAX_PATH] = {};
    const DWORD length =
        GetModuleFileNameW(static_cast<HMODULE>(info.AllocationBase), path, MAX_PATH);
    // A path that filled the buffer was cut: it names no file.
    if (length == 0 || length >= MAX_PATH)
        return E_FAIL;

    WCHAR drive[MAX_PATH] = {};
    WCHAR dir[MAX_PATH] = {};
    WCHAR name[MAX_PATH] = {};
    WCHAR ext[MAX_PATH] = {};
    if (_wsplitpath_s(path, drive, MAX_PATH, dir, MAX_PATH, name, MAX_PATH, ext, MAX_PATH) != 0)
        return E_FAIL;
    *folder = std::u16string(drive) + dir;
    if (folder->empty())
        return E_FAIL;
    *baseName = name;
    *extension = ext;
    return S_OK;
}
