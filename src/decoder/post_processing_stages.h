// The picture stages between the decoder and the colour conversion. None is ever enabled or run:
// a picture goes from the decoder to the converter unchanged; the post-processing unit only
// points each stage at the current target.
#pragma once

#include "platform/umc/base_codec.h"
#include "platform/umc/video_data.h"
#include "platform/win32/windows.h"

// What every stage holds.
struct PostProcessingStage {
    UMC::VideoData* pInput = nullptr;
    UMC::VideoData* pOutput = nullptr;
    UMC::VideoData picture; // storage of the stage's own
    LONG lEnabled = 0;

    // Points the stage at target, in place.
    void SetPictures(UMC::VideoData* target) { pInput = pOutput = target; }
};

// A stage the kit's type checks know by its class name. GetFrame answers
// UMC_ERR_NOT_IMPLEMENTED: no filtering is built.
class CVeltoUMCPictureProcessor : public UMC::BaseCodec, public PostProcessingStage {
public:
    UMC::Status GetFrame(UMC::MediaData* input, UMC::MediaData* output) override;
};

class CVeltoUMCDeringingProcessor : public CVeltoUMCPictureProcessor {
public:
    const char* GetClassName() const override { return "CVeltoUMCDeringingProcessor"; }
};

class CVeltoUMCDeblockingProcessor : public CVeltoUMCPictureProcessor {
public:
    const char* GetClassName() const override { return "CVeltoUMCDeblockingProcessor"; }
};
