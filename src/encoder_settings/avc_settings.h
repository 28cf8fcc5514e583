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
#include "platform/win32/bstr.h"
#include "platform/win32/hresult.h"
#include "platform/win32/win_types.h"

class KorvanAVCEncoderEUProfile;
class KorvanEncoderPropertyPageControl;
class KorvanPropertyAVCProfile;
class KorvanPropertyAVCProfile2;

class CKorvanAVCSettings {
public:
    // Makes every class a settings document can name creatable by type name (once per process),
    // then starts with the built-in default settings in a block of its own and no page control.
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

    // Built-in defaults (settings_defaults.cpp).

    // Puts the built-in default settings into a fresh block by the road every flat profile takes
    // (FromProfile), so the range checks of the structured profile shape them. The page control
    // is not touched.
    HRESULT SetDefaults();
    // Resets the settings to the defaults and replaces the held page control with a new document
    // whose list holds one end-user profile "Default" made from them. E_POINTER when a document
    // cannot be created; a failure after the reset leaves the default block and a page control
    // with an empty list.
    HRESULT MakeStartDefaults();

    // Conversions between the block and the profile objects (settings_block_conversions.cpp).
    // Every fill releases the old block first: a failed fill leaves no block or a partly filled
    // one, never the previous settings.

    // Fills a new block from a structured profile. E_POINTER for a NULL profile (the block
    // untouched); E_FAIL when one of the seven checked enumerations has neither a chosen nor a
    // default entry, or the statistics file name needs 260 UTF-16 units or more: the block then
    // holds the fields before the failing one, the rest zero. A FourCC longer than four
    // characters is cut.
    HRESULT FromProfile2(const KorvanPropertyAVCProfile2* profile);
    // Flat profile into a fresh structured profile, then FromProfile2. E_POINTER for NULL.
    HRESULT FromProfile(const KorvanPropertyAVCProfile* profile);
    // End-user profile into a fresh structured profile, then FromProfile2. E_POINTER for NULL.
    HRESULT FromEUProfile(const KorvanAVCEncoderEUProfile* profile);
    // Fills the block from the document's chosen end-user profile (the first when none is
    // chosen). On S_OK the holder owns document and has deleted the one it held before; on any
    // failure document stays the caller's. E_POINTER for NULL or a chosen position without item;
    // E_INVALIDARG for an empty list or a chosen item that is no end-user profile, which also
    // leaves neither block nor page control; FromEUProfile's failures leave the page control.
    // Given the held document itself, a success keeps it and a refusal hands it back undeleted.
    HRESULT FromPageControl(KorvanEncoderPropertyPageControl* document);
    // Sets every member the block carries through the member's own setter (a refused value
    // leaves the member as it was) and empties the custom matrix text. The profile's own texts,
    // ids and flags stay. E_POINTER for a NULL profile or without block.
    HRESULT ToProfile2(KorvanPropertyAVCProfile2* profile) const;
    // Writes every cell the block carries with flag 1 and empties the name and description
    // cells; the icon and the custom matrix cells are not written. A double outside the 32-bit
    // range (or not a number) leaves its whole-number cell unwritten. E_POINTER for a NULL
    // profile or without block.
    HRESULT ToEUProfile(KorvanAVCEncoderEUProfile* profile) const;
    // The flat form receives nothing from the block: S_OK, the profile unchanged; E_POINTER for
    // NULL.
    HRESULT ToProfile(KorvanPropertyAVCProfile* profile) const;

    // Settings documents as text (settings_xml.cpp). Text crosses this interface in the calling
    // thread's ANSI code page; the wide fields inside a document are UTF-8 bytes.

    // Loads a flat profile or a page-control document into a new block; a page-control document
    // is then held and the one held before deleted. Only NULL xml (E_POINTER) and an empty text
    // (E_INVALIDARG) keep the previous settings. Past them the old block is gone: text that
    // yields no object (E_POINTER) or a document of another type (E_INVALIDARG) leaves a
    // zero-filled block; a failed conversion answers its own result and leaves the block it
    // left (none for a flat profile). E_OUTOFMEMORY when no block can be had.
    HRESULT LoadXml(LPCWSTR xml);
    // Exports the settings in the form className names (NULL: the structured profile):
    // "KorvanPropertyAVCProfile2", "KorvanPropertyAVCProfile" (a fresh flat profile, not the
    // current settings), "KorvanAVCEncoderEUProfile", "KorvanEncoderPropertyPageControl" (the
    // held document) or "KorvanEncoderPropertyPageControlStartDefaults" (MakeStartDefaults first,
    // which resets the settings, then the new document). On S_OK *out is a new BSTR the caller
    // frees; otherwise *out is NULL. E_POINTER for NULL out or no page control to write,
    // E_INVALIDARG for any other name (compared exactly), E_FAIL, E_OUTOFMEMORY, or the
    // conversion's failure.
    HRESULT GetXml(BSTR* out, LPCWSTR className);

    // Fills an engine parameter set from the block. param must hold no allocated names (a
    // zero-filled set, or one whose names were released). Afterwards rc.psz_stat_out and
    // rc.psz_stat_in are each NULL or a 260-byte malloc allocation that the caller frees (see
    // ReleaseX264StatNames), on failure too. E_POINTER for a NULL set, a missing block or a name
    // buffer that cannot be allocated; E_INVALIDARG for a level or rate-control mode the engine
    // mapping does not know; E_FAIL when the statistics file name does not fit 259 bytes in the
    // thread's ANSI code page. The caller then sets size and frame rate.
    HRESULT ToCoreParams(x264_param_t* param) const;

    // The page-control document last accepted or built, owned by the holder, or NULL.
    KorvanEncoderPropertyPageControl* GetPageControl() const { return m_pPageControl.get(); }

private:
    // Storage is zero-filled bytes; the block in use is either NULL or the block at its start.
    std::unique_ptr<BYTE[]> m_pbStorage;
    SIZE_T m_cbStorage = 0;
    KorvanAVCSettingsData* m_pData = nullptr;
    std::unique_ptr<KorvanEncoderPropertyPageControl> m_pPageControl;
};
