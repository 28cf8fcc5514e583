/*
 * Maps the Win32 module calls onto the dynamic linker: loading goes through dlopen, and a handle
 * is the base address dladdr reports for an object. Load and FreeLibrary keep a counted list of
 * modules behind one lock and call DllMain while holding it. Lookups by handle, name or address
 * also ask the linker directly, so the executable and libraries linked in the ordinary way can be
 * queried without an entry in the list. A module still attached when the process ends gets its
 * detach from an exit handler that Load registers.
 */
#include "platform/win32/module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/code_pages.h"
#include "platform/win32/file_api.h"
#include "platform/win32/process_info.h"
#include "platform/win32/win_errors.h"

namespace {

// One entry per base address: count is the number of loads not yet freed, while library stays at
// the one linker reference kept here.
struct LoadedModule {
    void* library = nullptr; // one dlopen() reference held for all loads
    HMODULE base = nullptr;
    long count = 0;
    bool attached = false; // DllMain has seen the attach and not yet the detach
    KORVAN_DLLMAIN entry = nullptr;
};

// Loader state lives for the whole process (never destroyed, so exit-time detaches can use it).
// The lock is re-entrant because DllMain may load or query modules, as on Windows.
struct LoaderState {
    std::recursive_mutex lock;
    // Held by pointer so that an entry keeps its address when the vector grows, which happens if
    // DllMain loads another module while Load still uses its entry.
    std::vector<std::unique_ptr<LoadedModule>> modules; // in load order
    std::optional<std::u16string> processPath;
};

LoaderState& State() {
    static LoaderState* state = new LoaderState;
    return *state;
}

LoadedModule* Find(LoaderState& state, HMODULE base) {
    for (auto& module : state.modules)
        if (module->base == base)
            return module.get();
    return nullptr;
}

// Addresses inside one object all give the same base, so the result can serve as a handle; null
// and addresses outside every mapped object give null.
HMODULE BaseOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ExecutableBase() {
    // The kernel passes the address of the executable's program headers as AT_PHDR. It lies inside
    // the executable, so BaseOf turns it into the handle; the value cannot change, hence the
    // static.
    static const HMODULE base = BaseOf(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return base;
}

HMODULE LibraryBase(void* library) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    // The dynamic section lies inside the object, so its address leads to the same base that other
    // address lookups give. Find depends on that equality.
    return BaseOf(map->l_ld);
}

std::string ExecutablePath() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The real file of the module at base, nullopt when base is no module.
std::optional<std::string> RealFile(HMODULE module) {
    if (!module || module == ExecutableBase())
        return ExecutablePath();
    Dl_info info{};
    // dladdr also accepts addresses in the middle of a module, so the base is compared: the handle
    // itself passes, the handle plus 16 does not.
    if (dladdr(module, &info) == 0 || info.dli_fbase != module || !info.dli_fname)
        return std::nullopt;
    std::string path = info.dli_fname;
    if (!path.empty() && path[0] != '/') {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
    return path;
}

// The full path of the module at base as GetModuleFileName reports it (the executable's may be
// the test seam's), nullopt when base is no module.
std::optional<std::u16string> ModulePath(HMODULE module) {
    if (!module || module == ExecutableBase()) {
        LoaderState& state = State();
        std::lock_guard<std::recursive_mutex> hold(state.lock);
        if (state.processPath)
            return state.processPath;
    }
    const std::optional<std::string> file = RealFile(module);
    if (!file)
        return std::nullopt;
    return KorvanToWide(CP_UTF8, *file);
}

void DetachAtExit() {
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    // Newest first, so a module is detached before those loaded earlier. The handler is registered
    // once per new entry and may run repeatedly; clearing attached keeps a module from getting a
    // second detach.
    for (auto it = state.modules.rbegin(); it != state.modules.rend(); ++it) {
        LoadedModule& module = **it;
        if (module.attached && module.entry) {
            module.attached = false;
            module.entry(reinterpret_cast<HINSTANCE>(module.base), DLL_PROCESS_DETACH,
                         reinterpret_cast<LPVOID>(1));
        }
    }
}

// dlopen comes before the list is searched because the base is known only once the object is open.
// Two paths to one file therefore meet in one entry: the second load makes count 2, gives back its
// extra reference and does not call DllMain.
HMODULE Load(const std::string& path) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the module's symbols out of later objects' lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const HMODULE base = LibraryBase(library);
    if (!base) {
        dlclose(library);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (LoadedModule* known = Find(state, base)) {
        ++known->count;
        dlclose(library); // the module's entry already holds a reference
        return base;
    }
    // Entered before DllMain runs, so that calls DllMain makes with its own handle find the
    // module.
    state.modules.push_back(std::make_unique<LoadedModule>());
    LoadedModule& module = *state.modules.back();
    module.library = library;
    module.base = base;
    module.count = 1;
    module.entry = reinterpret_cast<KORVAN_DLLMAIN>(dlsym(library, "DllMain"));
    // Registered after the module's own global objects, so at exit this runs before they are
    // destroyed: DllMain sees the detach with its globals intact.
    std::atexit(DetachAtExit);
    if (module.entry) {
        module.attached = true;
        if (!module.entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_ATTACH, nullptr)) {
            module.entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_DETACH, nullptr);
            // DllMain may have changed the list, so the entry is searched for by base. It is
            // removed before dlclose can unmap the module.
            for (auto it = state.modules.begin(); it != state.modules.end(); ++it) {
                if ((*it)->base == base) {
                    state.modules.erase(it);
                    break;
                }
            }
            dlclose(library);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return base;
}

// Copies text into buffer with GetModuleFileName's truncation rules.
template <typename Char>
DWORD CopyOut(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality already means too small, because the terminator needs a place. A path of 8
    // characters fits a size of 9 and answers 8; with a size of 8 the buffer gets 7 characters and
    // a zero, and the answer 8 equals size, which marks the cut.
    if (text.size() >= size) {
        text.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(KorvanNativePath(path));
}

HMODULE LoadLibraryA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryW(KorvanToWide(CP_ACP, path, std::strlen(path)).c_str());
}

BOOL FreeLibrary(HMODULE module) {
    LoaderState& state = State();
    std::unique_lock<std::recursive_mutex> hold(state.lock);
    LoadedModule* known = Find(state, module);
    if (!known) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (--known->count > 0)
        return TRUE;
    if (known->attached && known->entry) {
        known->attached = false;
        known->entry(reinterpret_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
    }
    // The detach may have changed the list, so the entry is looked up again. Its library pointer
    // is copied out because erasing destroys the entry, and dlclose waits until DllMain has
    // returned.
    void* library = nullptr;
    for (auto it = state.modules.begin(); it != state.modules.end(); ++it) {
        if ((*it)->base == module) {
            library = (*it)->library;
            state.modules.erase(it);
            break;
        }
    }
    if (library)
        dlclose(library);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // Names below 0x10000 are ordinals on Windows; exports have no ordinals here.
    if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = nullptr;
    {
        LoaderState& state = State();
        std::lock_guard<std::recursive_mutex> hold(state.lock);
        if (LoadedModule* known = Find(state, module))
            symbol = dlsym(known->library, name);
        else if (!module || module == ExecutableBase()) {
            void* self = dlopen(nullptr, RTLD_NOW);
            symbol = self ? dlsym(self, name) : nullptr;
            if (self)
                dlclose(self);
        } else {
            Dl_info info{};
            if (dladdr(module, &info) != 0 && info.dli_fbase == module && info.dli_fname) {
                // RTLD_NOLOAD answers a handle only for an object already in memory, so a symbol
                // lookup loads nothing; dlclose drops just the reference taken here.
                if (void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
                    symbol = dlsym(library, name);
                    dlclose(library);
                }
            }
        }
    }
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name)
        return ExecutableBase();
    const std::string wanted = KorvanNativePath(name);
    struct Search {
        const std::string* wanted;
        HMODULE found;
    } search{&wanted, nullptr};
    // The walk stops at the first callback that returns 1. The lambda captures nothing, so that it
    // converts to a C function pointer, and receives the wanted name and the place for the result
    // through Search.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* search = static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name)
                return 0;
            const std::string path = info->dlpi_name;
            const size_t slash = path.rfind('/');
            const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
            if (path != *search->wanted && file != *search->wanted)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                // Any loadable segment's address lies inside the object, so the first one is
                // enough for BaseOf to find the handle.
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    search->found = BaseOf(reinterpret_cast<const void*>(
                        info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (!search.found)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return search.found;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    const std::optional<std::u16string> path = ModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyOut(*path, buffer, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    const std::optional<std::u16string> path = ModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string narrow = KorvanToNarrow(CP_ACP, *path);
    return CopyOut(narrow, buffer, size);
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HINSTANCE KorvanModuleFromAddress(const void* address) {
    return BaseOf(address);
}

std::string KorvanModuleFile(HMODULE module) {
    return RealFile(module).value_or(std::string());
}

void KorvanSetProcessPathForTesting(LPCWSTR path) {
    LoaderState& state = State();
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (path)
        state.processPath = std::u16string(path);
    else
        state.processPath.reset();
}

SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    if (!info || length < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uintptr_t page = pageSize > 0 ? static_cast<uintptr_t>(pageSize) : 4096;
    *info = MEMORY_BASIC_INFORMATION{};
    // The page size is a power of two, so page - 1 covers the offset bits: with 4096, address
    // 0x12345 gives 0x12000.
    info->BaseAddress = reinterpret_cast<PVOID>(reinterpret_cast<uintptr_t>(address) & ~(page - 1));
    info->RegionSize = page;
    info->State = MEM_COMMIT;
    const HMODULE module = BaseOf(address);
    info->AllocationBase = module;
    info->Type = module ? MEM_IMAGE : MEM_PRIVATE;
    // State and protection are not read from the process's memory map; protection and type follow
    // only from whether a module contains the address.
    info->Protect = info->AllocationProtect = module ? PAGE_EXECUTE_READ : PAGE_READONLY;
    return sizeof(MEMORY_BASIC_INFORMATION);
}
