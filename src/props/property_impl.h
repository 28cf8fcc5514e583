// The accessor of one field: a pointer to the member, and the write and read routine of the
// member's type.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>

#include "props/byte_buffer.h"
#include "props/dom.h"
#include "props/dom_walk.h"
#include "props/string_list.h"
#include "props/value_io.h"

// The routine pair of each field type. Only these types can be fields: 32-bit signed and
// unsigned numbers, double, bool, GUID, narrow and wide text, byte buffers, string lists and
// embedded persistable objects (written as child elements named by the key).
template <class T, class = void> struct PSFieldIO {
    static_assert(sizeof(T) == 0, "not a persistable field type (use LONG/DWORD, not long)");
};

#define PS_FIELD_IO(Type, WriteRoutine, ReadRoutine)                                               \
    template <> struct PSFieldIO<Type> {                                                           \
        static HRESULT Write(Type* v, const std::string& k, CPSDOMWriter* w) {                     \
            return WriteRoutine(v, k, w);                                                          \
        }                                                                                          \
        static HRESULT Read(Type* v, const std::string& k, CPSDOMReader* r) {                      \
            return ReadRoutine(v, k, r);                                                           \
        }                                                                                          \
    }
PS_FIELD_IO(LONG, PSWriteLong, PSReadLong);
PS_FIELD_IO(DWORD, PSWriteLong, PSReadLong);
PS_FIELD_IO(double, PSWriteDouble, PSReadDouble);
PS_FIELD_IO(bool, PSWriteBool, PSReadBool);
PS_FIELD_IO(GUID, PSWriteGuid, PSReadGuid);
PS_FIELD_IO(std::string, PSWriteString, PSReadString);
PS_FIELD_IO(std::u16string, PSWriteWString, PSReadWString);
PS_FIELD_IO(CPSByteBuffer, PSWriteByteBuffer, PSReadByteBuffer);
PS_FIELD_IO(CPSVectorOfStrings, PSWriteStringList, PSReadStringList);
#undef PS_FIELD_IO

template <class T> struct PSFieldIO<T, std::enable_if_t<std::is_base_of_v<CPSDOM, T>>> {
    static HRESULT Write(T* v, const std::string& k, CPSDOMWriter* w) {
        return PSWriteObject(v, k, w);
    }
    static HRESULT Read(T* v, const std::string& k, CPSDOMReader* r) {
        return PSReadObject(v, k, r);
    }
};

// The accessor of the member T Owner::* of an Owner object. It trusts the walk to hand it an
// Owner, as the table it sits in belongs to that class.
template <class Owner, class T> class CPSPropertyImpl : public CPSBaseProperty {
public:
    explicit CPSPropertyImpl(T Owner::*member) : m_member(member) {}

    HRESULT Write(CPSDOM* owner, const std::string& key, CPSDOMWriter* writer) override {
        return PSFieldIO<T>::Write(&(static_cast<Owner*>(owner)->*m_member), key, writer);
    }
    HRESULT Read(CPSDOM* owner, const std::string& key, CPSDOMReader* reader) override {
        return PSFieldIO<T>::Read(&(static_cast<Owner*>(owner)->*m_member), key, reader);
    }

private:
    T Owner::*const m_member;
};

// Stores a new accessor of member under key. Table builders give every key once; a repeated key
// keeps its first accessor.
template <class Owner, class T>
void PSAddProperty(PSPropertyMap& table, const std::string& key, T Owner::*member) {
    static_assert(std::is_base_of_v<CPSDOM, Owner>, "fields belong to persistable classes");
    [[maybe_unused]] const bool added =
        table.emplace(key, std::make_unique<CPSPropertyImpl<Owner, T>>(member)).second;
    assert(added && "a field table receives each key once");
}

// Destroys every accessor of the table, then the table.
void PSDeletePropertyMap(PSPropertyMap* table);
