// The stand-in for <windows.h> and the COM headers: include this (or one of the specific headers
// below) to get every Windows type and call the system's code names.
#pragma once

#include "platform/win32/bstr.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/com_memory.h"
#include "platform/win32/critical_section.h"
#include "platform/win32/file_api.h"
#include "platform/win32/guid.h"
#include "platform/win32/guid_text.h"
#include "platform/win32/hresult.h"
#include "platform/win32/interlocked.h"
#include "platform/win32/memory_stream.h"
#include "platform/win32/module_loader.h"
#include "platform/win32/process_info.h"
#include "platform/win32/registry.h"
#include "platform/win32/stream.h"
#include "platform/win32/unknown.h"
#include "platform/win32/vfw_errors.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win_errors.h"
#include "platform/win32/win_structs.h"
#include "platform/win32/win_types.h"
