// The roads between the packed settings block and the profile objects. Every road into the block
// passes through a fresh structured profile, whose setters shape the values; the roads out
// serve the export of the settings.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_conversions.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"

namespace {

constexpr std::size_t kFourCCChars = sizeof(KorvanAVCSettingsData::sFOURCC) - 1;

// Structured profile member -> block field. False when the value does not fit the field.
bool Store(UnalignedField<LONG>& field, const CPSTemplProp<INT>& member) {
    field = member.value;
    return true;
}
bool Store(UnalignedField<double>& field, const CPSTemplProp<double>& member) {
    field = member.value;
    return true;
}
bool Store(BYTE& field, const PROP_BOOL& member) {
    field = member.value ? 1 : 0;
    return true;
}
template <std::size_t N> bool Store(UnalignedText16<N>& field, const PROP_WSTRING& member) {
    return field.Assign(member.value);
}
// A longer FourCC is cut to its first four characters without complaint.
bool Store(char (&field)[kFourCCChars + 1], const PROP_STRING& member) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, member.value.data(), std::min(member.value.size(), kFourCCChars));
    return true;
}
bool Store(UnalignedField<GUID>& field, const PROP_GUID& member) {
    field = member.value;
    return true;
}
// The chosen entry's value, else the default entry's. Without either, a checked enumeration
// fails the fill, an unchecked one leaves the lookup's marker value 0x80000001.
bool StoreChoice(UnalignedField<LONG>& field, const CPSStaticEnumertorList& member, bool checked) {
    HRESULT hr = S_OK;
    // The lookup only reads the list; its interface is not const.
    const LONG value = const_cast<CPSStaticEnumertorList&>(member).GetSelectedValue(&hr);
    if (FAILED(hr) && checked)
        return false;
    field = value;
    return true;
}

// Block field -> structured profile member, through the member's setter: a refused value leaves
// the member as it was.
void Load(CPSTemplProp<INT>& member, const UnalignedField<LONG>& field) {
    member.SetValue(field);
}
void Load(CPSTemplProp<double>& member, const UnalignedField<double>& field) {
    member.SetValue(field);
}
void Load(PROP_BOOL& member, BYTE field) {
    member.SetValue(field != 0);
}
template <std::size_t N> void Load(PROP_WSTRING& member, const UnalignedText16<N>& field) {
    member.SetValue(field.Read());
}
void Load(PROP_STRING& member, const char (&field)[kFourCCChars + 1]) {
    member.SetValue(std::string(field, strnlen(field, kFourCCChars)));
}
void Load(PROP_GUID& member, const UnalignedField<GUID>& field) {
    member.SetValue(field);
}
void Load(CPSStaticEnumertorList& member, const UnalignedField<LONG>& field) {
    member.SelectByValue(field);
}

// Block field -> end-user cell, marked as written.
template <class T> void Put(VP<T>& cell, const T& value) {
    cell.value = value;
    cell.flag = 1;
}
void Put(VP<LONG>& cell, const UnalignedField<LONG>& field) {
    Put<LONG>(cell, field);
}
void Put(VP<double>& cell, const UnalignedField<double>& field) {
    Put<double>(cell, field);
}
// The cell holds whole numbers: the value cut toward zero. A value with no 32-bit whole number
// (out of range, infinite, not a number) has no defined cut and leaves the cell unwritten.
void Put(VP<LONG>& cell, const UnalignedField<double>& field) {
    const double value = field;
    if (value > -2147483649.0 && value < 2147483648.0)
        Put<LONG>(cell, static_cast<LONG>(value));
}
void Put(VP<bool>& cell, BYTE field) {
    Put<bool>(cell, field != 0);
}
// The CABAC init number travels as a boolean cell.
void Put(VP<bool>& cell, const UnalignedField<LONG>& field) {
    Put<bool>(cell, field.Get() != 0);
}
template <std::size_t N> void Put(VP<std::u16string>& cell, const UnalignedText16<N>& field) {
    Put<std::u16string>(cell, field.Read());
}
void Put(VP<std::string>& cell, const char (&field)[kFourCCChars + 1]) {
    Put<std::string>(cell, std::string(field, strnlen(field, sizeof field)));
}
void Put(VP<GUID>& cell, const UnalignedField<GUID>& field) {
    Put<GUID>(cell, field);
}

// The shape of every fill from another profile form: a fresh block, the source converted into a
// fresh structured profile, the block filled from that.
template <class Source, class Convert>
HRESULT FillThroughProfile2(CKorvanAVCSettings& holder, const Source* source, Convert convert) {
    if (!source)
        return E_POINTER;
    HRESULT hr = holder.AllocData(0, kKorvanAVCSettingsDataVersion); // releases the old block
    if (FAILED(hr))
        return hr;
    if (!holder.GetData())
        return E_POINTER;
    auto structured = std::make_unique<KorvanPropertyAVCProfile2>();
    hr = convert(structured.get(), source);
    if (FAILED(hr))
        return hr;
    return holder.FromProfile2(structured.get());
}

} // namespace

HRESULT CKorvanAVCSettings::FromProfile2(const KorvanPropertyAVCProfile2* profile) {
    if (!profile)
        return E_POINTER;
    const HRESULT hr = AllocData(0, kKorvanAVCSettingsDataVersion); // releases the old block
    if (FAILED(hr))
        return hr;
    if (!m_pData)
        return E_POINTER;
    KorvanAVCSettingsData& block = *m_pData;
    const KorvanPropertyAVCProfile2& p = *profile;
    block.dwSize = kKorvanAVCSettingsDataSize;
    // In offset order, so a failure leaves the fields before the failing one filled.
#define KORVAN_BLOCK_FIELD(field, member, cell)                                                    \
    if (!Store(block.field, p.member))                                                             \
        return E_FAIL;
#define KORVAN_BLOCK_ENUM(field, member, cell, checked)                                            \
    if (!StoreChoice(block.field, p.member, checked))                                              \
        return E_FAIL;
#include "encoder_settings/settings_block_fields.def"
    block.dwReserved1 = 0;
    block.dwReserved2 = kSettingsReserved2;
    return S_OK;
}

HRESULT CKorvanAVCSettings::FromProfile(const KorvanPropertyAVCProfile* profile) {
    return FillThroughProfile2(*this, profile, ConvertProfileToProfile2);
}

HRESULT CKorvanAVCSettings::FromEUProfile(const KorvanAVCEncoderEUProfile* profile) {
    return FillThroughProfile2(*this, profile, ConvertEUProfileToProfile2);
}

HRESULT CKorvanAVCSettings::FromPageControl(KorvanEncoderPropertyPageControl* document) {
    if (!document)
        return E_POINTER;
    // A document that cannot be applied drops the block and the held document alike; the held
    // document is handed back undeleted when it is the one the caller passed.
    auto dropHeld = [this, document] {
        FreeData();
        if (m_pPageControl.get() == document)
            m_pPageControl.release();
        else
            m_pPageControl.reset();
    };
    CPSPropertiesVectorImpl& list = document->vProfiles;
    if (list.GetCount() == 0) {
        dropHeld();
        return E_INVALIDARG;
    }
    LONG index = list.GetChoice();
    if (index == -1)
        index = 0;
    CPSDOM* item = list.GetAt(static_cast<DWORD>(index));
    if (!item)
        return E_POINTER;
    const auto* profile = item->GetTypeName() == KorvanAVCEncoderEUProfile::kTypeName
                              ? dynamic_cast<const KorvanAVCEncoderEUProfile*>(item)
                              : nullptr;
    if (!profile) {
        dropHeld();
        return E_INVALIDARG;
    }
    const HRESULT hr = FromEUProfile(profile);
    if (FAILED(hr))
        return hr;
    if (m_pPageControl.get() != document)
        m_pPageControl.reset(document);
    return S_OK;
}

HRESULT CKorvanAVCSettings::ToProfile2(KorvanPropertyAVCProfile2* profile) const {
    if (!profile || !m_pData)
        return E_POINTER;
    const KorvanAVCSettingsData& block = *m_pData;
    KorvanPropertyAVCProfile2& p = *profile;
#define KORVAN_BLOCK_FIELD(field, member, cell) Load(p.member, block.field);
#define KORVAN_BLOCK_ENUM(field, member, cell, checked) Load(p.member, block.field);
#include "encoder_settings/settings_block_fields.def"
    // The block carries no custom matrix.
    p.oRateControl.sCustomMatrix.value.clear();
    return S_OK;
}

HRESULT CKorvanAVCSettings::ToEUProfile(KorvanAVCEncoderEUProfile* profile) const {
    if (!profile || !m_pData)
        return E_POINTER;
    const KorvanAVCSettingsData& block = *m_pData;
    profile->sName.value.clear();
    profile->sDescription.value.clear();
#define KORVAN_BLOCK_FIELD(field, member, cell) Put(profile->cell, block.field);
#define KORVAN_BLOCK_ENUM(field, member, cell, checked) Put(profile->cell, block.field);
#include "encoder_settings/settings_block_fields.def"
    return S_OK;
}

HRESULT CKorvanAVCSettings::ToProfile(KorvanPropertyAVCProfile* profile) const {
    // The flat form is exported in its fresh state: nothing of the block goes into it.
    return profile ? S_OK : E_POINTER;
}
