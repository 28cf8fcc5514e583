#!/usr/bin/env python3
"""Writes the golden settings documents that the encoder settings tests compare with.

The documents are built from the tables below, which list the settings model as its document
format defines it (classes, keys, texts, values, ranges), not from the code under test. Run it
from any directory; it rewrites the .xml files next to itself:

  page_control_fresh.xml         a fresh page-control document (structured profile, nine groups,
                                 enumerations, encoder state, empty profile list)
  flat_profile_fresh.xml         a fresh flat profile
  end_user_profile_fresh.xml     a fresh end-user profile
  bframe_prediction_mode.xml     a fresh B-frame prediction mode standing alone

Each document is one line, as the XML layer prints it: attributes and child elements in the byte
order of their keys, values escaped, no declaration and no white space between nodes.
"""

import os

# Enumerations: class, display name, description, entries in position order as
# (key, value, display name, description, shown).
ENUMERATIONS = [
    ('KorvanAVCProfileType', 'AVC Profile Type', '', [
        ('eBaseline', 10, 'Baseline', '', True),
        ('eExtended', 20, 'Extended', '', True),
        ('eMain', 30, 'Main', '', True),
        ('eHight', 40, 'High', '', True),
        ('eHight_10', 50, 'High 10', '', True),
        ('eHight_4_2_2', 60, 'High 4:2:2', '', True),
        ('eHight_4_1_1', 70, 'High 4:1:1', '', True),
    ]),
    ('KorvanAVCLevel', 'AVC Level', '', [
        ('eAVCLevel_1', 100, 'Level 1', '', True),
        ('eAVCLevel_1_2', 120, 'Level 1.2', '', True),
        ('eAVCLevel_1_3', 130, 'Level 1.3', '', True),
        ('eAVCLevel_2', 200, 'Level 2', '', True),
        ('eAVCLevel_2_1', 210, 'Level 2.1', '', True),
        ('eAVCLevel_2_2', 220, 'Level 2.2', '', True),
        ('eAVCLevel_3', 300, 'Level 3', '', True),
        ('eAVCLevel_3_1', 310, 'Level 3.1', '', True),
        ('eAVCLevel_3_2', 320, 'Level 3.2', '', True),
        ('eAVCLevel_4', 400, 'Level 4', '', True),
        ('eAVCLevel_4_1', 410, 'Level 4.1', '', True),
        ('eAVCLevel_4_2', 420, 'Level 4.2', '', True),
        ('eAVCLevel_5', 500, 'Level 5', '', True),
        ('eAVCLevel_5_1', 510, 'Level 5.1', '', True),
    ]),
    ('KorvanAVCMotionEstimationType', 'Motion Estimation Type', '', [
        ('eDiamond', 0, 'Diamond', '', True),
        ('eHexagon', 1, 'Hexagon', '', True),
        ('eMultihex', 2, 'Multihex', '', True),
        ('eExhaustibve', 3, 'Exhaustibe', '', True),
    ]),
    ('KorvanAVCSubbpixelRefinement', 'Partition decision', 'Controls the decision quality of motion estimation.', [
        ('eQPelOneIteration', 1, 'Q-Pel One Iteration', '', True),
        ('eQPelTwoIteration', 2, 'Q-Pel Two Iteration', '', True),
        ('eHPelOnMbThenQPel', 3, 'First H-Pel on the MB then Q-Pel', '', True),
        ('eAlwaysQPel', 4, 'Always Q-Pel', '', True),
        ('eMultiQPel', 5, 'Multi Q-Pel', '', True),
        ('eRDOLevel1', 6, 'RDO Level 1', '', True),
        ('eRDOLevel2', 7, 'RDO Level 2', '', True),
    ]),
    ('KorvanAVCRateControlMode', 'Rate control mode', '', [
        ('eAverageBitrate', 0, 'Average bitrate', '', True),
        ('eConstantQuantizer', 100, 'Constant quantizer', '', True),
        ('eConstantQuality', 200, 'Constant quality', '', False),
        ('eABRFirstPass', 300, 'Multipass ABR: first pass', '', True),
        ('eABRFirstPassFast', 350, 'Multipass ABR: first pass, fast mode', '', True),
        ('eABRSecondPass', 400, 'Multipass ABR: second pass', '', True),
    ]),
    ('KorvanAVCQuantizationMatrixType', 'Quantization Matrices Preset', '', [
        ('eFlat', 0, 'Flat', '', True),
        ('eJVT', 1, 'JVT', '', True),
        ('eCustom', 2, 'Custom', '', False),
    ]),
    ('KorvanAVCTrellis', 'Trellis', 'Trellis Rate Distortion Quantization.\n This requires CABAC.', [
        ('eNone', 0, 'Disabled', 'Disabled', True),
        ('eFinalMB', 1, 'Spatial', 'Enabled only on the final encode of a MB', True),
        ('eAlways', 2, 'Temporal', 'Enabled on all mode decisions', True),
    ]),
    ('KorvanAVCBFramePredictionMode', 'B-Frame predication mode', '', [
        ('eNone', 0, 'None', '', True),
        ('eSptial', 1, 'Spatial', '', True),
        ('eTemporal', 2, 'Temporal', '', True),
        ('eAuto', 3, 'Auto', '', True),
    ]),
    ('KorvanAVCParallelizationStrategy', 'Strategy', 'Parallelization Strategy', [
        ('eGOPBased', 1, 'GOP Based', '', True),
        ('eSliceBased', 2, 'Slice Based', '', True),
        ('eMixed', 3, 'Mixed', '', True),
    ]),
]

# Option groups: class, key in the structured profile, display name, members in member order.
# Members: ("int"|"double", key, name, descr, value, default, minimum, maximum, step),
# ("bool", key, name, descr, value, default), ("enum", key, class), ("text", key, class),
# ("fourcc", key, name, descr), ("guid", key, name, descr), ("unkeyed", key, class).
GROUPS = [
    ('KorvanAVCMotionEstimation', 'oMotionEstimation', 'Motion Estimation', [
        ("enum", 'eType', 'KorvanAVCMotionEstimationType'),
        ("enum", 'eSubPelRefinement', 'KorvanAVCSubbpixelRefinement'),
        ('int', 'iMESearchRange', 'Maximum search range', 'Specifies the maximum range a macroblock can travel\n in order to be encoded as a vector.\nLarger values may increase efficiency but will increase encoding time.', 16, 16, 4, 32, 1),
        ('int', 'iMVLengthRange', 'Maximum length range', 'Maximum length of a MV (in pixels)', 32, 32, 32, 2048, 1),
        ('int', 'iMaxRefFrames', 'Maximum Ref. Frames', 'Maximum number of reference frames.', 5, 5, 1, 16, 1),
        ("bool", 'bMixedRefs', 'Mixed References', 'Allows each 8x8 or 16x8 partition in a macroblock to independently select a reference frame,\nas opposed to only one reference frame per macroblock.', True, True),
        ("bool", 'bUseChromaME', 'Chroma Motion Estimation', 'Enables Motion Estimation to take colour components of the video into account when calculating movement, improving quality.', True, True),
        ("bool", 'bFastPFramesSkip', 'Fast P-frame Skip Detection', 'Enabled arly Skip detection on P-frames.\nFast Skip detection increases speed but may cause slight blockiness in areas\nof solid colour or slight gradients such as dark scenes or sky.', True, True),
        ("bool", 'bDCTDecimate', 'DCT Decimation', '', True, True),
    ]),
    ('KorvanAVCPreprocessing', 'oPreprocessing', 'Preprocessing', [
        ("bool", 'bNoiseReduction', 'Noise Reduction', 'Performs fast noise reduction', False, False),
        ('int', 'iNoiseReductionIntensity', 'Intensity', 'Estimates film noise based on this value\n and attempts to remove it by dropping small details before quantization.', 100, 100, 100, 1000, 1),
        ("bool", 'bEnableDeblocking', 'In Loop Deblocking Filter', '', False, False),
        ('int', 'iDeblockingIntensity', 'Intensity', '', 0, 0, -6, 6, 1),
        ('int', 'iDeblockingThreshold', 'Threshold', '', 0, 0, -6, 6, 1),
    ]),
    ('KorvanAVCMacroblockPartitions', 'oMBPatitions', 'Macroblock Partitions', [
        ("bool", 'bUse8x8Transformation', 'Use 8x8 Transformation', '', True, False),
        ("bool", 'bPFrame16x16SubSearch', 'P-Frame Search 8x8, 8x16 and 16x16', '', True, False),
        ("bool", 'bBFrame16x16SubSearch', 'B-Frame Search 8x8, 8x16 and 16x16', '', True, False),
        ("bool", 'bPFrame8x8SubSearch', 'P-Frame Search 4x4, 4x8 and 8x4', '', True, False),
        ("bool", 'b8x8IntraSearch', '8x8 Intra Search', '', True, False),
        ("bool", 'b4x4IntraSearch', '4x4 Intra Search', '', True, False),
    ]),
    ('KorvanAVCRateControl', 'oRateControl', 'Rate Control', [
        ("enum", 'eMode', 'KorvanAVCRateControlMode'),
        ('int', 'iQPConstant', 'Quantizer', 'Current Quantizer Value', 16, 16, 0, 51, 1),
        ('int', 'iMinQuantizer', 'Minimum Quantizer', '', 10, 10, 0, 51, 1),
        ('int', 'iMaxQuantizer', 'Maximum Quantizer', '', 51, 51, 0, 51, 1),
        ('int', 'iMaxQuantizerStep', 'Maximum Quantizer Step', '', 4, 4, 0, 51, 1),
        ('int', 'iChromaQPOffset', 'Chroma Offset', 'Quantization difference between chroma (color) and luma (brightness) values.', 0, 0, -12, 12, 1),
        ('double', 'dFactorBetweenIandPQuants', 'Factor between I- and P- Quantizers', 'QP factor between I and P. Range 1.0 to 2.0.', 1.4, 1.4, 1.0, 2.0, 0.1),
        ('double', 'dFactorBetweenPandBQuants', 'Factor between P- and B- Quantizers', 'QP factor between P and B. Range 1.0 to 2.0.', 1.3, 1.3, 1.0, 2.0, 0.1),
        ('double', 'dTempComplexityBlur', 'Complexity Blur', 'Quantizer Fluctuation Reduction.\n Reduce fluctuations in Quantizer (before curve compression).', 20.0, 20.0, 0.0, 100.0, 0.1),
        ('double', 'dTempQuanBlurAfterCC', 'QuanBlurAfterCC', '', 20.0, 20.0, 0.0, 100.0, 0.1),
        ('double', 'dQuantizerCompression', 'Quantizer Curve Compression', '', 0.6, 0.6, 0.0, 100.0, 0.1),
        ("enum", 'eQMatrixType', 'KorvanAVCQuantizationMatrixType'),
        ("text", 'sCustomMatrix', 'PROP_STRING'),
        ('int', 'iBitrate', 'Bitrate', '', 768, 768, 16, 2147483, 1),
        ('int', 'iSecondPassBitrate', 'Second Pass Bitrate', '', 768, 768, 16, 2147483, 1),
        ('int', 'iRFConstant', 'RF Constant', '1-pass Quality-based VBR.', 10, 10, 0, 51, 1),
        ('int', 'iVBVBufferSize', 'VBV Buffer Size', 'Averaging period for the maximum local bitrate (in kbit/s).', 0, 0, 0, 2147483, 1),
        ('int', 'iVBVMaxBitrate', 'VBV Maximal local Bitrate', 'Sets a maximum local bitrate (in kbits/s).', 768, 768, 16, 2147483, 1),
        ('double', 'dVBVInitialBuffer', 'VBV Initial Buffer', 'Initial VBV buffer occupancy.\nSets the initial buffer occupancy as a fraction of the buffer size.', 0.0, 0.9, 0.0, 1.0, 0.1),
        ('double', 'dBitrateVariance', 'Bitrate variability', 'Allowed variance of average bit rate.\nLower values indicate less variance, while higher values indicate more variance.', 1.0, 1.0, 1.0, 4.0, 0.1),
        ("text", 'wsIntermeiateFile', 'PROP_WSTRING'),
        ('int', 'iMinGOPInterval', 'Minimal IDR Frame Interval', '', 250, 250, 5, 25000, 1),
        ('int', 'iMaxGOPInterval', 'Maximal IDR Frame Interval', '', 25, 25, 5, 25000, 1),
        ('int', 'iSceneCutInterval', 'Scene Cut Threshold', '', 40, 40, 10, 100, 1),
        ("enum", 'eTrellis', 'KorvanAVCTrellis'),
    ]),
    ('KorvanAVCBFrames', 'oBFRames', 'B-Frames', [
        ("bool", 'bUseBFrames', 'Use B-Frames', '', True, True),
        ('int', 'iNumberOfBFrames', 'Maximum Number of B-Frames', 'Maximum number of B-Frames between I and P frames.', 0, 0, 0, 16, 1),
        ("bool", 'bAdaptiveBFrames', 'Adaptive B-Frames', '', True, True),
        ('int', 'iBFrameBias', 'B-Frame Bias', 'Influences how often B-Frames are used.', 0, 0, -90, 100, 1),
        ("bool", 'bBFramePyramid', 'B-Frame Pyramid', 'Keep some B-Frames as references.', True, True),
        ("bool", 'bRDOforBFrames', 'RDO for B-Frames', 'Rate Distortion Optimization mode decision for B-frames.', True, True),
        ("bool", 'bWeightedBPrediction', 'B-Frame Weighted Prediction', "Enables 'brightness' weighting of B-Frames which improves fades and color gradients i.e. sky.", True, True),
        ("bool", 'bBidirectionalME', 'Bidirectional Motion Estimation', 'Jointly optimize both Motion Vectors in B-Frames.', True, True),
        ("unkeyed", 'eBFramePredictionMode', 'KorvanAVCBFramePredictionMode'),
    ]),
    ('KorvanAVCStreamControl', 'oStreamControl', 'Stream Control', [
        ("bool", 'bUseCabac', 'Use CABAC', 'Encode with Context Adaptive Binary Arithmetic Coding', True, True),
        ('int', 'iCabacInitIDC', 'CABAC Initial IDC', '', 0, 0, 0, 2, 1),
        ("bool", 'bGenerateAUD', 'Generate AUD', 'Generate access unit delimiters.', True, True),
        ("bool", 'bRepeatHeaders', 'Repeat Headers', 'Put SPS/PPS before each key frame.', True, True),
        ('int', 'iSPSandPPSID', 'SPS/PPS ID number', 'Add SPS and PPS ID number.', 0, 0, 0, 0, 0),
    ]),
    ('KorvanAVCInputMediaSample', 'oInput', 'Input Media Sample', [
        ("bool", 'bEnableInterlacingSource', 'Enable Interlacing Source', '', True, True),
        ("bool", 'bUseSourceAspectRatio', 'Keep Source Aspect Ratio', '', True, True),
        ('int', 'iPARWidth', 'Horizontal PAR', 'Horizontal Pixel Aspect Ratio.', 1, 1, 1, 65536, 1),
        ('int', 'iPARHeight', 'Vertical PAR', 'Vertical Pixel Aspect Ratio.', 1, 1, 1, 65536, 1),
    ]),
    ('KorvanAVCOutputMediaSample', 'oOutput', 'Output Media Sample', [
        ("fourcc", 'sFOURCC', 'FourCC', ''),
        ("guid", 'guidMeidaType', 'Media Type GUID', ''),
        ("bool", 'bEnableMPEG2VIDEOINFO', 'Enable MPEG2VIDEOINFO', '', False, False),
    ]),
    ('KorvanAVCParallelization', 'oParallelization', 'Parallelization', [
        ("bool", 'bUseParallelization', 'Use Parallelization Feature', '', False, False),
        ('int', 'iMaximalThreads', 'Maximal Thread(s)', '', 2, 2, 2, 16, 2),
        ("enum", 'eStrategy', 'KorvanAVCParallelizationStrategy'),
        ("bool", 'bUseGPUAcceleration', 'Use GPU', 'Use GPU Acceleration.', True, True),
    ]),
]

# Flat profile settings in declaration order: (key or None for the one without key, kind).
FLAT_SETTINGS = [
    ('eAVCProfile', 'entry'),
    ('eAVCLevel', 'entry'),
    ('bNoiseReduction', 'bool'),
    ('iNoiseReduction', 'int'),
    ('bLossless', 'bool'),
    ('bPSNRCalculation', 'bool'),
    ('bSSIMCalculation', 'bool'),
    ('sFourCC', 'string'),
    ('eRateControlMode', 'entry'),
    ('iBitrate', 'int'),
    ('iSecondPassBitrate', 'int'),
    ('iRFConstant', 'int'),
    ('iQPConstant', 'int'),
    ('iMinKeyFrameInterval', 'int'),
    ('iMaxKeyFrameInterval', 'int'),
    ('wsIntermeiateFile', 'wstring'),
    ('iVBVBufferSize', 'int'),
    ('iVBVMaxBitrate', 'int'),
    ('dVBVInitialBuffer', 'double'),
    ('dBitrateVariance', 'double'),
    ('dQuantizerCompression', 'double'),
    ('dTempComplexityBlur', 'double'),
    ('dTempQuanBlurAfterCC', 'double'),
    ('bEnableDeblocking', 'bool'),
    ('iDeblockingStrength', 'int'),
    ('iDeblockingThreshold', 'int'),
    ('bMEChroma', 'bool'),
    ('iMERange', 'int'),
    ('eMEType', 'entry'),
    ('iMESceneChangeSensitivity', 'int'),
    ('eMESubPelRefinement', 'entry'),
    ('bI4x4MV', 'bool'),
    ('bI8x8MV', 'bool'),
    ('bP8x8MV', 'bool'),
    ('bP16x16MV', 'bool'),
    ('bB16x16MV', 'bool'),
    ('bMixedRef', 'bool'),
    ('bAdaptiveDCT', 'bool'),
    ('bUseBFrames', 'bool'),
    ('iNumberOfBFrames', 'int'),
    (None, 'bool'),
    ('bBFramePyramid', 'bool'),
    ('bRDOforBFrames', 'bool'),
    ('bWeightedBPrediction', 'bool'),
    ('bBidirectionalME', 'bool'),
    ('eBFramePredictionMode', 'entry'),
    ('iBFrameBias', 'int'),
    ('iMinimumQuantizer', 'int'),
    ('iMaximumQuantizer', 'int'),
    ('iMaximumQuantizerDelta', 'int'),
    ('iCreditsQuantizer', 'int'),
    ('dFactorBetweenIandPQuants', 'double'),
    ('dFactorBetweenPandBQuants', 'double'),
    ('dChromaQPOffset', 'double'),
    ('eAVCTrellis', 'entry'),
    ('iAVCNbOfRefFrames', 'int'),
    ('bAVCMixedRefs', 'bool'),
    ('bNoFastPSkip', 'bool'),
    ('bNoDctDecimate', 'bool'),
    ('bUseCabac', 'bool'),
    ('iCabacInitIDC', 'bool'),
    ('eQuantizationMatrixMode', 'entry'),
    ('bbCustomMatrix', 'buffer'),
    ('bResize', 'bool'),
    ('bKeepAspectRatio', 'bool'),
    ('iResize_width', 'int'),
    ('iResize_height', 'int'),
]

# End-user profile cells in declaration order: (key, value type).
END_USER_CELLS = [
    ('sName', 'string'),
    ('sDescription', 'string'),
    ('sIcon', 'string'),
    ('eAVCProfile', 'long'),
    ('eAVCLevel', 'long'),
    ('eMEType', 'long'),
    ('eMESubPelRefinement', 'long'),
    ('iMEMESearchRange', 'long'),
    ('iMEMVLengthRange', 'long'),
    ('iMEMaxRefFrames', 'long'),
    ('bMEMixedRefs', 'bool'),
    ('bMEUseChromaME', 'bool'),
    ('bMEFastPFramesSkip', 'bool'),
    ('bMEDCTDecimate', 'bool'),
    ('bPRPNoiseReduction', 'bool'),
    ('iPRPNoiseReductionIntensity', 'long'),
    ('bPRPEnableDeblocking', 'bool'),
    ('iPRPDeblockingIntensity', 'long'),
    ('iPRPDeblockingThreshold', 'long'),
    ('bMBPUse8x8Transformation', 'bool'),
    ('bMBPPFrame16x16SubSearch', 'bool'),
    ('bMBPBFrame16x16SubSearch', 'bool'),
    ('bMBPPFrame8x8SubSearch', 'bool'),
    ('bMBP8x8IntraSearch', 'bool'),
    ('bMBP4x4IntraSearch', 'bool'),
    ('eRCRateControlMode', 'long'),
    ('iRCQPConstant', 'long'),
    ('iRCMinQuantizer', 'long'),
    ('iRCMaxQuantizer', 'long'),
    ('iRCMaxQuantizerStep', 'long'),
    ('iRCChromaQPOffset', 'long'),
    ('dRCFactorBetweenIandPQuants', 'double'),
    ('dRCFactorBetweenPandBQuants', 'double'),
    ('dRCTempComplexityBlur', 'double'),
    ('dRCTempQuanBlurAfterCC', 'double'),
    ('dRCQuantizerCompression', 'double'),
    ('eRCQMatrixType', 'long'),
    ('iRCBitrate', 'long'),
    ('iRCSecondPassBitrate', 'long'),
    ('iRCRFConstant', 'long'),
    ('iRCVBVBufferSize', 'long'),
    ('iRCVBVMaxBitrate', 'long'),
    ('dRCVBVInitialBuffer', 'long'),
    ('dRCBitrateVariance', 'long'),
    ('wsRCIntermeiateFile', 'wstring'),
    ('iRCMinGOPInterval', 'long'),
    ('iRCMaxGOPInterval', 'long'),
    ('iRCSceneCutInterval', 'long'),
    ('eRCTrellisMode', 'long'),
    ('bBFUseBFrames', 'bool'),
    ('iBFNumberOfBFrames', 'long'),
    ('bBFABdaptiveBFrames', 'bool'),
    ('iBFrameBias', 'long'),
    ('bBFramePyramid', 'bool'),
    ('bBFRDOforBFrames', 'bool'),
    ('bBFWeightedBPrediction', 'bool'),
    ('bBFBidirectionalME', 'bool'),
    ('eBFramePredictionMode', 'long'),
    ('bSCUseCabac', 'bool'),
    ('iSCCabacInitIDC', 'bool'),
    ('bSCGenerateAUD', 'bool'),
    ('bSCRepeatHeaders', 'bool'),
    ('iSCSPSandPPSID', 'long'),
    ('bIMSEnableInterlacingSource', 'bool'),
    ('bIMSUseSourceAspectRatio', 'bool'),
    ('iIMSPARWidth', 'long'),
    ('iIMSPARHeight', 'long'),
    ('czOMSFOURCC', 'string'),
    ('guidOMSMeidaType', 'guid'),
    ('bOMSEnableMPEG2VIDEOINFO', 'bool'),
    ('bPARUseParallelization', 'bool'),
    ('iPARMaximalThreads', 'long'),
    ('ePARStrategy', 'long'),
    ('bPARUseGPUAcceleration', 'bool'),
    ('iRCCustomMatrixSize', 'long'),
    ('sCustomMatrix', 'string'),
]

# ---------------------------------------------------------------------------------------------
# Text forms of values.

NULL_GUID = '{00000000-0000-0000-0000-000000000000}'


def text_bool(v):
    return 'true' if v else 'false'


def text_double(v):
    """14 significant digits; fixed notation for exponents -1 to 13, trailing zeros dropped, the
    point kept."""
    mantissa, exponent = ('%.13e' % v).split('e')
    e = int(exponent)
    if v == 0:
        e = 0
    if e == 13:
        return '%.0f' % v
    if -1 <= e < 13:
        return ('%.*f' % (13 - e, v)).rstrip('0')
    mantissa = mantissa.rstrip('0')
    return '%se%s%03d' % (mantissa, '-' if e < 0 else '+', abs(e))


def escape(text):
    out = []
    for c in text:
        if c == '&':
            out.append('&amp;')
        elif c == '<':
            out.append('&lt;')
        elif c == '>':
            out.append('&gt;')
        elif c == '"':
            out.append('&quot;')
        elif c == "'":
            out.append('&apos;')
        elif ord(c) < 32:
            out.append('&#x%02X;' % ord(c))
        else:
            out.append(c)
    return ''.join(out)


# ---------------------------------------------------------------------------------------------
# Elements.

class Element:
    def __init__(self, name, attributes=None, children=None):
        self.name = name
        self.attributes = dict(attributes or {})
        self.children = list(children or [])

    def render(self):
        parts = ['<', self.name]
        for key in sorted(self.attributes, key=lambda k: k.encode()):
            parts.append(' %s="%s"' % (key, escape(self.attributes[key])))
        if not self.children:
            parts.append(' />')
            return ''.join(parts)
        parts.append('>')
        for child in sorted(self.children, key=lambda c: c.name.encode()):
            parts.append(child.render())
        parts.append('</%s>' % self.name)
        return ''.join(parts)


def description(name, descr, visible=0, changeable=0):
    return {'sName': name, 'dwNameSID': '0', 'sDescr': descr, 'dwDescrSID': '0',
            'hrVisible': str(visible), 'hrChangeable': str(changeable)}


def number(key, text, name='', descr='', value=0, default=0, minimum=0, maximum=0, step=0,
           visible=1, changeable=1):
    a = description(name, descr, visible, changeable)
    a.update(value=text(value), defValue=text(default), minValue=text(minimum),
             maxValue=text(maximum), step=text(step))
    return Element(key, a)


def boolean(key, name='', descr='', value=True, default=True):
    a = description(name, descr)
    a.update(value=text_bool(value), defValue=text_bool(default), lType='3')
    return Element(key, a)


def text_property(key, name='', descr='', value='', default=''):
    a = description(name, descr)
    a.update(value=value, defValue=default, bCanNullLength='true')
    return Element(key, a)


def guid_property(key, name='', descr=''):
    a = description(name, descr)
    a.update(value=NULL_GUID, defValue=NULL_GUID)
    return Element(key, a)


def entry(key, value=0, name='', descr='', shown=False):
    return Element(key, {'sName': name, 'dwNameSID': '0', 'sDescr': descr, 'dwDescrSID': '0',
                         'hrVisible': '0' if shown else '1', 'lValue': str(value)})


def listed_object(key, name, descr, children):
    a = description(name, descr)
    a.update(dwDefault='0', dwUserChoice='0')
    return Element(key, a, children)


def enumeration(key, cls):
    _, name, descr, entries = next(e for e in ENUMERATIONS if e[0] == cls)
    return listed_object(key, name, descr,
                         [entry(k, v, n, d, shown) for k, v, n, d, shown in entries])


def group(key, cls):
    _, _, name, members = next(g for g in GROUPS if g[0] == cls)
    children = []
    for m in members:
        kind = m[0]
        if kind in ('int', 'double'):
            _, k, n, d, value, default, minimum, maximum, step = m
            text = str if kind == 'int' else text_double
            children.append(number(k, text, n, d, value, default, minimum, maximum, step, 0, 0))
        elif kind == 'bool':
            _, k, n, d, value, default = m
            children.append(boolean(k, n, d, value, default))
        elif kind == 'enum':
            children.append(enumeration(m[1], m[2]))
        elif kind == 'text':
            children.append(text_property(m[1]))
        elif kind == 'fourcc':
            children.append(text_property(m[1], m[2], m[3], 'H264', 'H264'))
        elif kind == 'guid':
            children.append(guid_property(m[1], m[2], m[3]))
        elif kind != 'unkeyed':
            raise ValueError(kind)
    return listed_object(key, name, '', children)


def structured_profile(key):
    children = [enumeration('eProfileType', 'KorvanAVCProfileType'),
                enumeration('eLevel', 'KorvanAVCLevel')]
    children += [group(k, cls) for cls, k, _, _ in GROUPS]
    return listed_object(key, '', '', children)


def page_control():
    state = Element('encoderState', {'bInputConneced': 'false', 'lWidth': '0', 'lHeigth': '0',
                                     'dwFourCC': '0', 'dwInterlacedFlag': '0'})
    profiles = Element('vProfiles', {'m_lChoice': '-1', 'm_lDefChoice': '-1',
                                     'm_vsItemsName': ''})
    return Element('KorvanEncoderPropertyPageControl', {'wsPPageSettingsFile': ''},
                   [state, structured_profile('masterProfile'), profiles])


def flat_profile():
    attributes = description('H264 Video Encoder', 'H264 Video Encoder')
    children = []
    for key, kind in FLAT_SETTINGS:
        if key is None:
            continue
        if kind == 'buffer':
            attributes[key] = '00000000'
        elif kind == 'entry':
            children.append(entry(key))
        elif kind == 'int':
            children.append(number(key, str))
        elif kind == 'double':
            children.append(number(key, text_double))
        elif kind == 'bool':
            children.append(boolean(key))
        elif kind in ('string', 'wstring'):
            children.append(text_property(key))
        else:
            raise ValueError(kind)
    return Element('KorvanPropertyAVCProfile', attributes, children)


ZERO_TEXT = {'long': '0', 'bool': 'false', 'double': '0.', 'string': '', 'wstring': '',
             'guid': NULL_GUID}


def end_user_profile():
    return Element('KorvanAVCEncoderEUProfile', {},
                   [Element(key, {'flag': '-1', 'value': ZERO_TEXT[t], 'vdecr': ''})
                    for key, t in END_USER_CELLS])


DOCUMENTS = {
    'page_control_fresh.xml': page_control,
    'flat_profile_fresh.xml': flat_profile,
    'end_user_profile_fresh.xml': end_user_profile,
    'bframe_prediction_mode.xml':
        lambda: enumeration('KorvanAVCBFramePredictionMode', 'KorvanAVCBFramePredictionMode'),
}

if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    for file_name, build in DOCUMENTS.items():
        with open(os.path.join(here, file_name), 'w', encoding='utf-8', newline='') as f:
            f.write(build().render())
