// The IPP stand-in: include this for every IPP call the system makes.
#pragma once

#include "platform/ipp/ipp_core.h"
#include "platform/ipp/ipp_types.h"
#include "platform/ipp/ipps.h"
