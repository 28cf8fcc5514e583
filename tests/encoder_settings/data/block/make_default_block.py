#!/usr/bin/env python3
"""Writes default_block.bin: the 775-byte settings block the built-in defaults produce.

Every row below is copied from the default-content table of the block layout (offset, field,
value); every byte not listed stays 0. Run it from this folder after changing the table:
    python3 make_default_block.py
"""
import struct

SIZE = 775

# (offset, struct format, value, field name)
ROWS = [
    (0, "<I", 775, "dwSize"),
    (4, "<i", 10, "eProfileType"),
    (8, "<i", 130, "eLevel"),
    (12, "<i", 0, "eType"),
    (16, "<i", 5, "eSubPelRefinement"),
    (20, "<i", 12, "iMESearchRange"),
    (24, "<i", 32, "iMVLengthRange"),
    (28, "<i", 1, "iMaxRefFrames"),
    (32, "<B", 0, "bMixedRefs"),
    (33, "<B", 1, "bUseChromaME"),
    (34, "<B", 1, "bFastPFramesSkip"),
    (35, "<B", 1, "bDCTDecimate"),
    (36, "<B", 0, "bNoiseReduction"),
    (37, "<i", 100, "iNoiseReductionIntensity"),
    (41, "<B", 0, "bEnableDeblocking"),
    (42, "<i", 0, "iDeblockingIntensity"),
    (46, "<i", 0, "iDeblockingThreshold"),
    # 50 to 55: the six partition booleans, all 0
    (56, "<i", 0, "eMode"),
    (60, "<i", 0, "iQPConstant"),
    (64, "<i", 16, "iMinQuantizer"),
    (68, "<i", 51, "iMaxQuantizer"),
    (72, "<i", 4, "iMaxQuantizerStep"),
    (76, "<i", 0, "iChromaQPOffset"),
    (80, "<d", 1.4, "dFactorBetweenIandPQuants"),
    (88, "<d", 1.3, "dFactorBetweenPandBQuants"),
    (96, "<d", 20.0, "dTempComplexityBlur"),
    (104, "<d", 0.5, "dTempQuanBlurAfterCC"),
    (112, "<d", 0.6, "dQuantizerCompression"),
    (120, "<i", 0, "eQMatrixType"),
    (124, "<i", 768, "iBitrate"),
    (128, "<i", 768, "iSecondPassBitrate"),
    (132, "<i", 0, "iRFConstant"),
    (136, "<i", 0, "iVBVBufferSize"),
    (140, "<i", 768, "iVBVMaxBitrate"),
    (144, "<d", 0.0, "dVBVInitialBuffer"),
    (152, "<d", 1.0, "dBitrateVariance"),
    # 160: wsIntermeiateFile, empty (520 zero bytes)
    (680, "<i", 25, "iMinGOPInterval"),
    (684, "<i", 250, "iMaxGOPInterval"),
    (688, "<i", 40, "iSceneCutInterval"),
    (692, "<i", 0, "eTrellis"),
    # 696 to 710: B-frame fields, all 0
    (714, "<B", 0, "bUseCabac"),
    (715, "<i", 0, "iCabacInitIDC"),
    (719, "<B", 0, "bGenerateAUD"),
    (720, "<B", 1, "bRepeatHeaders"),
    (721, "<i", 0, "iSPSandPPSID"),
    (725, "<B", 0, "bEnableInterlacingSource"),
    (726, "<B", 0, "bUseSourceAspectRatio"),
    (727, "<i", 1, "iPARWidth"),
    (731, "<i", 1, "iPARHeight"),
    (735, "<5s", b"H264", "sFOURCC"),
    # 740: guidMeidaType, the null GUID
    (756, "<B", 0, "bEnableMPEG2VIDEOINFO"),
    (757, "<B", 0, "bUseParallelization"),
    (758, "<i", 2, "iMaximalThreads"),
    (762, "<i", 2, "eStrategy"),
    (766, "<B", 0, "bUseGPUAcceleration"),
    (767, "<I", 0, "dwReserved1"),
    (771, "<I", 0xFFFFFFFF, "dwReserved2"),
]


def main():
    block = bytearray(SIZE)
    for offset, fmt, value, _name in ROWS:
        struct.pack_into(fmt, block, offset, value)
    with open("default_block.bin", "wb") as out:
        out.write(block)


if __name__ == "__main__":
    main()
