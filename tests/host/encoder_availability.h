// Whether this build's module can create "Korvan Encoder". Until the encoder filter is in the
// module its creation answers E_NOTIMPL, and the tests that need the real filter skip.
#pragma once

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "encoder_instance.h"
#include "hresult_names.h"

namespace host_test {

// CoCreateInstance's answer for CLSID_KorvanEncoder, asked once per process with the module
// registered in a hive of its own.
inline HRESULT EncoderCreation() {
    static const HRESULT result = [] {
        e2e::RegisteredModule module;
        korvan::host::ComRef<IBaseFilter> encoder;
        return korvan::host::CreateKorvanEncoder(&encoder);
    }();
    return result;
}

} // namespace host_test

#define KORVAN_SKIP_WITHOUT_ENCODER()                                                              \
    do {                                                                                           \
        const HRESULT creation = host_test::EncoderCreation();                                     \
        if (FAILED(creation))                                                                      \
            GTEST_SKIP() << "Korvan Encoder cannot be created by this build's module ("            \
                         << korvan::host::HResultText(creation)                                    \
                         << "): this test runs once the encoder filter is in the module";          \
    } while (0)
