// Constructing a settings holder makes every class a settings document can name creatable by
// type name, once per process, also when encoders are created on several threads at once.
// Nothing else in this program touches the registry before the holders are built.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "platform/win32/bstr.h"
#include "props/class_registry.h"
#include "props/dom.h"

namespace {

const std::vector<std::string> kDocumentClasses = {
    "KorvanPropertyAVCProfile",
    "KorvanPropertyAVCProfile2",
    "KorvanEncoderPropertyPageControl",
    "KorvaEncoderState",
    "KorvanAVCEncoderEUProfile",
    "KorvanAVCMotionEstimation",
    "KorvanAVCPreprocessing",
    "KorvanAVCMacroblockPartitions",
    "KorvanAVCRateControl",
    "KorvanAVCBFrames",
    "KorvanAVCStreamControl",
    "KorvanAVCInputMediaSample",
    "KorvanAVCOutputMediaSample",
    "KorvanAVCParallelization",
    "KorvanAVCProfileType",
    "KorvanAVCLevel",
    "KorvanAVCMotionEstimationType",
    "KorvanAVCSubbpixelRefinement",
    "KorvanAVCRateControlMode",
    "KorvanAVCQuantizationMatrixType",
    "KorvanAVCTrellis",
    "KorvanAVCBFramePredictionMode",
    "KorvanAVCParallelizationStrategy",
    "CPSPropertiesVectorImpl",
    "CEMBPSObjectContainer",
};

bool Creatable(const std::string& typeName) {
    std::unique_ptr<CPSDOM> object(PSCreateObject(typeName));
    if (object) {
        EXPECT_EQ(object->GetTypeName(), typeName);
    }
    return object != nullptr;
}

TEST(HolderRegistration, HoldersOnSeveralThreadsRegisterEveryDocumentClass) {
    for (const std::string& name : kDocumentClasses)
        EXPECT_FALSE(Creatable(name)) << name << " registered before any holder";

    // Each thread builds a holder and at once exports and loads the start defaults, which needs
    // the page-control document and the end-user profile by name.
    constexpr int kThreads = 8;
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&results, i] {
            CKorvanAVCSettings settings;
            BSTR text = nullptr;
            HRESULT hr = settings.GetXml(&text, u"KorvanEncoderPropertyPageControlStartDefaults");
            if (SUCCEEDED(hr))
                hr = settings.LoadXml(text);
            SysFreeString(text);
            results[i] = hr;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(results[i], S_OK) << "thread " << i;

    for (const std::string& name : kDocumentClasses)
        EXPECT_TRUE(Creatable(name)) << name;
}

} // namespace
