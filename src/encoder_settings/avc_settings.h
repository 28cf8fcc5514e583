// CKorvanAVCSettings: the encoder's settings as the codec holds them.
//
// Holds the packed settings block (the only settings form the codec reads) and at most one
// page-control document. It has no lock: the encoder filter's lock serialises every caller, and
// the settings change only while the filter is stopped.
#pragma once

#include <memory>

// x264.h needs the fixed-width integer types declared before it.
#include <cstdint>
#include <x264.h>

#include "encoder_settings/settings_data.h"
#include "platform/win32/hresult.h"
#include "platform/win32/win_types.h"

class KorvanEncoderPropertyPageControl;

class CKorvanAVCSettings {
public:
    // Starts with the built-in default settings in a block of its own and no page control.
    CKorvanAVCSettings();
    virtual ~CKorvanAVCSettings();

    CKorvanAVCSettings(const CKorvanAVCSettings&) = delete;
    CKorvanAVCSettings& operator=(const CKorvanAVCSettings&) = delete;

    // Releases the current block, then allocates a zero-filled one and puts it in use: 775 bytes
    // when extra is below 5, else 771 + extra (a tail area of extra bytes from dwReserved2 on).
    // dwSize is not written. E_INVALIDARG for a version other than 4, E_OUTOFMEMORY when the
    // allocation fails; both leave no block.
    HRESULT AllocData(ULONG extra, LONG version);
    // Releases the block; afterwards there is none.
    void FreeData();
    // The block in use, or NULL. Valid until the next allocation, fill or reset.
    KorvanAVCSettingsData* GetData() const { return m_pData; }
    // Bytes allocated for the block in use, 0 without one.
    SIZE_T GetDataSize() const { return m_cbStorage; }

    // The block holds a first pass of two-pass encoding (rate-control mode 300 or 350).
    bool IsFirstPass() const;
    // The block holds the second pass (rate-control mode 400).
    bool IsSecondPass() const;

    // Puts the built-in default settings into a fresh block. The page control is not touched.
    HRESULT SetDefaults();

    // Fills an engine parameter set from the block. param must hold no allocated names (a
    // zero-filled set, or one whose names were released). Afterwards rc.psz_stat_out and
    // rc.psz_stat_in are each NULL or a 260-byte malloc allocation that the caller frees (see
    // ReleaseX264StatNames), on failure too. E_POINTER for a NULL set, a missing block or a name
    // buffer that cannot be allocated; E_INVALIDARG for a level or rate-control mode the engine
    // mapping does not know; E_FAIL when the statistics file name does not fit 259 bytes in the
    // thread's ANSI code page. The caller then sets size and frame rate.
    HRESULT ToCoreParams(x264_param_t* param) const;

    // The page-control document last accepted or built, owned by the holder, or NULL.
    KorvanEncoderPropertyPageControl* GetPageControl() const { return m_pPageControl; }

private:
    // Storage is zero-filled bytes; the block in use is either NULL or the block at its start.
    std::unique_ptr<BYTE[]> m_pbStorage;
    SIZE_T m_cbStorage = 0;
    KorvanAVCSettingsData* m_pData = nullptr;
    KorvanEncoderPropertyPageControl* m_pPageControl = nullptr;
};
