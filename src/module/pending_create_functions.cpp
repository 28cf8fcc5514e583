/*
 * Creates nothing: returns NULL and reports E_NOTIMPL through a non-NULL phr.
 */
#include "module/pending_create_functions.h"

CUnknown* CALLBACK PendingEncoderCreateInstance(LPUNKNOWN, HRESULT* phr) {
    if (phr)
        *phr = E_NOTIMPL;
    return nullptr;
}
