// KorvanAVCSettingsData: the packed encoder settings block the codec reads.
//
// A fixed 775-byte little-endian record with no padding. Many multi-byte fields sit at offsets
// that are not multiples of their size, so every multi-byte field is held as its bytes and read
// or written whole through memcpy: no access ever goes through a misaligned pointer, wherever
// the block lies in memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/win32/guid.h"
#include "platform/win32/win_types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the settings block is little-endian and is read in host order");

// One multi-byte field of the block, stored as its bytes.
template <class T> struct UnalignedField {
    static_assert(std::is_trivially_copyable<T>::value, "fields are plain values");
    unsigned char bytes[sizeof(T)];

    T Get() const {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    void Set(const T& value) { std::memcpy(bytes, &value, sizeof value); }
    operator T() const { return Get(); }
    UnalignedField& operator=(const T& value) {
        Set(value);
        return *this;
    }
};

// A NUL-terminated UTF-16 text of at most N - 1 units in N units of storage.
template <std::size_t N> struct UnalignedText16 {
    unsigned char bytes[2 * N];

    static constexpr std::size_t kUnits = N;

    char16_t At(std::size_t i) const {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * i, sizeof unit);
        return unit;
    }
    // Units before the first NUL; N when the storage holds no NUL (a damaged block).
    std::size_t Length() const {
        std::size_t n = 0;
        while (n < N && At(n) != 0)
            ++n;
        return n;
    }
    // The text up to its NUL, never past the storage.
    std::u16string Read() const {
        std::u16string text(Length(), u'\0');
        if (!text.empty())
            std::memcpy(&text[0], bytes, 2 * text.size());
        return text;
    }
    // Stores text and its NUL and clears the units after it; false (nothing changed) when the
    // text needs N units or more.
    bool Assign(std::u16string_view text) {
        if (text.size() >= N)
            return false;
        std::memset(bytes, 0, sizeof bytes);
        if (!text.empty())
            std::memcpy(bytes, text.data(), 2 * text.size());
        return true;
    }
};

inline constexpr DWORD kKorvanAVCSettingsDataSize = 775;
// The only block version there is; an argument of the allocation, not a field.
inline constexpr LONG kKorvanAVCSettingsDataVersion = 4;
inline constexpr std::size_t kIntermediateFileUnits = MAX_PATH;
inline constexpr DWORD kSettingsReserved2 = 0xFFFFFFFFu;

// Rate-control mode values as every settings form carries them.
inline constexpr LONG kRCModeAverageBitrate = 0;
inline constexpr LONG kRCModeConstantQuantizer = 100;
inline constexpr LONG kRCModeConstantQuality = 200;
inline constexpr LONG kRCModeABRFirstPass = 300;
inline constexpr LONG kRCModeABRFirstPassFast = 350;
inline constexpr LONG kRCModeABRSecondPass = 400;

// Level value that leaves the level to the engine.
inline constexpr LONG kAVCLevelAutomatic = 10000;
// Profile value of Baseline (eProfileType).
inline constexpr LONG kAVCProfileBaseline = 10;

#pragma pack(push, 1)
struct KorvanAVCSettingsData {
    UnalignedField<DWORD> dwSize; // always 775 in a filled block
    UnalignedField<LONG> eProfileType;
    UnalignedField<LONG> eLevel; // level number times 100, or 10000

    // Motion estimation
    UnalignedField<LONG> eType;
    UnalignedField<LONG> eSubPelRefinement;
    UnalignedField<LONG> iMESearchRange;
    UnalignedField<LONG> iMVLengthRange;
    UnalignedField<LONG> iMaxRefFrames;
    BYTE bMixedRefs;
    BYTE bUseChromaME;
    BYTE bFastPFramesSkip;
    BYTE bDCTDecimate;

    // Preprocessing
    BYTE bNoiseReduction;
    UnalignedField<LONG> iNoiseReductionIntensity;
    BYTE bEnableDeblocking;
    UnalignedField<LONG> iDeblockingIntensity;
    UnalignedField<LONG> iDeblockingThreshold;

    // Macroblock partitions
    BYTE bUse8x8Transformation;
    BYTE bPFrame16x16SubSearch;
    BYTE bBFrame16x16SubSearch;
    BYTE bPFrame8x8SubSearch;
    BYTE b8x8IntraSearch;
    BYTE b4x4IntraSearch;

    // Rate control
    UnalignedField<LONG> eMode;
    UnalignedField<LONG> iQPConstant;
    UnalignedField<LONG> iMinQuantizer;
    UnalignedField<LONG> iMaxQuantizer;
    UnalignedField<LONG> iMaxQuantizerStep;
    UnalignedField<LONG> iChromaQPOffset;
    UnalignedField<double> dFactorBetweenIandPQuants;
    UnalignedField<double> dFactorBetweenPandBQuants;
    UnalignedField<double> dTempComplexityBlur;
    UnalignedField<double> dTempQuanBlurAfterCC;
    UnalignedField<double> dQuantizerCompression;
    UnalignedField<LONG> eQMatrixType;
    UnalignedField<LONG> iBitrate;
    UnalignedField<LONG> iSecondPassBitrate;
    UnalignedField<LONG> iRFConstant;
    UnalignedField<LONG> iVBVBufferSize;
    UnalignedField<LONG> iVBVMaxBitrate;
    UnalignedField<double> dVBVInitialBuffer;
    UnalignedField<double> dBitrateVariance;
    UnalignedText16<kIntermediateFileUnits> wsIntermeiateFile; // two-pass statistics file
    UnalignedField<LONG> iMinGOPInterval;
    UnalignedField<LONG> iMaxGOPInterval;
    UnalignedField<LONG> iSceneCutInterval;
    UnalignedField<LONG> eTrellis;

    // B-frames
    BYTE bUseBFrames;
    UnalignedField<LONG> iNumberOfBFrames;
    BYTE bAdaptiveBFrames;
    UnalignedField<LONG> iBFrameBias;
    BYTE bBFramePyramid;
    BYTE bRDOforBFrames;
    BYTE bWeightedBPrediction;
    BYTE bBidirectionalME;
    UnalignedField<LONG> eBFramePredictionMode;

    // Stream control
    BYTE bUseCabac;
    UnalignedField<LONG> iCabacInitIDC;
    BYTE bGenerateAUD;
    BYTE bRepeatHeaders;
    UnalignedField<LONG> iSPSandPPSID;

    // Input media sample
    BYTE bEnableInterlacingSource;
    BYTE bUseSourceAspectRatio;
    UnalignedField<LONG> iPARWidth;
    UnalignedField<LONG> iPARHeight;

    // Output media sample
    char sFOURCC[5]; // at most four characters and a NUL
    UnalignedField<GUID> guidMeidaType;
    BYTE bEnableMPEG2VIDEOINFO;

    // Parallelization
    BYTE bUseParallelization;
    UnalignedField<LONG> iMaximalThreads;
    UnalignedField<LONG> eStrategy;
    BYTE bUseGPUAcceleration;

    UnalignedField<DWORD> dwReserved1; // always 0
    UnalignedField<DWORD> dwReserved2; // always 0xFFFFFFFF; first word of the tail area
};
#pragma pack(pop)

static_assert(std::is_standard_layout<KorvanAVCSettingsData>::value &&
                  std::is_trivially_copyable<KorvanAVCSettingsData>::value,
              "the block is plain bytes");
static_assert(alignof(KorvanAVCSettingsData) == 1, "the block may lie at any address");
static_assert(sizeof(KorvanAVCSettingsData) == kKorvanAVCSettingsDataSize, "775-byte block");

#define KORVAN_BLOCK_OFFSET(field, offset)                                                         \
    static_assert(offsetof(KorvanAVCSettingsData, field) == (offset), #field " offset")
KORVAN_BLOCK_OFFSET(dwSize, 0);
KORVAN_BLOCK_OFFSET(eProfileType, 4);
KORVAN_BLOCK_OFFSET(eLevel, 8);
KORVAN_BLOCK_OFFSET(eType, 12);
KORVAN_BLOCK_OFFSET(eSubPelRefinement, 16);
KORVAN_BLOCK_OFFSET(iMESearchRange, 20);
KORVAN_BLOCK_OFFSET(iMVLengthRange, 24);
KORVAN_BLOCK_OFFSET(iMaxRefFrames, 28);
KORVAN_BLOCK_OFFSET(bMixedRefs, 32);
KORVAN_BLOCK_OFFSET(bUseChromaME, 33);
KORVAN_BLOCK_OFFSET(bFastPFramesSkip, 34);
KORVAN_BLOCK_OFFSET(bDCTDecimate, 35);
KORVAN_BLOCK_OFFSET(bNoiseReduction, 36);
KORVAN_BLOCK_OFFSET(iNoiseReductionIntensity, 37);
KORVAN_BLOCK_OFFSET(bEnableDeblocking, 41);
KORVAN_BLOCK_OFFSET(iDeblockingIntensity, 42);
KORVAN_BLOCK_OFFSET(iDeblockingThreshold, 46);
KORVAN_BLOCK_OFFSET(bUse8x8Transformation, 50);
KORVAN_BLOCK_OFFSET(bPFrame16x16SubSearch, 51);
KORVAN_BLOCK_OFFSET(bBFrame16x16SubSearch, 52);
KORVAN_BLOCK_OFFSET(bPFrame8x8SubSearch, 53);
KORVAN_BLOCK_OFFSET(b8x8IntraSearch, 54);
KORVAN_BLOCK_OFFSET(b4x4IntraSearch, 55);
KORVAN_BLOCK_OFFSET(eMode, 56);
KORVAN_BLOCK_OFFSET(iQPConstant, 60);
KORVAN_BLOCK_OFFSET(iMinQuantizer, 64);
KORVAN_BLOCK_OFFSET(iMaxQuantizer, 68);
KORVAN_BLOCK_OFFSET(iMaxQuantizerStep, 72);
KORVAN_BLOCK_OFFSET(iChromaQPOffset, 76);
KORVAN_BLOCK_OFFSET(dFactorBetweenIandPQuants, 80);
KORVAN_BLOCK_OFFSET(dFactorBetweenPandBQuants, 88);
KORVAN_BLOCK_OFFSET(dTempComplexityBlur, 96);
KORVAN_BLOCK_OFFSET(dTempQuanBlurAfterCC, 104);
KORVAN_BLOCK_OFFSET(dQuantizerCompression, 112);
KORVAN_BLOCK_OFFSET(eQMatrixType, 120);
KORVAN_BLOCK_OFFSET(iBitrate, 124);
KORVAN_BLOCK_OFFSET(iSecondPassBitrate, 128);
KORVAN_BLOCK_OFFSET(iRFConstant, 132);
KORVAN_BLOCK_OFFSET(iVBVBufferSize, 136);
KORVAN_BLOCK_OFFSET(iVBVMaxBitrate, 140);
KORVAN_BLOCK_OFFSET(dVBVInitialBuffer, 144);
KORVAN_BLOCK_OFFSET(dBitrateVariance, 152);
KORVAN_BLOCK_OFFSET(wsIntermeiateFile, 160);
KORVAN_BLOCK_OFFSET(iMinGOPInterval, 680);
KORVAN_BLOCK_OFFSET(iMaxGOPInterval, 684);
KORVAN_BLOCK_OFFSET(iSceneCutInterval, 688);
KORVAN_BLOCK_OFFSET(eTrellis, 692);
KORVAN_BLOCK_OFFSET(bUseBFrames, 696);
KORVAN_BLOCK_OFFSET(iNumberOfBFrames, 697);
KORVAN_BLOCK_OFFSET(bAdaptiveBFrames, 701);
KORVAN_BLOCK_OFFSET(iBFrameBias, 702);
KORVAN_BLOCK_OFFSET(bBFramePyramid, 706);
KORVAN_BLOCK_OFFSET(bRDOforBFrames, 707);
KORVAN_BLOCK_OFFSET(bWeightedBPrediction, 708);
KORVAN_BLOCK_OFFSET(bBidirectionalME, 709);
KORVAN_BLOCK_OFFSET(eBFramePredictionMode, 710);
KORVAN_BLOCK_OFFSET(bUseCabac, 714);
KORVAN_BLOCK_OFFSET(iCabacInitIDC, 715);
KORVAN_BLOCK_OFFSET(bGenerateAUD, 719);
KORVAN_BLOCK_OFFSET(bRepeatHeaders, 720);
KORVAN_BLOCK_OFFSET(iSPSandPPSID, 721);
KORVAN_BLOCK_OFFSET(bEnableInterlacingSource, 725);
KORVAN_BLOCK_OFFSET(bUseSourceAspectRatio, 726);
KORVAN_BLOCK_OFFSET(iPARWidth, 727);
KORVAN_BLOCK_OFFSET(iPARHeight, 731);
KORVAN_BLOCK_OFFSET(sFOURCC, 735);
KORVAN_BLOCK_OFFSET(guidMeidaType, 740);
KORVAN_BLOCK_OFFSET(bEnableMPEG2VIDEOINFO, 756);
KORVAN_BLOCK_OFFSET(bUseParallelization, 757);
KORVAN_BLOCK_OFFSET(iMaximalThreads, 758);
KORVAN_BLOCK_OFFSET(eStrategy, 762);
KORVAN_BLOCK_OFFSET(bUseGPUAcceleration, 766);
KORVAN_BLOCK_OFFSET(dwReserved1, 767);
KORVAN_BLOCK_OFFSET(dwReserved2, 771);
#undef KORVAN_BLOCK_OFFSET
