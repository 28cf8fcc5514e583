// CCopyTransform: the smallest real CTransformFilter. It takes any input
// type of one major type, offers the input type (or the input type with a
// fixed subtype) as its output, copies each
// sample's bytes, and follows a format change downstream asks for (a media
// type attached to an output buffer). Counters show which hooks ran.
//
// Objects are reference counted: create with new, AddRef, and release.
#pragma once

#include "platform/dshow/transform_filter.h"

#include <atomic>

namespace korvan::testing {

// {6E0C2D4A-1B5E-4C8F-9D7A-3F2B1A0C9E03}
DEFINE_GUID(CLSID_KorvanCopyTransform, 0x6e0c2d4a, 0x1b5e, 0x4c8f, 0x9d, 0x7a, 0x3f, 0x2b, 0x1a,
            0x0c, 0x9e, 0x03);

class CCopyTransform : public CTransformFilter {
public:
    // Accepts inputs whose major type is majorType. With outputSubtype set,
    // the output is the input type with that subtype (a "converter").
    CCopyTransform(LPUNKNOWN pUnk, const GUID& majorType, const GUID& outputSubtype = GUID_NULL);
    // Factory-template create function (video major type).
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    std::atomic<int> m_startStreaming{0};
    std::atomic<int> m_stopStreaming{0};
    std::atomic<int> m_transforms{0};
    std::atomic<int> m_formatChanges{0};
    // Transform answers S_FALSE (drops) for every n-th sample when set.
    std::atomic<int> m_dropEvery{0};

    BOOL EndOfStreamDelivered() const { return m_bEOSDelivered; }

private:
    const GUID m_majorType;
    const GUID m_outputSubtype;
};

} // namespace korvan::testing
