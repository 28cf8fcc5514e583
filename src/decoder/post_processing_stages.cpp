/*
 * Answers every filtering request with a not-implemented status, reading neither argument.
 */
#include "decoder/post_processing_stages.h"

UMC::Status CVeltoUMCPictureProcessor::GetFrame(UMC::MediaData*, UMC::MediaData*) {
    return UMC::UMC_ERR_NOT_IMPLEMENTED;
}
