/*
 * Saves and restores a filter's state as a version number in text followed by whatever the derived
 * class writes. Save and Load keep the same order, number first and then the hook, because the
 * stream is read strictly forward.
 */
#include "platform/dshow/persist_stream.h"

#include <cstdint>

namespace {

constexpr int kFieldChars = 12;

} // namespace

CPersistStream::CPersistStream(IUnknown*, HRESULT*) {}

STDMETHODIMP CPersistStream::IsDirty() {
    return mPS_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm) {
    if (!pStm)
        return E_POINTER;
    HRESULT hr = S_OK;
    mPS_dwFileVersion = static_cast<DWORD>(ReadInt(pStm, hr));
    if (FAILED(hr))
        return hr;
    // mPS_dwFileVersion is already set here, so the hook can choose the layout by version.
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty) {
    if (!pStm)
        return E_POINTER;
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr))
        return hr;
    // Reached only when both writes worked, so a failed save leaves the object dirty.
    if (fClearDirty)
        mPS_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (!pcbSize)
        return E_POINTER;
    const int size = SizeMax();
    // A negative SizeMax counts as 0; a SizeMax of 100 gives 100 + 12 * 2 = 124 bytes.
    pcbSize->QuadPart = static_cast<ULONGLONG>(size < 0 ? 0 : size) + kFieldChars * sizeof(WCHAR);
    return S_OK;
}

HRESULT WriteInt(IStream* pIStream, int n) {
    if (!pIStream)
        return E_POINTER;
    WCHAR field[kFieldChars];
    // Eleven characters, zero-padded, a sign taking the first place.
    const bool negative = n < 0;
    // Unsigned negation also works for INT_MIN, whose magnitude 2147483648 doesn't fit an int. No
    // magnitude has more than ten digits, so the first place is free for the sign: -42 becomes
    // "-0000000042 ".
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    for (int i = 10; i >= 0; --i) {
        field[i] = static_cast<WCHAR>(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (negative)
        field[0] = u'-';
    field[11] = u' ';
    ULONG written = 0;
    const HRESULT hr = pIStream->Write(field, sizeof(field), &written);
    if (FAILED(hr))
        return hr;
    return written == sizeof(field) ? S_OK : STG_E_MEDIUMFULL;
}

int ReadInt(IStream* pIStream, HRESULT& hr) {
    hr = S_OK;
    if (!pIStream) {
        hr = E_POINTER;
        return 0;
    }
    auto readChar = [&](WCHAR& ch) {
        ULONG got = 0;
        hr = pIStream->Read(&ch, sizeof(ch), &got);
        if (SUCCEEDED(hr) && got != sizeof(ch))
            hr = S_FALSE;
        return hr == S_OK;
    };
    WCHAR ch = 0;
    if (!readChar(ch)) {
        if (hr == S_FALSE)
            hr = VFW_E_INVALID_FILE_FORMAT;
        return 0;
    }
    bool negative = false;
    if (ch == u'-') {
        negative = true;
        if (!readChar(ch)) {
            if (hr == S_FALSE)
                hr = VFW_E_INVALID_FILE_FORMAT;
            return 0;
        }
    }
    uint32_t value = 0;
    for (int count = 0;; ++count) {
        if (ch >= u'0' && ch <= u'9' && count < kFieldChars) {
            value = value * 10 + static_cast<uint32_t>(ch - u'0');
        } else if (ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == 0) {
            // The blank has been consumed, which leaves the stream at the data after the field.
            break;
        } else {
            hr = VFW_E_INVALID_FILE_FORMAT;
            return 0;
        }
        // A real read error also ends the loop but stays in hr, so callers must test hr and not
        // the returned value.
        if (!readChar(ch)) {
            // The stream may end right after the digits.
            if (hr == S_FALSE)
                hr = S_OK;
            break;
        }
    }
    return negative ? static_cast<int>(0u - value) : static_cast<int>(value);
}
