// The decoder settings of kit-based codecs: CVeltoUMCBaseDecoderSettings, their interface, and
// CVeltoH264UMCDecoderSettings, the H.264 codec's, which are fixed in code. They fill the kit
// decoder's parameters from the input media type and keep the list of FourCCs the codec takes.
#pragma once

#include <vector>

#include "filterbase/accepted_format.h"
#include "filterbase/em_media_type.h"
#include "filterbase/simple_buffer.h"
#include "platform/umc/h264_video_decoder_params.h"

class CVeltoUMCBaseDecoderSettings {
public:
    virtual ~CVeltoUMCBaseDecoderSettings() = default;

    // The kit parameter object (the settings own it).
    virtual UMC::BaseCodecParams* GetCodecParams() = 0;
    // The parameter object the codec initialises the decoder with.
    virtual UMC::BaseCodecParams* GetParams() = 0;
    // Fills the parameters for the input type. headerState (where the stream corrector's
    // parameter sets came from) and outputType are for settings that need them.
    virtual HRESULT Init(const CMediaType* type, LONG headerState, CEMMediaType* outputType) = 0;
    // Hooks for settings that can be changed; the H.264 settings cannot. S_OK, nothing changes.
    virtual HRESULT SetOption(LONG option) = 0;
    virtual HRESULT SetOptionValue(LONG option, LONG value) = 0;
    // Whether the settings can be changed at all: false here.
    virtual bool IsChangeable() { return false; }
};

class CVeltoH264UMCDecoderSettings : public CVeltoUMCBaseDecoderSettings {
public:
    // Codec data longer than this goes to the decoder's parameters.
    static constexpr LONG kMinCodecData = 8;

    CVeltoH264UMCDecoderSettings() = default;
    CVeltoH264UMCDecoderSettings(const CVeltoH264UMCDecoderSettings&) = delete;
    CVeltoH264UMCDecoderSettings& operator=(const CVeltoH264UMCDecoderSettings&) = delete;

    UMC::BaseCodecParams* GetCodecParams() override { return &m_params; }
    UMC::BaseCodecParams* GetParams() override { return &m_params; }
    // The fixed parameters: 2 threads, the picture size of the bitmap header, the frame rate
    // (-1.0 when the type states no frame duration), start-code input, playback rate 1.0. Codec
    // data of more than 8 bytes is copied; when it is in start-code form (the SPS and PPS as the
    // stream carries them) the decoder is given it ahead of the first input. E_INVALIDARG for a
    // type that is not video, whose FourCCs are not accepted, or whose pictures would not fit a
    // sample; E_POINTER without a bitmap header; the copy's E_OUTOFMEMORY.
    HRESULT Init(const CMediaType* type, LONG headerState, CEMMediaType* outputType) override;
    HRESULT SetOption(LONG) override { return S_OK; }
    HRESULT SetOptionValue(LONG, LONG) override { return S_OK; }

    void AddAcceptedFormat(const AcceptedFormat& format);
    // A record's lower or upper FourCC is fourcc.
    bool IsAcceptedFourCC(DWORD fourcc) const;

    const UMC::H264VideoDecoderParams& GetH264Params() const { return m_params; }
    const CDSFSimpleBuffer& GetCodecDataCopy() const { return m_codecData; }
    const std::vector<AcceptedFormat>& GetAcceptedFormats() const { return m_vAcceptedFormats; }

private:
    UMC::H264VideoDecoderParams m_params;
    CDSFSimpleBuffer m_codecData;
    UMC::MediaDataEx m_initialData;
    std::vector<AcceptedFormat> m_vAcceptedFormats;
};
