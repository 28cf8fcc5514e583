// The hive's text form.
//
//   KORVAN REGISTRY 1
//   [HKEY_CLASSES_ROOT\CLSID\{872BA198-578D-472D-B91A-A2CD7F0168C1}]
//   @=sz:"Korvan Decoder\0"
//   "ThreadingModel"=sz:"Both\0"
//   "CUSTOM1"=dword:000000ff
//   "Blob"=binary:0a0b0c
//   "Other"=hex(11):0100000000000000
//   END
//
// A key line names the key by its root and path; key names are UTF-8 with '%', '[', ']', '\'
// and control characters escaped as %HH (unpaired surrogates as %uHHHH). Value names and string
// data (sz, expand, multi: UTF-16 data of even length) are quoted UTF-8 with the escapes \\ \"
// \0 \n \r \t and \uHHHH. dword is a 4-byte value in hexadecimal, binary and hex(type) are the
// bytes in hexadecimal. Blank lines and lines starting with '#' are ignored; the END line closes
// the file, so a cut file is recognised as corrupt.
#pragma once

#include <string>

#include "platform/win32/registry_hive.h"

namespace korvan_registry {

std::string Serialize(const Hive& hive);
// Fills *hive from text; false with a message ("line N: ...") when the text is not a hive.
bool Parse(const std::string& text, Hive* hive, std::string* error);

} // namespace korvan_registry
