// CContainerStreamFile: an encoded H.264 stream written into an MP4 or Matroska file with
// libavformat. The decoder configuration (avcC) is built from the SPS and PPS of the first access
// unit, which must carry them; every access unit becomes one sample of length-prefixed NAL units.
// Presentation times follow the pictures' display order (CDisplayOrder) from the first unit's
// time on, so the first picture shown is shown at the stream's start and the file lasts its
// pictures' count times a picture; decoding times are the units' own times less the stream's
// reorder depth (negative for the first units, as x264 and ffmpeg write them), so that no picture
// is presented before it is decoded. Sync points mark the key samples.
#pragma once

#include <memory>
#include <string>

#include "encode/access_unit_sink.h"

namespace korvan::host {

enum class StreamContainer { Mp4, Matroska };

class CContainerStreamFile : public IAccessUnitSink {
public:
    CContainerStreamFile();
    ~CContainerStreamFile() override;
    CContainerStreamFile(const CContainerStreamFile&) = delete;
    CContainerStreamFile& operator=(const CContainerStreamFile&) = delete;

    // Creates path for pictures of width x height at rateNum / rateDen pictures a second whose
    // units are frameDuration (100-ns units) apart in decoding time. false with *error when the
    // file cannot be created.
    bool Open(const std::string& path, StreamContainer container, LONG width, LONG height,
              int rateNum, int rateDen, REFERENCE_TIME frameDuration, std::string* error);
    // The same, with messages calling the file name (a temporary file is named as the output it
    // becomes).
    bool Open(const std::string& path, const std::string& name, StreamContainer container,
              LONG width, LONG height, int rateNum, int rateDen, REFERENCE_TIME frameDuration,
              std::string* error);

    // Units wait until their presentation time is known (at most the reorder depth and the
    // length of a run of held pictures); E_FAIL when the first unit lacks an SPS or PPS, a unit's
    // headers cannot be read, decoding times do not increase, or the file cannot be written.
    HRESULT Write(const AccessUnit& unit) override;
    // Writes the waiting units and the file's index. E_FAIL also when no unit came at all.
    HRESULT Finish() override;
    std::string ErrorText() const override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvan::host
