/*
 * Checks loading of shared modules through the Windows calls, with a small test module that
 * records its attach and detach events. Handles are counted: loading the same path again gives the
 * same handle, and the module goes away with the last release. The module also writes its events
 * to an environment variable, which can still be read once its code is unloaded. The remaining
 * tests cover failed loads, missing exports and the way addresses and handles lead back to a file
 * name.
 */
#include "platform/win32/module_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/file_api.h"
#include "platform/win32/process_info.h"
#include "platform/win32/win_errors.h"
#include "test_paths.h"

namespace {

const std::u16string kModulePath = WidePath(KORVAN_TEST_MODULE_PATH);

// Casts an export to the function type the caller names. Nothing checks that type, so it has to
// match the module's definition, and the pointer is valid just while the module stays loaded.
template <typename Function> Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

TEST(ModuleLoader, DllMainSeesTheFirstLoadAndTheLastRelease) {
    // Removes a log left by an earlier test, because the variable outlives the module.
    unsetenv("KORVAN_TEST_MODULE_LOG");
    HMODULE first = LoadLibraryW(kModulePath.c_str());
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryW(kModulePath.c_str());
    EXPECT_EQ(first, second);
    auto events = Export<const char* (*)()>(first, "TestModuleEvents");
    auto instance = Export<HINSTANCE (*)()>(first, "TestModuleInstance");
    auto ownHandle = Export<HINSTANCE (*)()>(first, "TestModuleOwnHandle");
    auto seenPath = Export<const char16_t* (*)()>(first, "TestModulePathSeenOnAttach");
    // Stops here if an export is missing; the calls below would otherwise go through a null
    // pointer.
    ASSERT_TRUE(events && instance && ownHandle && seenPath);
    EXPECT_STREQ(events(), "attach;");
    // The instance DllMain got is the module's base: any address inside leads back to it.
    EXPECT_EQ(instance(), first);
    EXPECT_EQ(ownHandle(), first);
    EXPECT_EQ(std::u16string(seenPath()), kModulePath);

    WCHAR path[MAX_PATH];
    // The returned length leaves out the terminator.
    EXPECT_EQ(GetModuleFileNameW(first, path, MAX_PATH), kModulePath.size());
    EXPECT_EQ(std::u16string(path), kModulePath);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_STREQ(events(), "attach;") << "only the last release detaches";
    EXPECT_TRUE(FreeLibrary(first));
    // The module's own functions are gone by now, so the log is read from the environment.
    EXPECT_STREQ(std::getenv("KORVAN_TEST_MODULE_LOG"), "attach;detach;");
    // A handle that has been fully released is recognised and refused.
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Loaded again, the module starts afresh: its globals were unloaded with it.
    HMODULE again = LoadLibraryW(kModulePath.c_str());
    ASSERT_NE(again, nullptr);
    // The earlier pointers belong to the unloaded copy, so the export is looked up again.
    events = Export<const char* (*)()>(again, "TestModuleEvents");
    EXPECT_STREQ(events(), "attach;");
    FreeLibrary(again);
}

TEST(ModuleLoader, ARefusedAttachFailsTheLoad) {
    // The variable tells the test module to refuse its attach.
    setenv("KORVAN_TEST_MODULE_REFUSE", "1", 1);
    unsetenv("KORVAN_TEST_MODULE_LOG");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(kModulePath.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // As on Windows, a refused attach is followed by the detach before the module goes.
    EXPECT_STREQ(std::getenv("KORVAN_TEST_MODULE_LOG"), "attach;detach;");
    // Later loads in this process would be refused too if the variable stayed set.
    unsetenv("KORVAN_TEST_MODULE_REFUSE");
}

TEST(ModuleLoader, MissingModulesAndSymbolsAreErrors) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"/nonexistent/module.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    HMODULE module = LoadLibraryA(KORVAN_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Windows allows a small number in place of the name, meaning an ordinal; here that gives
    // null.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr) << "no ordinals here";
    FreeLibrary(module);
}

TEST(ModuleLoader, TheProcessPathComesFromProcOrTheTestSeam) {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(path[0], u'/');
    // The path has to end in the test program's name, which is 11 characters long.
    EXPECT_EQ(KorvanNativePath(path).find("win32_tests"), KorvanNativePath(path).size() - 11);
    // The executable's own handle names the same file.
    WCHAR viaHandle[MAX_PATH];
    GetModuleFileNameW(GetModuleHandleW(nullptr), viaHandle, MAX_PATH);
    EXPECT_EQ(std::u16string(viaHandle), std::u16string(path));
    // A function compiled into the test program leads back to the program's own module.
    EXPECT_EQ(KorvanModuleFromAddress(reinterpret_cast<const void*>(&WidePath)),
              GetModuleHandleW(nullptr));

    // Overrides the reported path for the whole process, so it must be undone at the end of the
    // test.
    KorvanSetProcessPathForTesting(u"C:\\Windows\\EXPLORER.EXE");
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), 23u);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\EXPLORER.EXE");
    char narrow[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, MAX_PATH), 23u);
    EXPECT_STREQ(narrow, "C:\\Windows\\EXPLORER.EXE");
    // A buffer too small is filled, terminated, and the answer is its size.
    WCHAR small[8];
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Eight units hold seven characters and the terminator.
    EXPECT_EQ(std::u16string(small), u"C:\\Wind");
    // Null removes the override and the real path is reported again.
    KorvanSetProcessPathForTesting(nullptr);
    GetModuleFileNameW(nullptr, small, 8);
    EXPECT_EQ(small[0], u'/');
}

TEST(ModuleLoader, AnAddressThatIsNoModuleHasNoName) {
    int onTheStack = 0;
    EXPECT_EQ(KorvanModuleFromAddress(&onTheStack), nullptr);
    WCHAR path[MAX_PATH];
    // A stack address passed as a handle gives length 0 and an error, not a wrong name.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&onTheStack), path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(reinterpret_cast<const void*>(&WidePath), &info, sizeof info),
              sizeof info);
    // For an address inside a module, the allocation base equals the module handle.
    EXPECT_EQ(info.AllocationBase, GetModuleHandleW(nullptr));
    EXPECT_EQ(info.Type, MEM_IMAGE);
    // A structure size one byte short is refused with 0.
    EXPECT_EQ(VirtualQuery(&onTheStack, &info, sizeof info - 1), 0u);
}

} // namespace
