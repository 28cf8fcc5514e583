/*
 * Saves and loads a small CPersistStream object through a memory stream and checks the bytes in
 * between. A saved object is a version number written as text, twelve UTF-16 units long, followed
 * by the object's own data. Save calls WriteToStream for that data and Load calls ReadFromStream,
 * so the two must agree on its layout. The helpers ReadInt and WriteInt are also tested alone, as
 * are stream failures on the way through.
 */
#include "platform/dshow/dshow.h"
#include "platform/win32/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The smallest persistable object: one DWORD of its own after the header.
class Persisted : public CPersistStream {
public:
    Persisted() : CPersistStream(nullptr, nullptr) {}
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts will do, since the objects live on the stack and are not freed by Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    HRESULT WriteToStream(IStream* stream) override {
        return stream->Write(&value, sizeof(value), nullptr);
    }
    HRESULT ReadFromStream(IStream* stream) override {
        // A stream may report success after reading fewer bytes than asked for, so the count
        // decides: anything short of 4 becomes E_FAIL.
        ULONG got = 0;
        const HRESULT hr = stream->Read(&value, sizeof(value), &got);
        return FAILED(hr) ? hr : (got == sizeof(value) ? S_OK : E_FAIL);
    }
    // Only the object's own DWORD. GetSizeMax adds the version field: 24 + 4 = 28 bytes.
    int SizeMax() override { return 4; }
    DWORD GetSoftwareVersion() override { return version; }
    DWORD FileVersion() const { return mPS_dwFileVersion; }

    DWORD value = 0;
    DWORD version = 0;
};

// Reads the leading version field, eleven places and a space, 24 bytes in all. The caller must
// pass at least that many bytes.
std::u16string FieldText(const std::vector<BYTE>& bytes) {
    std::u16string text(12, u'\0');
    std::memcpy(&text[0], bytes.data(), 24);
    return text;
}

TEST(PersistStream, SaveWritesTheVersionFieldThenTheObject) {
    KorvanMemoryStream* stream = KorvanMemoryStream::Create();
    Persisted object;
    object.value = 0xA1B2C3D4;
    object.SetDirty(TRUE);
    // TRUE asks Save to clear the dirty flag once the data is written.
    ASSERT_EQ(object.Save(stream, TRUE), S_OK);
    EXPECT_EQ(object.IsDirty(), S_FALSE);
    const std::vector<BYTE> bytes = stream->Contents();
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(FieldText(bytes), u"00000000000 ");
    ULARGE_INTEGER size{};
    object.GetSizeMax(&size);
    EXPECT_EQ(size.QuadPart, 28u);

    Persisted loaded;
    // Save leaves the position at the end, and Load reads from wherever the stream stands.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(loaded.Load(stream), S_OK);
    EXPECT_EQ(loaded.value, 0xA1B2C3D4);
    EXPECT_EQ(loaded.FileVersion(), 0u);
    stream->Release();
}

TEST(PersistStream, VersionFieldsReadBackOrAreRefused) {
    struct Case {
        std::u16string text;
        HRESULT hr;
        int value;
    } cases[] = {
        {u"00000000007 ", S_OK, 7},
        {u"-0000000042 ", S_OK, -42},
        {u"12", S_OK, 12}, // the stream may end right after the digits
        {u"0000x000001 ", VFW_E_INVALID_FILE_FORMAT, 0},
        {u"", VFW_E_INVALID_FILE_FORMAT, 0},
    };
    for (const Case& c : cases) {
        KorvanMemoryStream* stream = KorvanMemoryStream::Create();
        // The length is given in bytes and without a terminator, so "12" is a stream of just 4
        // bytes.
        stream->SetContents(c.text.data(), c.text.size() * sizeof(char16_t));
        // Starts as a failure, so the successful cases prove that ReadInt sets it.
        HRESULT hr = E_FAIL;
        const int value = ReadInt(stream, hr);
        EXPECT_EQ(hr, c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(value, c.value);
        }
        stream->Release();
    }
}

TEST(PersistStream, WriteIntFormatsNegativeNumbersInElevenPlaces) {
    KorvanMemoryStream* stream = KorvanMemoryStream::Create();
    // The sign takes one of the eleven places, leaving ten digits for the 5, and the space
    // follows.
    ASSERT_EQ(WriteInt(stream, -5), S_OK);
    EXPECT_EQ(FieldText(stream->Contents()), u"-0000000005 ");
    stream->Release();
}

TEST(PersistStream, StreamErrorsReachTheCaller) {
    KorvanMemoryStream* stream = KorvanMemoryStream::Create();
    Persisted object;
    // The code planted in the stream has to come out of Save unchanged, not replaced by a general
    // failure; the same holds for Load below.
    stream->FailWriteAt(1, STG_E_MEDIUMFULL);
    EXPECT_EQ(object.Save(stream, TRUE), STG_E_MEDIUMFULL);
    stream->FailReadAt(1, STG_E_ACCESSDENIED);
    EXPECT_EQ(object.Load(stream), STG_E_ACCESSDENIED);
    stream->Release();
}

} // namespace
