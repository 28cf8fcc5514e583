// CVeltoH264UMCDecoder: the H.264 codec of the decoder filter. It completes the kit-based codec
// base for H.264: it takes video types of the H.264 FourCCs (H264, AVC1, T264, VSSH and the
// Cyberlink splitter's stream subtype) in a VIDEOINFOHEADER, VIDEOINFOHEADER2 or MPEG2VIDEOINFO
// block, owns the kit decoder, the stream corrector (start-code, length-prefixed or untouched
// input) and the fixed decoder settings. Its settings cannot be given or taken as XML.
#pragma once

#include "decoder/h264_decoder_settings.h"
#include "decoder/stream_corrector.h"
#include "decoder/umc_base_video_decoder.h"

class CVeltoDShowBaseVideoDecoder;

// {77731D2D-0B44-4A6B-BF12-42485A841022}
DEFINE_GUID(CODECID_VeltoH264UMCDecoder, 0x77731d2d, 0x0b44, 0x4a6b, 0xbf, 0x12, 0x42, 0x48, 0x5a,
            0x84, 0x10, 0x22);

class CVeltoH264UMCDecoder : public CVeltoUMCBaseVideoDecoder {
public:
    // Creates the kit decoder. *result (when given): E_OUTOFMEMORY without one, and the codec is
    // then unusable; else S_OK. filter is not used.
    CVeltoH264UMCDecoder(CVeltoDShowBaseVideoDecoder* filter, HRESULT* result);
    // Deletes the kit decoder.
    ~CVeltoH264UMCDecoder() override;

    // S_OK for a video type of an accepted FourCC (the bitmap header's biCompression, else the
    // subtype's) in a VIDEOINFOHEADER, VIDEOINFOHEADER2 or MPEG2VIDEOINFO block whose codec data
    // lies inside the block; VFW_E_TYPE_NOT_ACCEPTED otherwise; E_POINTER for NULL.
    HRESULT CheckInputType(const CMediaType* type) override;
    // The input's AvgTimePerFrame when it is 100 or more, else 40000 (25 pictures a second).
    REFERENCE_TIME GetAvgTimePerFrame() override;
    // A sync point, or a sample that opens with an I picture: recordings and cuts of broadcast
    // streams often bring neither an IDR picture nor a recovery point (which the source marks as
    // sync points) before their first I picture, and decoding starts there.
    bool CanStartDecodingAt(IMediaSample* sample) override;

    // Clears the input type and replaces the kit decoder by a new one: S_OK, or E_OUTOFMEMORY
    // (no decoder then).
    HRESULT ResetDecoder() override;
    // The base's initialisation, then the decoder's normal speed.
    HRESULT InitDecoder(const CMediaType* type, bool useCorrector) override;
    // E_POINTER without a kit decoder, else S_OK.
    HRESULT HasDecoder() override;
    HRESULT InitSettings(const CMediaType* type, LONG headerState,
                         CEMMediaType* outputType) override;

    const CVeltoH264UMCDecoderSettings& GetSettings() const { return m_settings; }
    const CVeltoH264StreamCorrector& GetCorrector() const { return m_corrector; }

protected:
    // A new kit decoder, NULL when memory runs out.
    virtual UMC::H264VideoDecoder* NewKitDecoder();

private:
    CVeltoH264UMCDecoderSettings m_settings;
    CVeltoH264StreamCorrector m_corrector;
};
