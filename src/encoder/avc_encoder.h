// CAVCEncoder: the x264 engine as one object with HRESULT results.
//
// Open with a parameter set, encode pictures into NAL units, close. Beside the engine the shell
// owns the two-pass statistics file, which stands in for the engine's own statistics files, and
// it begins the stream with the system's identifying SEI in place of the engine's version
// message (see x264_bridge.h for how both are bridged), followed by the SPS and PPS when the
// engine does not repeat them: a stream always carries its parameter sets.
//
// No lock: the codec's callers serialise every call. The engine runs on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "encoder/pass_stats_file.h"
#include "encoder/x264_bridge.h"
#include "encoder/x264_exports.h"
#include "platform/win32/windows.h"

// The parameter set the codec hands to the shell: the engine's own set and the two words the
// system adds to it.
struct AVCEncoderParams {
    x264_param_t x264;
    // The statistics file the rate control writes (rc.b_stat_write: open for writing, its header
    // written) or reads (rc.b_stat_read: open for reading); NULL outside the passes.
    CAVCPassStatsFile* pStatsFile;
    // bEnableInterlacingSource of the settings block; nothing reads it.
    int bEnableInterlacingSource;
};

class CAVCEncoder {
public:
    CAVCEncoder() = default;
    // Close, then the statistics file.
    virtual ~CAVCEncoder();

    CAVCEncoder(const CAVCEncoder&) = delete;
    CAVCEncoder& operator=(const CAVCEncoder&) = delete;

    // Closes an open engine, then opens one with param (the engine copies the set and its texts:
    // the caller may release its names afterwards). E_POINTER for NULL; E_FAIL when the engine
    // refuses the set or cannot start, a pass has no statistics file, the first pass cannot
    // store its header record (the statistics file is closed then), or a second pass finds no
    // readable statistics (the system's statistics file is deleted in a second pass whatever
    // happens). A second pass reads its statistics file when that is open for reading, and
    // otherwise takes the text it kept from its last read (see KeepsStatsTextOf). A success
    // keeps param (the connection's set, for Reopen; its other texts must outlive it); a failure
    // leaves the shell closed with no set kept.
    HRESULT Open(const AVCEncoderParams* param);
    // Opens again with the kept set, as a new stream: a first pass begins its statistics file
    // anew under the same name, a second pass takes the text its open read. E_UNEXPECTED
    // without a kept set; otherwise as Open, except that a failure keeps the set.
    HRESULT Reopen();
    // Closes the engine and drops the kept set (and the second-pass text of a connection that
    // was made).
    void Forget();
    // The kept set, and the pass it runs (never the settings' current choice).
    bool HasKeptParams() const { return m_bKeptParams; }
    bool RunsFirstPass() const { return m_bKeptParams && m_keptParams.x264.rc.b_stat_write; }
    const AVCEncoderParams& KeptParams() const { return m_keptParams; }
    // True once the engine has been asked for the pictures it holds: libx264 then takes no
    // further picture, and only an open makes it take pictures again.
    bool IsDrained() const { return m_bDrained; }
    // True once the open engine has given out its first access unit.
    bool HasGivenOutput() const { return m_bFirstOutputDone; }
    // True when the shell keeps the second-pass text it read from the statistics file of name
    // for later connection attempts: the file is gone after that read, and the next attempt's
    // open takes the kept text. Once ConnectionMade, the text serves that connection's reopens
    // only, and a later connection finds no file. A first pass that writes a file of that name
    // drops it.
    bool KeepsStatsTextOf(const std::u16string& name) const;
    // The connection of the last Open is complete (downstream accepted it).
    void ConnectionMade() { m_bStatsTextForAttempts = false; }

    // Encodes one picture. E_POINTER when the engine is not open or an argument is NULL, E_FAIL
    // when the engine fails or a second pass has had as many pictures as its statistics have
    // entries (the engine is left as it was: it can still be drained), else S_OK, also with no
    // NAL unit (*count 0: the engine holds the picture). Every unit of the list is in start-code
    // form, p_payload / i_payload being the bytes to write as they stand; the list belongs to
    // the shell and stays valid until the next call. out->i_type reports the coded picture's
    // type.
    HRESULT Encode(x264_nal_t** nals, int* count, x264_picture_t* in, x264_picture_t* out);
    // Pictures the engine still holds (0 when closed).
    int DelayedFrames() const;
    // Encodes the next picture the engine holds, as Encode does. S_FALSE (*count 0) when it holds
    // none; E_POINTER when closed or for a NULL argument.
    HRESULT EncodeDelayed(x264_nal_t** nals, int* count, x264_picture_t* out);

    // Closes the engine; after a first pass the statistics file then holds every picture's record
    // and is closed. E_FAIL when a first pass's statistics did not all reach the file (a record
    // that could not be stored, a failed close, or a picture the engine's own statistics lack);
    // S_OK otherwise. A closed shell stays closed.
    HRESULT Close();
    bool IsOpen() const { return m_pEngine != nullptr; }
    // True while an open first pass writes its statistics.
    bool IsWritingStatistics() const { return m_pWritingStats != nullptr; }

    // Writes nal's raw payload (p_payload, i_payload: the RBSP without header byte) as a NAL unit:
    // with annexB the start code 00 00 00 01, else a 4-byte big-endian length; the header byte
    // i_ref_idc * 32 + i_type; the payload with a 03 before every byte of 0 to 3 that follows two
    // written zero bytes of the payload. *size := the bytes written; destination must hold
    // 5 + n + n / 2 bytes (*size on entry is no limit). E_POINTER for a NULL argument.
    static HRESULT NalEncode(BYTE* destination, int* size, int annexB, const x264_nal_t* nal);

    // The engine's current parameter set; E_POINTER when closed.
    HRESULT GetEngineParams(x264_param_t* params) const;

    // The shell's statistics file, which the codec opens before the engine.
    CAVCPassStatsFile& StatsFile() { return m_StatsFile; }

private:
    HRESULT EncodeAny(x264_nal_t** nals, int* count, x264_picture_t* in, x264_picture_t* out);
    // Open without touching the kept set.
    HRESULT OpenWith(const AVCEncoderParams& param);
    HRESULT OpenEngine(x264_param_t* params, CAVCPassStatsFile* stats);
    // The second pass's text: read from stats when it is open for reading (and kept), else the
    // kept text. E_FAIL when there is none.
    HRESULT TakeSecondPassText(CAVCPassStatsFile* stats, std::string* text);
    // Without repeated headers the engine writes no SPS and PPS into the stream: their units,
    // copied before the first picture, for the first access unit.
    HRESULT KeepStreamHeaders();
    // The first access unit: the engine's version message out, the system's in, and without
    // repeated headers the SPS and PPS after it.
    HRESULT ReplaceVersionMessage(x264_nal_t** nals, int* count, const x264_picture_t& out);
    HRESULT FinishFirstPass();

    x264_t* m_pEngine = nullptr;
    CAVCPassStatsFile m_StatsFile;

    korvan::encoder::PrivateStatsDir m_statsDir;
    // The first pass's statistics file while the engine writes its statistics.
    CAVCPassStatsFile* m_pWritingStats = nullptr;
    // Pictures the engine has coded in this first pass, each owing a statistics line.
    int m_firstPassPictures = 0;
    // Pictures this second pass may still encode; -1 outside a second pass.
    int m_secondPassPicturesLeft = -1;
    bool m_bRepeatHeaders = false;
    bool m_bFirstOutputDone = false;
    bool m_bDrained = false;
    std::vector<x264_nal_t> m_firstUnit;
    std::vector<BYTE> m_seiPayload;
    std::vector<BYTE> m_seiNal;
    // SPS and PPS in start-code form, without repeated headers.
    std::vector<BYTE> m_streamHeaders;
    std::vector<x264_nal_t> m_streamHeaderNals;

    // The set of the last successful Open, its statistics names NULL.
    AVCEncoderParams m_keptParams{};
    bool m_bKeptParams = false;
    // The first pass's statistics file name at the kept open.
    std::u16string m_keptStatsName;
    // The second pass's statistics text as last read, and the file it came from.
    std::string m_statsText;
    std::u16string m_statsTextName;
    // Until a connection is made, the text serves the next attempt.
    bool m_bStatsTextForAttempts = false;
};
