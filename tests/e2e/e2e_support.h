// What the end-to-end tests share: the real module registered in a hive of their own, the
// fixtures and their ffmpeg references, decoding a file through the host program's graph, and
// the pictures that arrive.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/decode_graph.h"
#include "decode/picture_sink.h"
#include "graph/module_registration.h"
#include "media/avformat_packet_reader.h"
#include "media/h264_media_types.h"
#include "platform/graph/com_activation.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/module_loader.h"
#include "support/temp_registry.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace e2e {

using Bytes = std::vector<BYTE>;
using korvan::host::PictureFormat;
using korvan::host::PictureLayout;

inline std::string FixturePath(const std::string& name) {
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + name;
}

// The committed Annex-B fixtures.
inline const std::vector<std::string>& Fixtures() {
    static const std::vector<std::string> names = {
        "baseline_then_high_qcif.264",
        "bframes_qcif.264",
        "bt709_full_qcif.264",
        "high10_qcif.264",
        "high_qcif.264",
        "i_picture_cut_qcif.264",
        "interlaced_bff_qcif.264",
        "interlaced_qcif.264",
        "intra_refresh_cut_qcif.264",
        "main_cif.264",
        "open_gop_cut_qcif.264",
        "second_idr_qcif.264",
        "slices_qcif.264",
        "small_100x60.264",
        "smpte240m_qcif.264",
        "yuv422_qcif.264",
        "yuv444_qcif.264",
    };
    return names;
}

// ffmpeg's MD5 of every picture of a fixture, in display order.
inline std::vector<std::string> ReferenceMd5s(const std::string& fixture) {
    std::ifstream in(FixturePath(fixture + ".framemd5"));
    EXPECT_TRUE(in.good()) << fixture;
    std::vector<std::string> md5s;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        md5s.push_back(line.substr(line.find_last_of(',') + 2));
    }
    return md5s;
}

inline std::string Md5(const Bytes& bytes) {
    uint8_t sum[16];
    av_md5_sum(sum, bytes.data(), static_cast<int>(bytes.size()));
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", sum[i]);
    return std::string(hex, 32);
}

// The shown rows of a picture's planes, top row first, without padding: Y, U, V for YV12 (as
// ffmpeg hashes 4:2:0 pictures), the packed rows otherwise.
inline Bytes ShownBytes(const PictureLayout& layout, const BYTE* buffer) {
    Bytes out;
    const int yv12Order[] = {0, 2, 1};
    for (int k = 0; k < layout.planeCount; ++k) {
        const int p = layout.format == PictureFormat::YV12 ? yv12Order[k] : k;
        const korvan::host::PicturePlane& plane = layout.planes[p];
        const BYTE* row = buffer + plane.offset;
        for (LONG r = 0; r < plane.rows; ++r, row += plane.pitch)
            out.insert(out.end(), row, row + plane.rowBytes);
    }
    return out;
}

// Keeps every picture's shown bytes.
class CCollectingSink : public korvan::host::IPictureSink {
public:
    HRESULT Write(const PictureLayout& layout, const BYTE* buffer, size_t size) override {
        if (size < layout.bufferBytes)
            return E_INVALIDARG;
        pictures.push_back(ShownBytes(layout, buffer));
        return S_OK;
    }
    HRESULT Finish() override {
        ++finished;
        return S_OK;
    }
    std::vector<Bytes> pictures;
    int finished = 0;
};

// The module of this build registered in a hive of the test's own, unregistered at the end.
class RegisteredModule {
public:
    RegisteredModule() {
        CoInitialize(nullptr);
        const std::u16string path = korvan::testing::Widen(KORVAN_MODULE_PATH);
        m_module = LoadLibraryW(path.c_str());
        EXPECT_NE(m_module, nullptr);
        EXPECT_EQ(Call("DllRegisterServer"), S_OK);
    }
    ~RegisteredModule() {
        EXPECT_EQ(Call("DllUnregisterServer"), S_OK);
        if (m_module)
            FreeLibrary(m_module);
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    RegisteredModule(const RegisteredModule&) = delete;
    RegisteredModule& operator=(const RegisteredModule&) = delete;

private:
    HRESULT Call(const char* name) {
        using Entry = HRESULT (*)();
        auto entry = m_module ? reinterpret_cast<Entry>(
                                    reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)))
                              : nullptr;
        return entry ? entry() : E_FAIL;
    }

    korvan::testing::TempRegistry m_registry;
    HMODULE m_module = nullptr;
};

// Decodes a file through the host program's graph into sink.
inline korvan::host::DecodeOutcome DecodeFile(const std::string& fixture, PictureFormat format,
                                              korvan::host::IPictureSink* sink) {
    auto reader = std::make_unique<korvan::host::CAvFormatPacketReader>();
    korvan::host::H264StreamInfo info;
    std::string error;
    if (!reader->Open(FixturePath(fixture), &info, &error)) {
        korvan::host::DecodeOutcome failed;
        failed.error = error;
        return failed;
    }
    korvan::host::DecodeRequest request;
    request.types = korvan::host::H264SourceTypes(info);
    request.reader = std::move(reader);
    request.sampleSize = korvan::host::SampleSizeFor(info.width, info.height);
    request.format = format;
    request.sink = sink;
    request.timeoutMs = 60000;
    return korvan::host::RunDecodeGraph(std::move(request));
}

} // namespace e2e
