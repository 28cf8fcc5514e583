// Create functions of the module's three classes as g_Templates (factory_templates.cpp) names
// them. The decoder's and the encoder's are still placeholders: each answers NULL with
// E_NOTIMPL, so registration works and creation fails cleanly. When a class lands, name its
// real create function in g_Templates and delete its placeholder here:
//   encoder filter  CKorvanEncoder::CreateInstance             (src/encoder)
// The About page has landed: its entry reaches CVeltoFilterAboutPropertyPage::CreateInstance
// (src/filterbase) through PendingAboutPageCreateInstance until the table names it directly.
#pragma once

#include "platform/dshow/unknown.h"

CUnknown* CALLBACK PendingAboutPageCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
CUnknown* CALLBACK PendingEncoderCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
