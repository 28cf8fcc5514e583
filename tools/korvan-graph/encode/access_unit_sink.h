// Where an encoded H.264 stream goes, one access unit at a time in decoding order: a file of
// the units' bytes as they come (Annex B, .264/.h264), an MP4 or Matroska file
// (container_stream_file.h), or nowhere (a first pass, whose output is not kept).
#pragma once

#include <cstdio>
#include <string>

#include "platform/dshow/dshow.h"

namespace korvan::host {

struct AccessUnit {
    const BYTE* data = nullptr; // the NAL units in start-code form
    size_t size = 0;
    bool hasTime = false;
    REFERENCE_TIME start = 0; // decoding time
    bool syncPoint = false;
};

class IAccessUnitSink {
public:
    virtual ~IAccessUnitSink() = default;
    // One access unit of at least one byte: S_OK, or an error once it cannot be written (then
    // ErrorText says why and later calls fail too).
    virtual HRESULT Write(const AccessUnit& unit) = 0;
    // The stream ended: everything is on disk. S_OK, or an error as for Write.
    virtual HRESULT Finish() = 0;
    // One line on the first error; empty when there was none.
    virtual std::string ErrorText() const = 0;
};

class CDiscardingSink : public IAccessUnitSink {
public:
    HRESULT Write(const AccessUnit&) override { return S_OK; }
    HRESULT Finish() override { return S_OK; }
    std::string ErrorText() const override { return std::string(); }
};

// The stream as an Annex-B byte stream: every access unit's bytes as they are.
class CAnnexBStreamFile : public IAccessUnitSink {
public:
    CAnnexBStreamFile() = default;
    ~CAnnexBStreamFile() override;
    CAnnexBStreamFile(const CAnnexBStreamFile&) = delete;
    CAnnexBStreamFile& operator=(const CAnnexBStreamFile&) = delete;

    // Creates (or truncates) path. false with *error when it cannot. Messages call the file
    // name (path when not given: a temporary file is named as the output it becomes).
    bool Open(const std::string& path, std::string* error) { return Open(path, path, error); }
    bool Open(const std::string& path, const std::string& name, std::string* error);
    HRESULT Write(const AccessUnit& unit) override;
    HRESULT Finish() override;
    std::string ErrorText() const override { return m_error; }

private:
    HRESULT Fail(const std::string& error);

    std::FILE* m_file = nullptr;
    std::string m_name;
    std::string m_error;
};

} // namespace korvan::host
