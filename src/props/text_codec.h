// The 64-symbol text codec: bytes as printable text, used for byte-buffer fields, the two-pass
// statistics file and the identifying SEI message.
//
// Text form: an 8-character count field (the byte count, zero-padded decimal), then 4 symbols per
// 3 bytes, least significant 6 bits first; the last group is always complete, padded with zero
// bytes. The reader takes the count from characters 2 to 8 only (the first is not read).
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/windows.h"

// The 64 symbols, indexed by 6-bit value. The same alphabet serves every use of the codec.
inline constexpr char kPSCodecAlphabet[65] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

// Count field width and bytes per symbol group.
constexpr size_t kPSCodecCountChars = 8;
constexpr size_t kPSCodecGroupBytes = 3;
constexpr size_t kPSCodecGroupSymbols = 4;

// Replaces out with the text of the n bytes at data: the count with at least 8 digits, then the
// symbols. E_POINTER (out empty) when data is NULL and n is not 0; else S_OK. A count of
// 10000000 or more does not read back (the reader takes 7 digits).
HRESULT PSEncodeText64(std::string& out, const BYTE* data, size_t n);

// The count that a text states, read from characters 2 to 8 as atol reads: 0 when the text is
// shorter than the count field. May be negative.
LONG PSDecodeCount64(const std::string& text);

// Decodes the symbols of text (from index 8) into the n bytes at out. Bytes for which the text
// has no symbols are set to zero; symbols beyond the n-th byte are ignored. A character outside
// the alphabet counts as 64, so its seventh bit falls into the next field.
void PSDecodeSymbols64(const std::string& text, BYTE* out, size_t n);
// The same over length characters at text. out may be text's own storage: every group's symbols
// are read before its bytes are stored, and the bytes never run ahead of the symbols.
void PSDecodeSymbols64(const char* text, size_t length, BYTE* out, size_t n);
