// The codec's surroundings with scripted answers: a kit decoder that consumes and answers as told,
// the H.264 codec made with it, and an output-samples provider that records what the codec asks
// of it. Output samples come from a real memory allocator; a leaked reference shows up as a
// buffer that can no longer be had (never as a hang: buffers are asked for without waiting).
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "decoder/h264_umc_decoder.h"
#include "filterbase/output_samples_provider.h"
#include "platform/dshow/dshow.h"

namespace decoder_test {

// One answer of GetFrame with input: consume bytes (all that is left when larger), then answer
// status; UMC_OK writes a picture into the target.
struct KitStep {
    size_t consume;
    UMC::Status status;
};

// Shared by every kit decoder the codec makes.
struct KitScript {
    UMC::Status initStatus = UMC::UMC_OK;
    std::deque<KitStep> steps;      // without steps: consume everything, answer -996
    std::deque<UMC::Status> drain;  // answers to NULL input; then UMC_ERR_END_OF_STREAM
    bool drainWritesPicture = true; // a non-zero drain answer still fills the target
    int inits = 0;
    int decoders = 0;                     // kit decoders made
    int pictures = 0;                     // pictures written
    std::vector<UMC::MediaData*> targets; // the target of every call that wrote a picture
    std::vector<UMC::FrameType> frameTypes;
    std::vector<bool> inputPreroll; // the preroll mark of every input
    std::set<int> prerollPictures;  // the numbers of the pictures written with the preroll mark
};

class ScriptedKitDecoder : public UMC::H264VideoDecoder {
public:
    explicit ScriptedKitDecoder(KitScript* script) : m_script(script) { ++script->decoders; }

    UMC::Status Init(UMC::BaseCodecParams*) override {
        ++m_script->inits;
        return m_script->initStatus;
    }
    UMC::Status Reset() override { return UMC::UMC_OK; }
    UMC::Status Close() override { return UMC::UMC_OK; }

    UMC::Status GetFrame(UMC::MediaData* input, UMC::MediaData* picture) override {
        if (!input) {
            if (m_script->drain.empty())
                return UMC::UMC_ERR_END_OF_STREAM;
            const UMC::Status s = m_script->drain.front();
            m_script->drain.pop_front();
            if (s == UMC::UMC_OK || m_script->drainWritesPicture)
                Write(picture);
            return s;
        }
        m_script->frameTypes.push_back(input->GetFrameType());
        m_script->inputPreroll.push_back(input->IsPreroll());
        if (m_script->steps.empty()) {
            input->MoveDataPointer(input->GetDataSize());
            return UMC::UMC_ERR_NOT_ENOUGH_DATA;
        }
        const KitStep step = m_script->steps.front();
        m_script->steps.pop_front();
        input->MoveDataPointer(std::min(step.consume, input->GetDataSize()));
        if (step.status == UMC::UMC_OK)
            Write(picture);
        return step.status;
    }

private:
    // A picture whose bytes all hold its number, marked as the script says.
    void Write(UMC::MediaData* picture) {
        auto* v = static_cast<UMC::VideoData*>(picture);
        ++m_script->pictures;
        v->SetPreroll(m_script->prerollPictures.count(m_script->pictures) > 0);
        m_script->targets.push_back(picture);
        if (v->GetBufferPointer())
            std::fill_n(v->GetBufferPointer(), v->GetMappingSize(),
                        static_cast<Ipp8u>(m_script->pictures));
        v->SetDataSize(v->GetMappingSize());
    }

    KitScript* m_script;
};

// The H.264 codec with scripted kit decoders.
class ScriptedH264Codec : public CVeltoH264UMCDecoder {
public:
    explicit ScriptedH264Codec(HRESULT* result = nullptr) : CVeltoH264UMCDecoder(nullptr, result) {}

    KitScript script;

protected:
    UMC::H264VideoDecoder* NewKitDecoder() override { return new ScriptedKitDecoder(&script); }
};

// An output-samples provider that hands out buffers of a real allocator and records each call.
class RecordingProvider : public IVeltoOutputSamplesProvider {
public:
    struct BufferCall {
        DWORD flags;
        bool syncPoint;
    };

    explicit RecordingProvider(LONG bufferSize, LONG buffers = 2) {
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(u"provider", nullptr, &hr);
        m_allocator->AddRef();
        ALLOCATOR_PROPERTIES request = {buffers, bufferSize, 1, 0}, actual{};
        m_allocator->SetProperties(&request, &actual);
        m_allocator->Commit();
        m_buffers = buffers;
    }
    ~RecordingProvider() {
        m_allocator->Decommit();
        m_allocator->Release();
    }
    RecordingProvider(const RecordingProvider&) = delete;
    RecordingProvider& operator=(const RecordingProvider&) = delete;

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*,
                                   DWORD flags, bool syncPoint) override {
        if (*sample) {
            (*sample)->Release();
            *sample = nullptr;
        }
        bufferCalls.push_back({flags, syncPoint});
        if (onBuffer)
            onBuffer();
        HRESULT answer = S_OK;
        if (!bufferAnswers.empty()) {
            answer = bufferAnswers.front();
            bufferAnswers.pop_front();
        }
        if (FAILED(answer))
            return answer;
        if (answer == S_FALSE && !sampleWithFalse)
            return S_FALSE;
        const HRESULT hr = m_allocator->GetBuffer(sample, nullptr, nullptr, AM_GBF_NOWAIT);
        if (FAILED(hr))
            return hr; // VFW_E_TIMEOUT: a buffer was never given back
        return answer;
    }
    STDMETHODIMP DeliverSample(IMediaSample* sample) override {
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        delivered.emplace_back(p, p + sample->GetActualDataLength());
        if (deliverAnswers.empty())
            return S_OK;
        const HRESULT answer = deliverAnswers.front();
        deliverAnswers.pop_front();
        return answer;
    }
    STDMETHODIMP GetFramesToDrop(LONG* count) override {
        *count = drops;
        return dropAnswer;
    }
    STDMETHODIMP FrameDropped() override {
        ++dropped;
        if (drops > 0)
            --drops;
        return S_OK;
    }

    // Every buffer is back with the allocator.
    bool AllBuffersFree() {
        std::vector<IMediaSample*> taken;
        IMediaSample* s = nullptr;
        while (m_allocator->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT) == S_OK)
            taken.push_back(s);
        const bool all = static_cast<LONG>(taken.size()) == m_buffers;
        for (IMediaSample* t : taken)
            t->Release();
        return all;
    }

    std::deque<HRESULT> bufferAnswers;  // S_OK comes with a sample, S_FALSE without one
    bool sampleWithFalse = false;       // S_FALSE answers bring a sample too
    std::deque<HRESULT> deliverAnswers; // then S_OK
    std::function<void()> onBuffer;     // runs inside every GetDeliveryBuffer
    LONG drops = 0;
    HRESULT dropAnswer = S_OK;
    int dropped = 0;
    std::vector<BufferCall> bufferCalls;
    std::vector<std::vector<BYTE>> delivered;

private:
    CMemAllocator* m_allocator = nullptr;
    LONG m_buffers = 0;
};

} // namespace decoder_test
