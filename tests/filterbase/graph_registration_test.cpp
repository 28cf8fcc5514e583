// The debug registration of filter graphs in the Running Object Table, against a temporary
// hive: the switch's forms, the entry's name, and one entry per object at most.
#include "filterbase/graph_registration.h"
#include "filterbase/module_file_parts.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvan::testing::ComPtr;
using korvan::testing::TempRegistry;

// The display names of the table's entries.
std::vector<std::u16string> RunningNames() {
    // Lists what is registered at the moment of the call, so it has to be called again after each
    // change.
    std::vector<std::u16string> names;
    ComPtr<IRunningObjectTable> table;
    EXPECT_EQ(GetRunningObjectTable(0, table.Out()), S_OK);
    ComPtr<IEnumMoniker> entries;
    EXPECT_EQ(table->EnumRunning(entries.Out()), S_OK);
    ComPtr<IMoniker> moniker;
    while (entries->Next(1, moniker.Out(), nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        // A moniker that cannot give its name is left out. The name is allocated for the caller
        // and is copied before it is freed.
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name)) && name) {
            names.emplace_back(name);
            CoTaskMemFree(name);
        }
    }
    return names;
}

// Each test gets its own filter graph and its own temporary registry, in which the switch is off
// until a test sets it.
class GraphRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFilterGraph, m_graph.OutVoid()),
                  S_OK);
        std::u16string folder, name, extension;
        ASSERT_EQ(GetModuleFileParts(&folder, &name, &extension), S_OK);
        // The key is named after the module's file, with name and extension joined directly and
        // the folder left out, so the switch applies to one module and not to the whole system.
        m_key = u"SOFTWARE\\Microsoft\\DirectShow\\Debug\\" + name + extension;
    }
    // Sets "CUSTOM1" under the module's debug key.
    void SetSwitch(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"CUSTOM1", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SwitchOn() {
        const DWORD on = 255;
        SetSwitch(REG_DWORD, &on, sizeof(on));
    }
    // The entry's expected name for a graph.
    static std::u16string EntryName(IUnknown* graph) {
        ComPtr<IUnknown> unknown;
        unknown.QueryFrom(graph, IID_IUnknown);
        WCHAR item[256];
        StringCchPrintfW(item, 256, u"!FilterGraph %08x pid %08x",
                         reinterpret_cast<DWORD_PTR>(unknown.Get()), GetCurrentProcessId());
        return item;
    }
    // Counts the matches instead of stopping at the first, so a duplicate entry gives 2 and fails
    // a test that expects 1.
    static size_t Count(const std::u16string& name) {
        size_t n = 0;
        for (const std::u16string& entry : RunningNames())
            n += entry == name;
        return n;
    }

    // Declared first, so it is constructed before the graph and destroyed after it.
    TempRegistry m_registry;
    ComPtr<IFilterGraph> m_graph;
    std::u16string m_key;
};

TEST_F(GraphRegistrationTest, TheSwitchIsCustom1OfTwoHundredFiftyFive) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
        // The whole value must equal 255, not just its low byte: FF 01 is 511 and stays off. The
        // value's type does not matter, as a single binary FF counts as on, but eight bytes do
        // not, even though they also hold 255.
        bool on;
    } cases[] = {
        {"DWORD 255", REG_DWORD, {0xFF, 0, 0, 0}, true},
        {"DWORD 254", REG_DWORD, {0xFE, 0, 0, 0}, false},
        {"DWORD 0x1FF", REG_DWORD, {0xFF, 1, 0, 0}, false},
        {"one byte 0xFF", REG_BINARY, {0xFF}, true},
        {"eight bytes", REG_BINARY, {0xFF, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty", REG_BINARY, {}, false},
    };
    // Has to come before the loop, whose first SetSwitch creates the key.
    EXPECT_FALSE(CVeltoGraphRegistration::IsEnabled()); // no key at all
    for (const Case& c : cases) {
        SetSwitch(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(CVeltoGraphRegistration::IsEnabled(), c.on) << c.name;
    }
}

TEST_F(GraphRegistrationTest, JoiningEntersTheGraphAndLeavingRemovesIt) {
    SwitchOn();
    const std::u16string name = EntryName(m_graph.Get());
    {
        CVeltoGraphRegistration registration;
        // With no entry to remove, Revoke does nothing and returns S_FALSE, so it can be called at
        // any time.
        EXPECT_EQ(registration.Revoke(), S_FALSE);
        ASSERT_EQ(registration.Register(m_graph.Get()), S_OK);
        EXPECT_NE(registration.GetCookie(), 0u);
        EXPECT_EQ(Count(name), 1u);

        // The table keeps the graph alive while the entry exists.
        ComPtr<IRunningObjectTable> table;
        ASSERT_EQ(GetRunningObjectTable(0, table.Out()), S_OK);
        ComPtr<IMoniker> moniker;
        // An item moniker's display name is the delimiter followed by the item. The delimiter is
        // passed separately, so the leading "!" is skipped in the name.
        ASSERT_EQ(CreateItemMoniker(u"!", name.c_str() + 1, moniker.Out()), S_OK);
        ComPtr<IUnknown> object;
        ASSERT_EQ(table->GetObject(moniker.Get(), object.Out()), S_OK);
        ComPtr<IUnknown> graphUnknown;
        // The table hands back an IUnknown, so the graph has to be compared by the same interface.
        graphUnknown.QueryFrom(m_graph.Get(), IID_IUnknown);
        EXPECT_EQ(object.Get(), graphUnknown.Get());

        EXPECT_EQ(registration.Revoke(), S_OK);
        EXPECT_EQ(registration.GetCookie(), 0u);
        EXPECT_EQ(Count(name), 0u);
        // Registers once more after the revoke, so that an entry exists when the object goes out
        // of scope.
        ASSERT_EQ(registration.Register(m_graph.Get()), S_OK);
    }
    // Destruction revokes.
    EXPECT_EQ(Count(name), 0u);
}

TEST_F(GraphRegistrationTest, ASecondGraphReplacesTheFirst) {
    SwitchOn();
    ComPtr<IFilterGraph> second;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                               second.OutVoid()),
              S_OK);
    CVeltoGraphRegistration registration;
    ASSERT_EQ(registration.Register(m_graph.Get()), S_OK);
    // The object holds one cookie, so the first entry has to be revoked before the second is made;
    // otherwise nothing could remove it later.
    ASSERT_EQ(registration.Register(second.Get()), S_OK);
    // Both graphs are still alive, so their addresses and thus their entry names differ, and a
    // count of 0 can only mean that the first entry is gone.
    EXPECT_EQ(Count(EntryName(m_graph.Get())), 0u);
    EXPECT_EQ(Count(EntryName(second.Get())), 1u);
}

TEST_F(GraphRegistrationTest, SwitchedOffRegistersNothingAndDropsAnEarlierEntry) {
    SwitchOn();
    const std::u16string name = EntryName(m_graph.Get());
    CVeltoGraphRegistration registration;
    ASSERT_EQ(registration.Register(m_graph.Get()), S_OK);
    const DWORD off = 1;
    SetSwitch(REG_DWORD, &off, sizeof(off));
    // The switch is read at each Register call. Switched off, the call still drops the earlier
    // entry and clears the cookie before it returns S_FALSE.
    EXPECT_EQ(registration.Register(m_graph.Get()), S_FALSE);
    EXPECT_EQ(Count(name), 0u);
    EXPECT_EQ(registration.GetCookie(), 0u);
    SwitchOn();
    // The switch is on again, so it is the null graph that decides this result.
    EXPECT_EQ(registration.Register(nullptr), E_POINTER);
}

} // namespace
