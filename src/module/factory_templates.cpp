/*
 * Holds the constant tables from which the DirectShow base classes create the module's objects and
 * write its registration. Each g_Templates entry ties a CLSID to a create function, an init
 * routine and, for the filters, a setup record; that record points to pin records, which point to
 * media type lists. The tables refer to each other by address, so all of them have static storage.
 */
#include "module/factory_templates.h"

#include "decoder/h264_decoder_filter.h"
#include "encoder/korvan_encoder.h"
#include "filterbase/about_property_page.h"
#include "module/cpu_dispatch.h"

namespace korvan::module {
namespace {

// The H.264 FourCCs the decoder registers for, as FourCC subtypes.
constexpr GUID kX264Lower = FourCCSubtype(MakeFourCC('x', '2', '6', '4'));
constexpr GUID kX264Upper = FourCCSubtype(MakeFourCC('X', '2', '6', '4'));
constexpr GUID kH264Lower = FourCCSubtype(MakeFourCC('h', '2', '6', '4'));
constexpr GUID kH264Upper = FourCCSubtype(MakeFourCC('H', '2', '6', '4'));
constexpr GUID kT264Lower = FourCCSubtype(MakeFourCC('t', '2', '6', '4'));
constexpr GUID kT264Upper = FourCCSubtype(MakeFourCC('T', '2', '6', '4'));
constexpr GUID kVsshLower = FourCCSubtype(MakeFourCC('v', 's', 's', 'h'));
constexpr GUID kVsshUpper = FourCCSubtype(MakeFourCC('V', 'S', 'S', 'H'));

// Subtypes are compared as whole GUIDs, so the upper and lower case spellings of a FourCC are
// different types and each needs its own entry. The input pin record states the length as a
// literal 8, which has to change together with this list.
const AMOVIESETUP_MEDIATYPE kDecoderInputTypes[] = {
    {&MEDIATYPE_Video, &kX264Lower}, {&MEDIATYPE_Video, &kX264Upper},
    {&MEDIATYPE_Video, &kH264Lower}, {&MEDIATYPE_Video, &kH264Upper},
    {&MEDIATYPE_Video, &kT264Lower}, {&MEDIATYPE_Video, &kT264Upper},
    {&MEDIATYPE_Video, &kVsshLower}, {&MEDIATYPE_Video, &kVsshUpper},
};

// The output pin record gives this list's length as a literal 4: a type added here without raising
// it would not be registered.
const AMOVIESETUP_MEDIATYPE kDecoderOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};

// GUID_NULL as the subtype stands for any video subtype; both encoder pins share this single
// entry.
const AMOVIESETUP_MEDIATYPE kEncoderTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};

// name, rendered, output, zero, many, connects-to filter, connects-to pin, types.
const AMOVIESETUP_PIN kDecoderPins[] = {
    {u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 8, kDecoderInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 4, kDecoderOutputTypes},
};

const AMOVIESETUP_PIN kEncoderPins[] = {
    {u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kEncoderTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kEncoderTypes},
};

} // namespace

// MERIT_PREFERRED ranks above MERIT_NORMAL, so automatic graph building tries this decoder ahead
// of filters with normal merit. The 2 is the number of pin records.
const AMOVIESETUP_FILTER kDecoderSetup = {&kDecoderClsid, u"Korvan Decoder", MERIT_PREFERRED, 2,
                                          kDecoderPins};
// MERIT_SW_COMPRESSOR lies below MERIT_DO_NOT_USE, so automatic graph building does not pick the
// encoder; an application has to add it itself.
const AMOVIESETUP_FILTER kEncoderSetup = {&kEncoderClsid, u"Korvan Encoder", MERIT_SW_COMPRESSOR, 2,
                                          kEncoderPins};

} // namespace korvan::module

// The base classes find this array and its count by these exact global names, so both stay outside
// the namespace. The About entry has no setup record because a property page is a plain COM class,
// not a filter.
CFactoryTemplate g_Templates[] = {
    {u"Korvan Decoder", &korvan::module::kDecoderClsid, CVeltoH264DecoderFilter::CreateInstance,
     InitCpuDispatch, &korvan::module::kDecoderSetup},
    {u"About", &korvan::module::kAboutPageClsid, CVeltoFilterAboutPropertyPage::CreateInstance,
     InitCpuDispatch, nullptr},
    {u"Korvan Encoder", &korvan::module::kEncoderClsid, CKorvanEncoder::CreateInstance,
     InitCpuDispatch, &korvan::module::kEncoderSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
