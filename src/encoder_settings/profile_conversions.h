// The conversions of the flat and the end-user profile into the structured profile, from which
// the packed settings block is built.
//
// Both set the target's members one by one through the members' own setters, so every value
// passes its member's range check and every enumerated value must name an entry: a refused value
// leaves the member as it was, and the conversion goes on. Callers convert into a freshly
// constructed structured profile, so a refused value leaves the member's starting value. Which
// members refused is not reported.
#pragma once

#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"

// E_POINTER when target or source is NULL (nothing converted), else S_OK. The target's own texts,
// ids and flags are left as they are.
HRESULT ConvertProfileToProfile2(KorvanPropertyAVCProfile2* target,
                                 const KorvanPropertyAVCProfile* source);

// E_POINTER when target or source is NULL (nothing converted), else S_OK. Afterwards the target's
// name and description are the texts of the cells sName and sDescription, their ids 0. The
// cells' flags are not looked at: a cell never written converts like any other.
HRESULT ConvertEUProfileToProfile2(KorvanPropertyAVCProfile2* target,
                                   const KorvanAVCEncoderEUProfile* source);
