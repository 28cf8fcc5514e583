// The module entry: its class table, its registration records, the init
// routine, the class factory exports, and self-registration, both linked in
// and as the shared library COM loads.
#include "module/cpu_dispatch.h"
#include "module/factory_templates.h"
#include "module/module_entry.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/temp_registry.h"

#include "platform/ipp/ipp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvan::module::kAboutPageClsid;
using korvan::module::kDecoderClsid;
using korvan::module::kEncoderClsid;
using korvan::testing::ComPtr;
using korvan::testing::TempRegistry;
using korvan::testing::Widen;

// The path is relative to HKEY_CLASSES_ROOT, and GuidText supplies the braces.
std::u16string ClsidKey(REFCLSID clsid) {
    return u"CLSID\\" + GuidText(clsid);
}

// Filter records sit under the DirectShow filter category, one key for each filter, named by its
// CLSID. They are separate from the class's own key from ClsidKey.
std::u16string InstanceKey(REFCLSID clsid) {
    return u"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\" + GuidText(clsid);
}

// Any failure to open counts as absent, not just a missing key.
bool KeyExists(const std::u16string& path) {
    RegistryKey key;
    return key.Open(HKEY_CLASSES_ROOT, path, KEY_READ) == ERROR_SUCCESS;
}

// A null name reads the key's default value. A missing key or value gives an empty string, so
// comparing with a non-empty text also checks that the value exists.
std::u16string StringValue(const std::u16string& path, LPCWSTR name) {
    RegistryKey key;
    std::u16string value;
    if (key.Open(HKEY_CLASSES_ROOT, path, KEY_READ) == ERROR_SUCCESS)
        key.QueryString(name, value);
    return value;
}

// The module's code is linked into the test program, so the address of any function here leads to
// the handle of the program itself. Its path is the one registration has to write.
HINSTANCE ThisModule() {
    return KorvanModuleFromAddress(reinterpret_cast<void*>(&ThisModule));
}

TEST(ModuleTable, ListsTheThreeClassesInOrder) {
    // Asserted because the loop below indexes the table up to 2.
    ASSERT_EQ(g_cTemplates, 3);
    struct Row {
        const char16_t* name;
        const CLSID* clsid;
        const AMOVIESETUP_FILTER* setup;
    } rows[] = {
        {u"Korvan Decoder", &kDecoderClsid, &korvan::module::kDecoderSetup},
        {u"About", &kAboutPageClsid, nullptr},
        {u"Korvan Encoder", &kEncoderClsid, &korvan::module::kEncoderSetup},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::u16string(g_Templates[i].m_Name), rows[i].name);
        EXPECT_TRUE(IsEqualGUID(*g_Templates[i].m_ClsID, *rows[i].clsid));
        EXPECT_EQ(g_Templates[i].m_lpfnInit, &InitCpuDispatch);
        // The pointers themselves are compared. About has none, and so registration gives it a COM
        // class entry but no filter record.
        EXPECT_EQ(g_Templates[i].m_pAMovieSetup_Filter, rows[i].setup);
    }
    // The rows above compare the table with the same constants, so they would not notice a changed
    // constant. The text pins the values, which registered systems and stored graphs refer to.
    // Decoder and encoder differ only in the last digit.
    EXPECT_EQ(GuidText(kDecoderClsid), u"{872BA198-578D-472D-B91A-A2CD7F0168C1}");
    EXPECT_EQ(GuidText(kAboutPageClsid), u"{1E776044-2920-4EAB-9B36-25409469AEAA}");
    EXPECT_EQ(GuidText(kEncoderClsid), u"{872BA198-578D-472D-B91A-A2CD7F0168C0}");
}

void ExpectPin(const AMOVIESETUP_PIN& pin, const char16_t* name, BOOL rendered, BOOL output,
               std::vector<GUID> subtypes) {
    // Checks one pin record, with its media types in the given order. An ASSERT in here leaves
    // only this helper; the calling test goes on.
    EXPECT_EQ(std::u16string(pin.strName), name);
    EXPECT_EQ(pin.bRendered, rendered);
    EXPECT_EQ(pin.bOutput, output);
    EXPECT_FALSE(pin.bZero);
    EXPECT_FALSE(pin.bMany);
    ASSERT_NE(pin.clsConnectsToFilter, nullptr);
    // The field points to a null CLSID instead of being a null pointer.
    EXPECT_TRUE(IsEqualGUID(*pin.clsConnectsToFilter, CLSID_NULL));
    EXPECT_EQ(pin.strConnectsToPin, nullptr);
    ASSERT_EQ(pin.nMediaTypes, subtypes.size());
    for (size_t i = 0; i < subtypes.size(); ++i) {
        EXPECT_TRUE(IsEqualGUID(*pin.lpMediaType[i].clsMajorType, MEDIATYPE_Video));
        EXPECT_TRUE(IsEqualGUID(*pin.lpMediaType[i].clsMinorType, subtypes[i])) << i;
    }
}

TEST(ModuleTable, DecoderRecordTakesEightFourCCsAndGivesFourFormats) {
    const AMOVIESETUP_FILTER& decoder = korvan::module::kDecoderSetup;
    // This is MERIT_PREFERRED, above the merit of ordinary filters, so the mapper offers the
    // decoder early.
    EXPECT_EQ(decoder.dwMerit, 0x00800000u);
    EXPECT_EQ(std::u16string(decoder.strName), u"Korvan Decoder");
    ASSERT_EQ(decoder.nPins, 2u);
    std::vector<GUID> fourccs;
    // A subtype holds the character codes of its FourCC, so "h264" and "H264" are different GUIDs
    // and both spellings need an entry. ExpectPin compares by position, so the order counts too.
    for (const char* code : {"x264", "X264", "h264", "H264", "t264", "T264", "vssh", "VSSH"})
        fourccs.push_back(FourCCSubtype(MakeFourCC(code[0], code[1], code[2], code[3])));
    ExpectPin(decoder.lpPin[0], u"Input", TRUE, FALSE, fourccs);
    // Entry 3 is "H264". Its bytes 48 32 36 34, read as a little-endian number, give the first
    // field 34363248; the rest is the fixed tail shared by FourCC subtypes.
    EXPECT_EQ(GuidText(*decoder.lpPin[0].lpMediaType[3].clsMinorType),
              u"{34363248-0000-0010-8000-00AA00389B71}");
    ExpectPin(decoder.lpPin[1], u"Output", FALSE, TRUE,
              {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32});
}

TEST(ModuleTable, EncoderRecordTakesAnyVideo) {
    const AMOVIESETUP_FILTER& encoder = korvan::module::kEncoderSetup;
    // Below MERIT_DO_NOT_USE, so a graph that looks for filters by itself passes the encoder over,
    // although its pins take any video.
    EXPECT_EQ(encoder.dwMerit, 0x00100000u);
    ASSERT_EQ(encoder.nPins, 2u);
    // GUID_NULL as the subtype is a wildcard for the mapper.
    ExpectPin(encoder.lpPin[0], u"Input", TRUE, FALSE, {GUID_NULL});
    ExpectPin(encoder.lpPin[1], u"Output", FALSE, TRUE, {GUID_NULL});
}

TEST(ModuleEntry, AttachSelectsTheProcessorPathOnce) {
    const HINSTANCE self = ThisModule();
    // Nothing selects the path before an attach (another test may have attached).
    EXPECT_LE(KorvanIppStaticInitCalls(), 1);
    // Attaching sets the module handle and the platform and selects the processor path. The count
    // is 1 afterwards whether or not an earlier test in this process attached already.
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(g_hInst, self);
    EXPECT_EQ(g_amPlatform, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(KorvanIppStaticInitCalls(), 1);
    // A detach does not undo the selection, so the second attach must leave the count at 1.
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_DETACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(KorvanIppStaticInitCalls(), 1);
}

TEST(ModuleEntry, HandsOutAFactoryForEveryClass) {
    for (const CLSID* clsid : {&kDecoderClsid, &kAboutPageClsid, &kEncoderClsid}) {
        // Held by the loop body, so each factory is released before the next class is asked for
        // and none is left for the unload check further down.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(DllGetClassObject(*clsid, IID_IClassFactory, factory.OutVoid()), S_OK);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // a live factory keeps the module
        // The factory itself serves as the outer object. Aggregation has to be refused before
        // anything is made, so object stays null.
        ComPtr<IUnknown> object;
        // Aggregation is asked for with IUnknown only, whatever the class.
        EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IBaseFilter, object.OutVoid()),
                  E_NOINTERFACE);
        EXPECT_FALSE(object);
    }
    // Every class is made by its factory, and answers for its own CLSID.
    for (const CLSID* clsid : {&kDecoderClsid, &kEncoderClsid}) {
        // Only the two filters are created here, since the request is for IBaseFilter.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(DllGetClassObject(*clsid, IID_IClassFactory, factory.OutVoid()), S_OK);
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()), S_OK);
        // Starts as the null GUID, so a GetClassID that fails cannot match by accident.
        CLSID own{};
        EXPECT_EQ(filter->GetClassID(&own), S_OK);
        EXPECT_TRUE(IsEqualGUID(own, *clsid));
    }
    // The objects and factories above are out of scope. The count covers the whole module, so an
    // object leaked by an earlier test would show here as well.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ComPtr<IUnknown> none;
    // An unknown class and a known class asked for the wrong interface give different errors.
    EXPECT_EQ(DllGetClassObject(CLSID_FilterGraph, IID_IClassFactory, none.OutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(DllGetClassObject(kDecoderClsid, IID_IBaseFilter, none.OutVoid()), E_NOINTERFACE);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(kDecoderClsid, IID_IUnknown, factory.OutVoid()), S_OK);
    factory->LockServer(TRUE);
    // With the factory released, nothing but the lock is left to hold the module.
    factory.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // the lock alone keeps it
    // The lock is counted for the module and not for the factory that set it, so a second factory
    // can take it off.
    ASSERT_EQ(DllGetClassObject(kDecoderClsid, IID_IClassFactory, factory.OutVoid()), S_OK);
    factory->LockServer(FALSE);
    factory.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Everything self-registration writes, and what unregistration leaves.
void ExpectRegistered(const std::u16string& modulePath) {
    // Walks the table linked into the test. For the shared library this still holds, because it is
    // built with the same three classes.
    for (int i = 0; i < g_cTemplates; ++i) {
        const std::u16string key = ClsidKey(*g_Templates[i].m_ClsID);
        EXPECT_EQ(StringValue(key, nullptr), g_Templates[i].m_Name);
        EXPECT_EQ(StringValue(key + u"\\InprocServer32", nullptr), modulePath);
        EXPECT_EQ(StringValue(key + u"\\InprocServer32", u"ThreadingModel"), u"Both");
    }
    EXPECT_EQ(StringValue(InstanceKey(kDecoderClsid), u"FriendlyName"), u"Korvan Decoder");
    EXPECT_EQ(StringValue(InstanceKey(kDecoderClsid), u"CLSID"), GuidText(kDecoderClsid));
    EXPECT_EQ(StringValue(InstanceKey(kEncoderClsid), u"FriendlyName"), u"Korvan Encoder");
    EXPECT_FALSE(KeyExists(InstanceKey(kAboutPageClsid))); // a page has no filter record
}

// Both places have to be empty: the class keys and the filter records. About is missing from the
// second pair because it has no record to begin with.
void ExpectUnregistered() {
    for (int i = 0; i < g_cTemplates; ++i)
        EXPECT_FALSE(KeyExists(ClsidKey(*g_Templates[i].m_ClsID)));
    EXPECT_FALSE(KeyExists(InstanceKey(kDecoderClsid)));
    EXPECT_FALSE(KeyExists(InstanceKey(kEncoderClsid)));
}

// The display names of the filters the mapper offers for H.264 video.
std::vector<std::u16string> FiltersForH264(BOOL exact, DWORD merit = 0) {
    // A mapper call that fails also gives an empty list. The test that expects an empty list
    // therefore sees the mapper find filters first.
    ComPtr<IFilterMapper2> mapper;
    std::vector<std::u16string> names;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, mapper.OutVoid())))
        return names;
    // One pair of major type and subtype. The count of 1 passed below is in pairs, not in GUIDs.
    const GUID types[] = {MEDIATYPE_Video, FourCCSubtype(MakeFourCC('H', '2', '6', '4'))};
    ComPtr<IEnumMoniker> monikers;
    if (FAILED(mapper->EnumMatchingFilters(monikers.Out(), 0, exact, merit, TRUE, 1, types, nullptr,
                                           nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr)))
        return names;
    IMoniker* moniker = nullptr;
    ULONG fetched = 0;
    // Each moniker comes with a reference to release, and each name is task memory. push_back
    // copies the text, so the name can be freed right after.
    while (monikers->Next(1, &moniker, &fetched) == S_OK) {
        LPOLESTR name = nullptr;
        moniker->GetDisplayName(nullptr, nullptr, &name);
        names.push_back(name);
        CoTaskMemFree(name);
        moniker->Release();
    }
    return names;
}

// The name the mapper's monikers give a software filter: the category, then the filter's CLSID.
std::u16string DisplayName(REFCLSID clsid) {
    return u"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\" + GuidText(clsid);
}

TEST(ModuleRegistration, WritesAndRemovesTheComEntriesAndFilterRecords) {
    // Declared first, so it is in place for each registry call below and goes away after them.
    TempRegistry hive;
    // The test may run alone, so it attaches for itself; that is what sets g_hInst.
    DllEntryPoint(ThisModule(), DLL_PROCESS_ATTACH, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(ThisModule(), path, MAX_PATH), 0u);

    ASSERT_EQ(DllRegisterServer(), S_OK);
    ExpectRegistered(path);
    // An exact match does not accept a wildcard, so the encoder's GUID_NULL input is left out and
    // the decoder's H264 entry remains.
    EXPECT_EQ(FiltersForH264(TRUE), (std::vector<std::u16string>{DisplayName(kDecoderClsid)}));
    // Without an exact match the encoder's any-video input matches too, behind
    // the preferred decoder; the merit graphs insert filters with leaves it out.
    EXPECT_EQ(FiltersForH264(FALSE), (std::vector<std::u16string>{DisplayName(kDecoderClsid),
                                                                  DisplayName(kEncoderClsid)}));
    // The limit is 0x00200001. The decoder's 0x00800000 passes and the encoder's 0x00100000 does
    // not.
    EXPECT_EQ(FiltersForH264(FALSE, MERIT_DO_NOT_USE + 1),
              (std::vector<std::u16string>{DisplayName(kDecoderClsid)}));
    ASSERT_EQ(DllRegisterServer(), S_OK); // registering again changes nothing
    ExpectRegistered(path);

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    ExpectUnregistered();
    EXPECT_TRUE(FiltersForH264(FALSE).empty());
    // Unregistering with nothing left to remove still succeeds.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// The shared library COM loads: only its entry points are visible, it
// registers its own path, creates its classes through COM, and the one not built yet fails
// cleanly.
TEST(ModuleRegistration, SharedModuleRegistersItselfAndLoadsThroughCom) {
    TempRegistry hive;
    // ExpectRegistered compares this text exactly, so the path set by the build must be spelled as
    // the loaded module reports its own.
    const std::u16string path = Widen(KORVAN_MODULE_PATH);
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    for (const char* name : {"DllMain", "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer",
                             "DllUnregisterServer"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // These names exist inside the module but must stay hidden, which leaves the COM entry points
    // as its interface.
    for (const char* name : {"g_Templates", "InitCpuDispatch", "DllEntryPoint"})
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;

    using Entry = HRESULT (*)();
    // Fetches the library's own function. Calling DllRegisterServer by name would reach the copy
    // linked into the test, with its own object count and path. The step through void (*)() avoids
    // the compiler's warning about casting between function types.
    auto entry = [&](const char* name) {
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    };
    ASSERT_EQ(entry("DllRegisterServer")(), S_OK);
    ExpectRegistered(path);
    EXPECT_EQ(FiltersForH264(TRUE), (std::vector<std::u16string>{DisplayName(kDecoderClsid)}));

    {
        // The inner block releases both filters before the next unload check. CoCreateInstance
        // finds the library through the entries just registered.
        ComPtr<IBaseFilter> decoder;
        EXPECT_EQ(CoCreateInstance(kDecoderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   decoder.OutVoid()),
                  S_OK);
        EXPECT_EQ(entry("DllCanUnloadNow")(), S_FALSE); // a live object keeps the module
        ComPtr<IBaseFilter> encoder;
        EXPECT_EQ(CoCreateInstance(kEncoderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   encoder.OutVoid()),
                  S_OK);
    }
    EXPECT_EQ(entry("DllCanUnloadNow")(), S_OK);
    // Lets COM give up its own hold on the library, now that the library says it can be unloaded.
    CoFreeUnusedLibraries();

    ASSERT_EQ(entry("DllUnregisterServer")(), S_OK);
    ExpectUnregistered();
    // Last, since the entry points used above lie in the library. This gives back the reference
    // from LoadLibraryW.
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
