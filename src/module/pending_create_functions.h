// Create functions of the module's classes that g_Templates (factory_templates.cpp) names before
// their classes land. The encoder's is still a placeholder: it answers NULL with E_NOTIMPL, so
// registration works and creation fails cleanly. When the class lands, name its real create
// function in g_Templates and delete its placeholder here:
//   encoder filter  CKorvanEncoder::CreateInstance             (src/encoder)
#pragma once

#include "platform/dshow/unknown.h"

CUnknown* CALLBACK PendingEncoderCreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);
