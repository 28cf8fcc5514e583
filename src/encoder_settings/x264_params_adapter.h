// Writes CoreParams into the parameter set of the x264 release at hand (0.164).
//
// Renamed and retyped parameters go to the parameter of the same meaning: the integer rate
// factor to rc.f_rf_constant, the adaptive B-frame and pyramid switches to their modes, level 0
// to automatic, and the B-RDO switch, which the engine folded into its subpel refinement scale,
// into that scale. Options the settings do not carry keep the engine's defaults, with the
// exceptions ResetX264Params and WriteCoreParamsToX264 name: weighted P prediction, which the
// settings model has no switch for, is off when the settings ask for Baseline.
#pragma once

// x264.h needs the fixed-width integer types declared before it.
#include <cstdint>
#include <x264.h>

#include "encoder_settings/core_params.h"
#include "platform/win32/hresult.h"

// x264_param_default, then what the system relies on whatever the settings: one encoding and
// one lookahead thread (the engine runs on the caller's thread), constant frame rate from
// i_fps_num / i_fps_den (the codec stamps no picture times), no messages (a silent log
// callback, since the engine refuses to open without one), and both statistics names NULL
// rather than the engine's default name. Does not release names param already holds.
void ResetX264Params(x264_param_t* param);

// Writes core over the set ResetX264Params prepared. In either pass the statistics name is a new
// 260-byte malloc allocation (rc.psz_stat_out for the first pass, rc.psz_stat_in for the
// second), and the macroblock-tree side file is off because the system's statistics file holds
// the engine's text records only. E_POINTER when the name cannot be allocated.
HRESULT WriteCoreParamsToX264(const CoreParams& core, x264_param_t* param);

// The engine's subpel refinement level for the settings model's level 1 to 7: 6 with B-RDO
// becomes 7, 7 becomes 8, the others stay as they are.
int ToX264SubpelRefine(int subpel_refine, int b_bframe_rdo);

// Frees both statistics names and sets them NULL; the set may then be reset again.
void ReleaseX264StatNames(x264_param_t* param);
