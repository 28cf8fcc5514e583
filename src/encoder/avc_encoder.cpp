/*
 * Runs one x264 engine from open to close and moves two-pass statistics between the engine's file
 * in m_statsDir and the caller's CAVCPassStatsFile. Open and Reopen both reach OpenEngine through
 * OpenWith; Open first drops the kept set, while Reopen uses it again. Encode and EncodeDelayed
 * meet in EncodeAny, which keeps the picture counts of both passes and sends the first output
 * through ReplaceVersionMessage. The records of a first pass are copied in Close, once the engine
 * has shut, so its result tells whether they were stored.
 */
#include "encoder/avc_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "encoder/version_sei.h"

using korvan::encoder::CountStatsEntries;
using korvan::encoder::EngineStatsHeaderLine;
using korvan::encoder::IsEngineVersionSei;
using korvan::encoder::IsReadableStatsText;
using korvan::encoder::ProbeEngineParams;
using korvan::encoder::ReadEngineStatsFile;
using korvan::encoder::StatsTextPictures;
using korvan::encoder::WriteStatsText;
using korvan::encoder::WriteTextFile;

namespace {

constexpr int kNalAud = 9;
constexpr int kNalSei = 6;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
// Four bytes, like the length prefix, so NalEncode reserves the same room for either form.
constexpr BYTE kStartCode[4] = {0x00, 0x00, 0x00, 0x01};

// Releases the engine's allocation at the end of a scope.
struct EngineBlock {
    char* text = nullptr;
    ~EngineBlock() { x264_free(text); }
};

} // namespace

// The result of Close is lost here: a caller that must know whether the first pass was stored
// calls Close beforehand. Closing in the body lets FinishFirstPass write while the member
// m_StatsFile still exists.
CAVCEncoder::~CAVCEncoder() {
    Close();
}

HRESULT CAVCEncoder::Open(const AVCEncoderParams* param) {
    // This runs before the NULL test, so even a NULL param closes the engine and drops the kept
    // set. For the same reason param must not point at KeptParams(), which is reset here.
    Forget();
    if (!param)
        return E_POINTER;
    const HRESULT hr = OpenWith(*param);
    if (FAILED(hr))
        return hr;
    m_keptParams = *param;
    // The names belong to the caller and may be released after Open; OpenEngine sets its own on
    // each open.
    m_keptParams.x264.rc.psz_stat_out = nullptr;
    m_keptParams.x264.rc.psz_stat_in = nullptr;
    m_keptStatsName = param->pStatsFile ? param->pStatsFile->Name() : std::u16string();
    m_bKeptParams = true;
    return hr;
}

HRESULT CAVCEncoder::Reopen() {
    if (!m_bKeptParams)
        return E_UNEXPECTED;
    // The engine closes first: a first pass's records of the last stream are then all written.
    Close();
    const AVCEncoderParams& kept = m_keptParams;
    // The Close above has closed the first pass's file, so it is opened for writing again. A
    // second pass needs no file here, because its text is still in m_statsText.
    if (kept.x264.rc.b_stat_write && kept.pStatsFile) {
        const HRESULT hr =
            kept.pStatsFile->Open(CAVCPassStatsFile::kModeWrite, m_keptStatsName.c_str());
        if (FAILED(hr))
            return hr;
    }
    return OpenWith(kept);
}

void CAVCEncoder::Forget() {
    Close();
    m_bKeptParams = false;
    m_keptParams = AVCEncoderParams{};
    m_keptStatsName.clear();
    if (!m_bStatsTextForAttempts) {
        m_statsText.clear();
        m_statsTextName.clear();
    }
}

bool CAVCEncoder::KeepsStatsTextOf(const std::u16string& name) const {
    // A successful read of an empty file also sets the flag and the name, so the text itself is
    // tested too.
    return m_bStatsTextForAttempts && !m_statsText.empty() && !name.empty() &&
           name == m_statsTextName;
}

HRESULT CAVCEncoder::OpenWith(const AVCEncoderParams& param) {
    Close();
    // OpenEngine overwrites the statistics names in this copy; param may be the kept set and has
    // to stay as it is.
    x264_param_t params = param.x264;
    const bool pass = params.rc.b_stat_write || params.rc.b_stat_read;
    CAVCPassStatsFile* stats = pass ? param.pStatsFile : nullptr;
    if (pass && !stats)
        return E_FAIL;
    const HRESULT hr = OpenEngine(&params, stats);
    // OpenEngine can fail with the engine already running, for instance in KeepStreamHeaders.
    // Close then shuts it and ends a first pass that had started, and the caller still gets the
    // error of the open.
    if (FAILED(hr))
        Close();
    return hr;
}

HRESULT CAVCEncoder::OpenEngine(x264_param_t* params, CAVCPassStatsFile* stats) {
    const bool firstPass = params->rc.b_stat_write;
    const bool secondPass = params->rc.b_stat_read;
    m_secondPassPicturesLeft = -1;
    // The engine never gets a name from the settings: every statistics file is in the shell's
    // private directory.
    params->rc.psz_stat_out = nullptr;
    params->rc.psz_stat_in = nullptr;
    int secondPassPictures = -1;
    if (firstPass || secondPass) {
        if (FAILED(m_statsDir.Create())) {
            if (secondPass)
                stats->CloseAndDelete();
            return E_FAIL;
        }
        // The pointer is used until x264_encoder_open below, so StatsPath() must return a string
        // that outlives this statement.
        char* name = const_cast<char*>(m_statsDir.StatsPath().c_str());
        if (secondPass) {
            // The engine gives up its whole state without releasing it when it refuses the
            // statistics, so it reads only text it will take.
            std::string text;
            x264_param_t opened;
            // The order matters: the text is taken and kept first, so a later refusal still leaves
            // it for the next attempt.
            if (FAILED(TakeSecondPassText(stats, &text)) ||
                FAILED(ProbeEngineParams(*params, &opened)) ||
                !IsReadableStatsText(text.c_str(), opened) ||
                !WriteTextFile(m_statsDir.StatsPath(), text.data(), text.size()))
                return E_FAIL;
            params->rc.psz_stat_in = name;
            secondPassPictures = StatsTextPictures(text.c_str());
        }
        if (firstPass) {
            params->rc.psz_stat_out = name;
            // This pass writes the file anew: text read from it before is out of date.
            if (stats->Name() == m_statsTextName) {
                m_statsText.clear();
                m_statsTextName.clear();
            }
        }
    }

    m_pEngine = x264_encoder_open(params);
    // x264 reads its input statistics during the open and does not need that file afterwards.
    if (secondPass)
        m_statsDir.Remove();
    if (!m_pEngine)
        return E_FAIL;

    if (firstPass) {
        // The options line must be on disk before the first pass counts as started.
        const std::string header = EngineStatsHeaderLine(m_pEngine);
        if (header.empty() || FAILED(WriteStatsText(*stats, header.data(), header.size())) ||
            FAILED(stats->Flush())) {
            // m_pWritingStats is not set yet, so the Close in OpenWith would leave this file open.
            stats->Close();
            return E_FAIL;
        }
        m_pWritingStats = stats;
        m_firstPassPictures = 0;
    }
    m_secondPassPicturesLeft = secondPassPictures;
    m_bRepeatHeaders = params->b_repeat_headers != 0;
    m_bFirstOutputDone = false;
    m_bDrained = false;
    // With repeated headers the engine puts SPS and PPS into the stream itself, so there is
    // nothing to keep.
    return m_bRepeatHeaders ? S_OK : KeepStreamHeaders();
}

HRESULT CAVCEncoder::TakeSecondPassText(CAVCPassStatsFile* stats, std::string* text) {
    if (stats->IsOpen() && stats->Mode() == CAVCPassStatsFile::kModeRead) {
        const std::u16string name = stats->Name();
        EngineBlock read;
        const HRESULT hr = stats->ReadAll(&read.text);
        // The file is gone now; what it held serves the next attempts of this connection (until
        // one is made) and the reopens of the one made.
        m_statsText = SUCCEEDED(hr) ? std::string(read.text) : std::string();
        // A failed read clears text, name and flag together, so older text cannot pass for this
        // file's.
        m_statsTextName = SUCCEEDED(hr) ? name : std::u16string();
        m_bStatsTextForAttempts = SUCCEEDED(hr);
        if (FAILED(hr))
            return hr;
    }
    if (m_statsText.empty())
        return E_FAIL;
    *text = m_statsText;
    return S_OK;
}

HRESULT CAVCEncoder::KeepStreamHeaders() {
    // Before the first picture: the units share the engine's output buffer with the pictures'.
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(m_pEngine, &nals, &count) < 0)
        return E_FAIL;
    m_streamHeaders.clear();
    std::vector<std::pair<size_t, x264_nal_t>> kept;
    for (int i = 0; i < count; ++i) {
        if (nals[i].i_type != kNalSps && nals[i].i_type != kNalPps)
            continue;
        // The offset is kept instead of a pointer because m_streamHeaders may move as it grows.
        // With an SPS of 30 bytes the PPS gets offset 30, and the loop below turns both into
        // pointers once the buffer has its final size.
        kept.emplace_back(m_streamHeaders.size(), nals[i]);
        m_streamHeaders.insert(m_streamHeaders.end(), nals[i].p_payload,
                               nals[i].p_payload + nals[i].i_payload);
    }
    m_streamHeaderNals.clear();
    for (auto& [offset, nal] : kept) {
        nal.p_payload = m_streamHeaders.data() + offset;
        m_streamHeaderNals.push_back(nal);
    }
    return m_streamHeaderNals.size() == 2 ? S_OK : E_FAIL;
}

// The engine must close first, as that completes its statistics file; FinishFirstPass then reads
// the file before the directory is removed. A second call finds both pointers null and returns
// S_OK, so a failed first pass is reported once.
HRESULT CAVCEncoder::Close() {
    if (m_pEngine) {
        x264_encoder_close(m_pEngine);
        m_pEngine = nullptr;
    }
    HRESULT hr = S_OK;
    if (m_pWritingStats)
        hr = FinishFirstPass();
    m_statsDir.Remove();
    return hr;
}

HRESULT CAVCEncoder::FinishFirstPass() {
    // The engine has closed its file; its options line is already the first record.
    const std::string text = ReadEngineStatsFile(m_statsDir.StatsPath());
    // A start of 0 means the options line is missing and counts as a failure below; otherwise an
    // empty file would match a pass of 0 pictures. For "#options: x" and a line feed, the feed is
    // at 11 and the records start at 12.
    size_t start = 0;
    if (text.compare(0, 9, "#options:") == 0) {
        const size_t feed = text.find('\n');
        start = feed == std::string::npos ? text.size() : feed + 1;
    }
    // Every picture the engine coded has its line, unless the engine's own file fell short.
    const bool whole = start > 0 && CountStatsEntries(text.data() + start, text.size() - start) ==
                                        m_firstPassPictures;
    // Every record is written, as far as the file takes them, and the file is closed either way.
    const HRESULT written =
        WriteStatsText(*m_pWritingStats, text.data() + start, text.size() - start);
    const HRESULT closed = m_pWritingStats->Close();
    m_pWritingStats = nullptr;
    return whole && SUCCEEDED(written) && SUCCEEDED(closed) ? S_OK : E_FAIL;
}

HRESULT CAVCEncoder::Encode(x264_nal_t** nals, int* count, x264_picture_t* in,
                            x264_picture_t* out) {
    // To x264 a null picture means draining, which has to go through EncodeDelayed so that
    // m_bDrained is set.
    if (!in)
        return E_POINTER;
    return EncodeAny(nals, count, in, out);
}

int CAVCEncoder::DelayedFrames() const {
    return m_pEngine ? x264_encoder_delayed_frames(m_pEngine) : 0;
}

HRESULT CAVCEncoder::EncodeDelayed(x264_nal_t** nals, int* count, x264_picture_t* out) {
    if (!m_pEngine || !nals || !count || !out)
        return E_POINTER;
    if (x264_encoder_delayed_frames(m_pEngine) <= 0) {
        *nals = nullptr;
        *count = 0;
        return S_FALSE;
    }
    m_bDrained = true;
    return EncodeAny(nals, count, nullptr, out);
}

HRESULT CAVCEncoder::EncodeAny(x264_nal_t** nals, int* count, x264_picture_t* in,
                               x264_picture_t* out) {
    if (!m_pEngine || !nals || !count || !out)
        return E_POINTER;
    *nals = nullptr;
    *count = 0;
    // A second pass ends where the first pass's statistics end.
    if (in && m_secondPassPicturesLeft == 0)
        return E_FAIL;
    x264_nal_t* units = nullptr;
    int n = 0;
    if (x264_encoder_encode(m_pEngine, &units, &n, in, out) < 0)
        return E_FAIL;
    // Pictures fed in are counted, drained ones are not. With 100 entries, 100 successful calls
    // bring the count to 0 and the next picture is refused, while draining goes on. The value -1
    // sets no limit.
    if (in && m_secondPassPicturesLeft > 0)
        --m_secondPassPicturesLeft;
    *nals = units;
    *count = n;
    // Counted when the coded picture comes out, not when it goes in: a call that yields no unit
    // adds nothing yet.
    if (n > 0 && m_pWritingStats)
        ++m_firstPassPictures;
    if (n > 0 && !m_bFirstOutputDone) {
        m_bFirstOutputDone = true;
        return ReplaceVersionMessage(nals, count, *out);
    }
    return S_OK;
}

HRESULT CAVCEncoder::ReplaceVersionMessage(x264_nal_t** nals, int* count,
                                           const x264_picture_t& out) {
    // The entries are copied but their payloads still lie in the engine's buffer, so the list has
    // to be used before the next encode.
    m_firstUnit.clear();
    for (int i = 0; i < *count; ++i)
        if (!IsEngineVersionSei((*nals)[i]))
            m_firstUnit.push_back((*nals)[i]);

    m_seiPayload.clear();
    const bool delimiter = !m_firstUnit.empty() && m_firstUnit.front().i_type == kNalAud;
    // Worked out anew for each insertion, since an insertion can invalidate iterators. Both go to
    // the same place, so the later one ends up in front: delimiter, slice becomes delimiter, SPS,
    // PPS, slice and then delimiter, SEI, SPS, PPS, slice.
    const auto start = [&] { return m_firstUnit.begin() + (delimiter ? 1 : 0); };
    // Without repeated headers the stream's only parameter sets lead it, after the message.
    if (!m_bRepeatHeaders)
        m_firstUnit.insert(start(), m_streamHeaderNals.begin(), m_streamHeaderNals.end());
    if (out.i_type == X264_TYPE_IDR) {
        x264_param_t params;
        x264_encoder_parameters(m_pEngine, &params);
        // A message whose text would not fit is left out.
        if (WriteVersionSei(params, &m_seiPayload) == S_OK) {
            x264_nal_t sei{};
            sei.i_ref_idc = 0;
            sei.i_type = kNalSei;
            sei.b_long_startcode = 1;
            sei.p_payload = m_seiPayload.data();
            sei.i_payload = static_cast<int>(m_seiPayload.size());
            // Room for the worst case: 4 bytes of start code, 1 header byte, and at most one 03
            // for every two payload bytes. Six zero bytes need 5 + 6 + 2 = 13 of the 14 reserved.
            m_seiNal.resize(5 + m_seiPayload.size() + m_seiPayload.size() / 2);
            int size = 0;
            NalEncode(m_seiNal.data(), &size, 1, &sei);
            // The unit now points at the encoded bytes, held in a member because the caller reads
            // them after this returns.
            sei.p_payload = m_seiNal.data();
            sei.i_payload = size;
            m_firstUnit.insert(start(), sei);
        }
    }
    *nals = m_firstUnit.data();
    *count = static_cast<int>(m_firstUnit.size());
    return S_OK;
}

HRESULT CAVCEncoder::NalEncode(BYTE* destination, int* size, int annexB, const x264_nal_t* nal) {
    if (!destination || !size || !nal || (!nal->p_payload && nal->i_payload > 0))
        return E_POINTER;
    // The first 4 bytes are filled in last, when the length is known.
    BYTE* p = destination + sizeof(kStartCode);
    *p++ = static_cast<BYTE>(nal->i_ref_idc * 32 + nal->i_type);
    int zeros = 0;
    for (int i = 0; i < nal->i_payload; ++i) {
        const BYTE b = nal->p_payload[i];
        // 00 00 01 becomes 00 00 03 01. The count restarts at the inserted byte, so 00 00 00 00 00
        // becomes 00 00 03 00 00 03 00.
        if (zeros == 2 && b <= 3) {
            *p++ = 0x03;
            zeros = 0;
        }
        *p++ = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    const DWORD written = static_cast<DWORD>(p - destination);
    if (annexB) {
        std::copy(kStartCode, kStartCode + sizeof(kStartCode), destination);
    } else {
        // The length leaves out its own 4 bytes: 300 bytes written give 296, stored as 00 00 01
        // 28.
        const DWORD length = written - sizeof(kStartCode);
        destination[0] = static_cast<BYTE>(length >> 24);
        destination[1] = static_cast<BYTE>(length >> 16);
        destination[2] = static_cast<BYTE>(length >> 8);
        destination[3] = static_cast<BYTE>(length);
    }
    *size = static_cast<int>(written);
    return S_OK;
}

HRESULT CAVCEncoder::GetEngineParams(x264_param_t* params) const {
    if (!m_pEngine || !params)
        return E_POINTER;
    // x264 may adjust values while opening, so these can differ from KeptParams().
    x264_encoder_parameters(m_pEngine, params);
    return S_OK;
}
