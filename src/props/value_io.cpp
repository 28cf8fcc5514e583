/*
 * Moves single fields between memory and document attributes, with a write and a read routine for
 * each type. Many of them are one-line uses of WriteVia and ReadVia, which run a CPSTextValue
 * conversion chosen at compile time; the others convert directly. Put and Get are the only places
 * that touch the writer or reader, and both accept null. The write routines dereference the field
 * pointer without a test, so it must be valid.
 */
#include "props/value_io.h"

#include <type_traits>

#include "props/byte_buffer.h"
#include "props/dom_walk.h"
#include "props/string_list.h"
#include "props/text_value.h"
#include "props/wide_text.h"

namespace {

// With a null writer the text is dropped and the result is still S_OK.
HRESULT Put(CPSDOMWriter* writer, const std::string& key, const std::string& text) {
    if (writer)
        writer->SetAttribute(key, text);
    return S_OK;
}

// A null reader gives the empty text, which the conversions turn into 0, false, the null GUID or
// an empty list.
std::string Get(CPSDOMReader* reader, const std::string& key) {
    return reader ? reader->GetAttribute(key) : std::string();
}

// A field written through one of CPSTextValue's From conversions.
template <class T, class Arg, void (CPSTextValue::*From)(Arg)>
HRESULT WriteVia(const T* value, const std::string& key, CPSDOMWriter* writer) {
    CPSTextValue text;
    (text.*From)(*value);
    return Put(writer, key, text.GetText());
}

// A field read through one of CPSTextValue's To conversions.
template <class T, void (CPSTextValue::*To)(T*) const>
HRESULT ReadVia(T* value, const std::string& key, CPSDOMReader* reader) {
    CPSTextValue text;
    text.SetText(Get(reader, key));
    (text.*To)(value);
    return S_OK;
}

} // namespace

HRESULT PSWriteLong(const LONG* value, const std::string& key, CPSDOMWriter* writer) {
    return WriteVia<LONG, LONG, &CPSTextValue::FromLong>(value, key, writer);
}

HRESULT PSReadLong(LONG* value, const std::string& key, CPSDOMReader* reader) {
    return ReadVia<LONG, &CPSTextValue::ToLong>(value, key, reader);
}

HRESULT PSWriteLong(const DWORD* value, const std::string& key, CPSDOMWriter* writer) {
    // The signed form is needed because PSParseLong clamps to the signed range: 3000000000 written
    // unsigned would read back as 2147483647, while "-1294967296" returns the same 32 bits.
    const LONG bits = static_cast<LONG>(*value);
    return PSWriteLong(&bits, key, writer);
}

HRESULT PSReadLong(DWORD* value, const std::string& key, CPSDOMReader* reader) {
    LONG bits = 0;
    PSReadLong(&bits, key, reader);
    *value = static_cast<DWORD>(bits);
    return S_OK;
}

// int and LONG are the same 32-bit type here, with the same text form.
static_assert(std::is_same_v<INT, LONG>);

HRESULT PSWriteInt(const INT* value, const std::string& key, CPSDOMWriter* writer) {
    // The pointer is passed on without a cast, which selects the LONG overload and compiles only
    // while both types are the same.
    return PSWriteLong(value, key, writer);
}

HRESULT PSReadInt(INT* value, const std::string& key, CPSDOMReader* reader) {
    return PSReadLong(value, key, reader);
}

HRESULT PSWriteDouble(const double* value, const std::string& key, CPSDOMWriter* writer) {
    return WriteVia<double, double, &CPSTextValue::FromDouble>(value, key, writer);
}

HRESULT PSReadDouble(double* value, const std::string& key, CPSDOMReader* reader) {
    *value = PSParseDouble(Get(reader, key));
    return S_OK;
}

HRESULT PSWriteBool(const bool* value, const std::string& key, CPSDOMWriter* writer) {
    return WriteVia<bool, bool, &CPSTextValue::FromBool>(value, key, writer);
}

HRESULT PSReadBool(bool* value, const std::string& key, CPSDOMReader* reader) {
    return ReadVia<bool, &CPSTextValue::ToBool>(value, key, reader);
}

HRESULT PSWriteGuid(const GUID* value, const std::string& key, CPSDOMWriter* writer) {
    // Arg is written as const GUID& because the template argument must match the parameter type of
    // FromGuid exactly.
    return WriteVia<GUID, const GUID&, &CPSTextValue::FromGuid>(value, key, writer);
}

HRESULT PSReadGuid(GUID* value, const std::string& key, CPSDOMReader* reader) {
    return ReadVia<GUID, &CPSTextValue::ToGuid>(value, key, reader);
}

HRESULT PSWriteString(const std::string* value, const std::string& key, CPSDOMWriter* writer) {
    return Put(writer, key, *value);
}

HRESULT PSReadString(std::string* value, const std::string& key, CPSDOMReader* reader) {
    *value = Get(reader, key);
    return S_OK;
}

HRESULT PSWriteWString(const std::u16string* value, const std::string& key, CPSDOMWriter* writer) {
    std::string text;
    // Here the target comes first, whereas Utf8ToWide in the read routine takes it last.
    WideToUtf8(text, *value);
    return Put(writer, key, text);
}

HRESULT PSReadWString(std::u16string* value, const std::string& key, CPSDOMReader* reader) {
    Utf8ToWide(Get(reader, key), *value);
    return S_OK;
}

HRESULT PSWriteByteBuffer(const CPSByteBuffer* value, const std::string& key,
                          CPSDOMWriter* writer) {
    return WriteVia<CPSByteBuffer, const CPSByteBuffer&, &CPSTextValue::FromByteBuffer>(value, key,
                                                                                        writer);
}

HRESULT PSReadByteBuffer(CPSByteBuffer* value, const std::string& key, CPSDOMReader* reader) {
    // ToByteBuffer frees the buffer before decoding, so an absent attribute also discards the
    // bytes held until then.
    return ReadVia<CPSByteBuffer, &CPSTextValue::ToByteBuffer>(value, key, reader);
}

HRESULT PSWriteStringList(const CPSVectorOfStrings* value, const std::string& key,
                          CPSDOMWriter* writer) {
    std::string text;
    // Join uses the list's own separator, which is not stored with the text; the list that reads
    // it back must hold the same one.
    value->Join(text);
    return Put(writer, key, text);
}

HRESULT PSReadStringList(CPSVectorOfStrings* value, const std::string& key, CPSDOMReader* reader) {
    // The S_FALSE of Split is dropped: a text without a separator clears the list and still counts
    // as a successful read.
    value->Split(Get(reader, key));
    return S_OK;
}
