// The identifying SEI message: an H.264 user_data_unregistered message with the system's UUID and
// a text that carries the engine's option string in the 64-symbol form. It opens every stream
// written with repeated headers, in place of the engine's own version message.
#pragma once

#include <string>
#include <vector>

// x264.h needs the fixed-width integer types declared before it.
#include <cstdint>
#include <x264.h>

#include "platform/win32/windows.h"

// uuid_iso_iec_11578 of the message. No two of its bytes in a row are zero, so emulation
// prevention never touches it.
inline constexpr BYTE VersionSeiUuid[16] = {0xCB, 0x54, 0xFB, 0xC6, 0xF1, 0x33, 0x80, 0x4F,
                                            0xB8, 0x50, 0x13, 0x0C, 0x7B, 0x75, 0x5C, 0x3E};
// The longest message text, its NUL not counted.
inline constexpr size_t kVersionSeiMaxText = 1199;
// payloadType of user_data_unregistered.
inline constexpr BYTE kSeiUserDataUnregistered = 5;

// The message text that wraps the 64-symbol option text E. S_FALSE (text empty) when it would
// pass kVersionSeiMaxText.
HRESULT FormatVersionSeiText(const std::string& encodedOptions, std::string* text);

// Appends to rbsp the SEI RBSP of one user_data_unregistered message: payloadType 5, the size
// 16 + L + 1 in H.264's 0xFF-run coding, the UUID, the L bytes of text and a NUL, then the RBSP
// trailing bits (0x80). Emulation prevention is the NAL writer's.
void AppendUserDataSei(const std::string& text, std::vector<BYTE>* rbsp);

// The engine's option text of params without the picture size: the text after "options: " in
// its own version message. E_OUTOFMEMORY when the engine cannot make it.
HRESULT EngineOptionText(const x264_param_t& params, std::string* options);

// Appends the identifying message for the engine's parameter set params to rbsp. S_OK; S_FALSE
// when its text would not fit (nothing appended: the stream then carries no version message);
// E_OUTOFMEMORY when there is no option text.
HRESULT WriteVersionSei(const x264_param_t& params, std::vector<BYTE>* rbsp);
