#include "encoder_settings/profile_conversions.h"

#include <optional>
#include <string>
#include <type_traits>

namespace {

// One setter per member kind. The static checks keep a table row from narrowing a value
// silently (a double into a whole number, a number into a boolean).
template <class V> void Offer(CPSTemplProp<INT>& member, V v) {
    static_assert(std::is_integral_v<V>, "whole-number members take whole numbers or booleans");
    member.SetValue(static_cast<INT>(v));
}
// A cut that has no whole-number value is refused like an out-of-range one.
void Offer(CPSTemplProp<INT>& member, std::optional<INT> v) {
    if (v)
        member.SetValue(*v);
}
template <class V> void Offer(CPSTemplProp<double>& member, V v) {
    static_assert(std::is_arithmetic_v<V> && !std::is_same_v<V, bool>, "a number");
    member.SetValue(static_cast<double>(v));
}
template <class V> void Offer(PROP_BOOL& member, V v) {
    static_assert(std::is_same_v<V, bool>, "boolean members take booleans");
    member.SetValue(v);
}
template <class V> void Offer(CPSStaticEnumertorList& member, V v) {
    static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>, "an enumeration value");
    member.SelectByValue(static_cast<LONG>(v));
}
void Offer(PROP_STRING& member, const std::string& v) {
    member.SetValue(v);
}
void Offer(PROP_WSTRING& member, const std::u16string& v) {
    member.SetValue(v);
}
void Offer(PROP_GUID& member, const GUID& v) {
    member.SetValue(v);
}

// The whole number toward zero, or none for a value outside the 32-bit range, an infinity or a
// NaN, whose conversion would be undefined.
std::optional<INT> CutTowardZero(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::nullopt;
    return static_cast<INT>(v);
}

} // namespace

HRESULT ConvertProfileToProfile2(KorvanPropertyAVCProfile2* target,
                                 const KorvanPropertyAVCProfile* source) {
    if (!target || !source)
        return E_POINTER;
#define KORVAN_FLAT_VALUE(key) source->key.value
#define KORVAN_FLAT_ENTRY(key) source->key.lValue
#define KORVAN_FLAT_NOT(key) !source->key.value
#define KORVAN_FLAT_CUT(key) CutTowardZero(source->key.value)
#define KORVAN_FLAT_CONST(v) v
#define KORVAN_STEP(member, flat, eu) Offer(target->member, flat);
#include "encoder_settings/profile_conversion_steps.def"
#undef KORVAN_FLAT_VALUE
#undef KORVAN_FLAT_ENTRY
#undef KORVAN_FLAT_NOT
#undef KORVAN_FLAT_CUT
#undef KORVAN_FLAT_CONST
    return S_OK;
}

HRESULT ConvertEUProfileToProfile2(KorvanPropertyAVCProfile2* target,
                                   const KorvanAVCEncoderEUProfile* source) {
    if (!target || !source)
        return E_POINTER;
#define KORVAN_EU_VALUE(key) source->key.value
#define KORVAN_STEP(member, flat, eu) Offer(target->member, eu);
#include "encoder_settings/profile_conversion_steps.def"
#undef KORVAN_EU_VALUE
    target->sName = source->sName.value;
    target->dwNameSID = 0;
    target->sDescr = source->sDescription.value;
    target->dwDescrSID = 0;
    return S_OK;
}
