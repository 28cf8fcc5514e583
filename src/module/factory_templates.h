// The module's class table and the filter records it registers.
#pragma once

#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/factory_template.h"

namespace korvan::module {

// "Korvan Decoder", "About" and "Korvan Encoder".
DEFINE_GUID(kDecoderClsid, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68,
            0xc1);
DEFINE_GUID(kAboutPageClsid, 0x1e776044, 0x2920, 0x4eab, 0x9b, 0x36, 0x25, 0x40, 0x94, 0x69, 0xae,
            0xaa);
DEFINE_GUID(kEncoderClsid, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68,
            0xc0);

// The registration records of the two filters.
extern const AMOVIESETUP_FILTER kDecoderSetup;
extern const AMOVIESETUP_FILTER kEncoderSetup;

} // namespace korvan::module
