/*
 * Default stage behaviour: set-up, closing and resetting succeed without doing anything; GetInfo
 * reports not implemented.
 */
#include "platform/umc/base_codec.h"

namespace UMC {

Status BaseCodec::Init(BaseCodecParams*) {
    return UMC_OK;
}
Status BaseCodec::GetInfo(BaseCodecParams*) {
    return UMC_ERR_NOT_IMPLEMENTED;
}
Status BaseCodec::Close() {
    return UMC_OK;
}
Status BaseCodec::Reset() {
    return UMC_OK;
}

} // namespace UMC
