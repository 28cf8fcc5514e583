// A module of the tests' own, loaded through the registry like any COM
// server: one converter filter (the copy transform turning YV12 into YUY2).
#include "platform/dshow/dshow.h"
#include "support/copy_transform.h"
#include "test_module_clsid.h"

namespace {

// The non-throwing new turns lack of memory into a null result, so no exception crosses the COM
// boundary. `phr` is written only on that failure and otherwise keeps what the caller or the
// constructor left there.
CUnknown* CALLBACK CreateConverter(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* filter = new (std::nothrow)
        korvan::testing::CCopyTransform(pUnk, MEDIATYPE_Video, MEDIASUBTYPE_YUY2);
    if (!filter && phr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12}};
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kOutputTypes},
};
// The merit must lie above MERIT_DO_NOT_USE for the graph to consider the filter when connecting
// pins. The 2 has to match the length of kPins.
const AMOVIESETUP_FILTER kConverterSetup = {&CLSID_KorvanTestConverter, u"Test Converter",
                                            MERIT_NORMAL, 2, kPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {u"Test Converter", &CLSID_KorvanTestConverter, CreateConverter, nullptr, &kConverterSetup},
};
// Must equal the number of entries in g_Templates; the base classes look for both under these
// exact names.
int g_cTemplates = 1;

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    return DllEntryPoint(hInstance, dwReason, lpReserved);
}

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
