// Placeholders for the create functions of the module's three classes,
// whose classes are built elsewhere and are not wired in yet. Each answers
// NULL with E_NOTIMPL, so registration works and creation fails cleanly.
//
// When a class lands, name its real create function in g_Templates
// (factory_templates.cpp) and delete its placeholder here:
//   decoder filter  CVeltoH264DecoderFilter::CreateInstance   (src/decoder)
//   About page      CVeltoFilterAboutPropertyPage::CreateInstance (src/filterbase)
//   encoder filter  CKorvanEncoder::CreateInstance             (src/encoder)
#pragma once

#include "platform/dshow/unknown.h"

CUnknown* CALLBACK PendingDecoderFilterCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
CUnknown* CALLBACK PendingAboutPageCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
CUnknown* CALLBACK PendingEncoderCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
