#include "module/pending_create_functions.h"

#include "filterbase/about_property_page.h"

namespace {

CUnknown* NotYetBuilt(HRESULT* phr) {
    if (phr)
        *phr = E_NOTIMPL;
    return nullptr;
}

} // namespace

CUnknown* CALLBACK PendingAboutPageCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr) {
    return CVeltoFilterAboutPropertyPage::CreateInstance(pUnkOuter, phr);
}

CUnknown* CALLBACK PendingEncoderCreateInstance(LPUNKNOWN, HRESULT* phr) {
    return NotYetBuilt(phr);
}
