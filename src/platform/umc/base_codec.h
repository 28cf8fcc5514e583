// The base of the kit's processing stages: decoders, colour conversion, post-processing.
#pragma once

#include "platform/umc/media_data.h"

namespace UMC {

class BaseCodecParams {
public:
    virtual ~BaseCodecParams() = default;

    // Worker threads the stage may use; 0 lets it choose.
    Ipp32s numThreads = 0;
};

// A stage turns the data of one container into another. Every call comes on the caller's
// thread; a stage may run workers of its own.
class BaseCodec {
public:
    virtual ~BaseCodec() = default;

    // Prepares the stage; UMC_OK here for stages that need no parameters.
    virtual Status Init(BaseCodecParams* params);
    // Processes input into output; what that means is the stage's own contract.
    virtual Status GetFrame(MediaData* input, MediaData* output) = 0;
    // Fills info with the stage's current parameters; UMC_ERR_NOT_IMPLEMENTED here.
    virtual Status GetInfo(BaseCodecParams* info);
    // Releases what Init prepared; the stage may be initialised again.
    virtual Status Close();
    // Forgets data in flight; the stage stays initialised.
    virtual Status Reset();

    // The class name by which the kit's type checks identify a stage.
    virtual const char* GetClassName() const { return "BaseCodec"; }
};

} // namespace UMC
