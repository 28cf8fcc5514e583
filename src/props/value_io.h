// The write and read routine of each scalar field type. A write routine sets one attribute with
// the field's text form (the attribute's result is not passed on); a read routine assigns the
// field from the attribute's text, an absent attribute giving the empty value of the type. No
// routine runs a setter, tests a range or notifies; every routine returns S_OK.
#pragma once

#include <string>

#include "platform/win32/windows.h"

class CPSByteBuffer;
class CPSDOMReader;
class CPSDOMWriter;
class CPSVectorOfStrings;

// Signed decimal. An unsigned field is written as the signed number of its 32 bits ("-1" for
// 4294967295) and read back into the same bits.
HRESULT PSWriteLong(const LONG* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadLong(LONG* value, const std::string& key, CPSDOMReader* reader);
HRESULT PSWriteLong(const DWORD* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadLong(DWORD* value, const std::string& key, CPSDOMReader* reader);
// int fields are 32-bit and take the same text form.
HRESULT PSWriteInt(const INT* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadInt(INT* value, const std::string& key, CPSDOMReader* reader);

HRESULT PSWriteDouble(const double* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadDouble(double* value, const std::string& key, CPSDOMReader* reader);

HRESULT PSWriteBool(const bool* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadBool(bool* value, const std::string& key, CPSDOMReader* reader);

HRESULT PSWriteGuid(const GUID* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadGuid(GUID* value, const std::string& key, CPSDOMReader* reader);

// Narrow text as it stands.
HRESULT PSWriteString(const std::string* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadString(std::string* value, const std::string& key, CPSDOMReader* reader);

// Wide text as UTF-8.
HRESULT PSWriteWString(const std::u16string* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadWString(std::u16string* value, const std::string& key, CPSDOMReader* reader);

// Bytes in the 64-symbol text form; a text that does not decode gives an empty buffer.
HRESULT PSWriteByteBuffer(const CPSByteBuffer* value, const std::string& key, CPSDOMWriter* writer);
HRESULT PSReadByteBuffer(CPSByteBuffer* value, const std::string& key, CPSDOMReader* reader);

// Every item followed by ";A_Z".
HRESULT PSWriteStringList(const CPSVectorOfStrings* value, const std::string& key,
                          CPSDOMWriter* writer);
HRESULT PSReadStringList(CPSVectorOfStrings* value, const std::string& key, CPSDOMReader* reader);
