#include "props/value_io.h"

#include "props/byte_buffer.h"
#include "props/dom_walk.h"
#include "props/string_list.h"
#include "props/text_value.h"
#include "props/wide_text.h"

namespace {

HRESULT Put(CPSDOMWriter* writer, const std::string& key, const std::string& text) {
    if (writer)
        writer->SetAttribute(key, text);
    return S_OK;
}

std::string Get(CPSDOMReader* reader, const std::string& key) {
    return reader ? reader->GetAttribute(key) : std::string();
}

} // namespace

HRESULT PSWriteLong(const LONG* value, const std::string& key, CPSDOMWriter* writer) {
    CPSTextValue text;
    text.FromLong(*value);
    return Put(writer, key, text.GetText());
}

HRESULT PSReadLong(LONG* value, const std::string& key, CPSDOMReader* reader) {
    CPSTextValue text;
    text.SetText(Get(reader, key));
    text.ToLong(value);
    return S_OK;
}

HRESULT PSWriteLong(const DWORD* value, const std::string& key, CPSDOMWriter* writer) {
    const LONG bits = static_cast<LONG>(*value);
    return PSWriteLong(&bits, key, writer);
}

HRESULT PSReadLong(DWORD* value, const std::string& key, CPSDOMReader* reader) {
    LONG bits = 0;
    PSReadLong(&bits, key, reader);
    *value = static_cast<DWORD>(bits);
    return S_OK;
}

HRESULT PSWriteInt(const INT* value, const std::string& key, CPSDOMWriter* writer) {
    const LONG wide = *value;
    return PSWriteLong(&wide, key, writer);
}

HRESULT PSReadInt(INT* value, const std::string& key, CPSDOMReader* reader) {
    LONG wide = 0;
    PSReadLong(&wide, key, reader);
    *value = wide;
    return S_OK;
}

HRESULT PSWriteDouble(const double* value, const std::string& key, CPSDOMWriter* writer) {
    CPSTextValue text;
    text.FromDouble(*value);
    return Put(writer, key, text.GetText());
}

HRESULT PSReadDouble(double* value, const std::string& key, CPSDOMReader* reader) {
    *value = PSParseDouble(Get(reader, key));
    return S_OK;
}

HRESULT PSWriteBool(const bool* value, const std::string& key, CPSDOMWriter* writer) {
    CPSTextValue text;
    text.FromBool(*value);
    return Put(writer, key, text.GetText());
}

HRESULT PSReadBool(bool* value, const std::string& key, CPSDOMReader* reader) {
    CPSTextValue text;
    text.SetText(Get(reader, key));
    text.ToBool(value);
    return S_OK;
}

HRESULT PSWriteGuid(const GUID* value, const std::string& key, CPSDOMWriter* writer) {
    CPSTextValue text;
    text.FromGuid(*value);
    return Put(writer, key, text.GetText());
}

HRESULT PSReadGuid(GUID* value, const std::string& key, CPSDOMReader* reader) {
    CPSTextValue text;
    text.SetText(Get(reader, key));
    text.ToGuid(value);
    return S_OK;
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
    WideToUtf8(text, *value);
    return Put(writer, key, text);
}

HRESULT PSReadWString(std::u16string* value, const std::string& key, CPSDOMReader* reader) {
    Utf8ToWide(Get(reader, key), *value);
    return S_OK;
}

HRESULT PSWriteByteBuffer(const CPSByteBuffer* value, const std::string& key,
                          CPSDOMWriter* writer) {
    CPSTextValue text;
    text.FromByteBuffer(*value);
    return Put(writer, key, text.GetText());
}

HRESULT PSReadByteBuffer(CPSByteBuffer* value, const std::string& key, CPSDOMReader* reader) {
    CPSTextValue text;
    text.SetText(Get(reader, key));
    text.ToByteBuffer(value);
    return S_OK;
}

HRESULT PSWriteStringList(const CPSVectorOfStrings* value, const std::string& key,
                          CPSDOMWriter* writer) {
    std::string text;
    value->Join(text);
    return Put(writer, key, text);
}

HRESULT PSReadStringList(CPSVectorOfStrings* value, const std::string& key, CPSDOMReader* reader) {
    value->Split(Get(reader, key));
    return S_OK;
}
