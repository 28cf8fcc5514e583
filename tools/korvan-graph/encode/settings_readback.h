// What the encoder made of a settings document. The settings model offers every value of a
// document to its member's range-checked setter or enumeration, and a refused value leaves the
// member's starting value without a word; so the host reads the encoder's settings back and names
// what was not taken. And a page-control document's masterProfile, which carries names, ranges and
// descriptions, is never read by the encoder: an edit there changes nothing.
#pragma once

#include <string>
#include <vector>

namespace korvan::host {

// One setting of a document that the encoder does not hold as the document asks.
struct SettingNotTaken {
    std::string field; // its key in the document (a cell of the end-user profile, or a setting
                       // of the flat profile)
    std::string asked; // the value as the document writes it ("(none)" when it writes none)
    std::string kept;  // the value the encoder holds instead
};

// given: a loadable document the encoder was given; kept: the encoder's settings exported
// afterwards as a KorvanAVCEncoderEUProfile. Compares every field the encoder reads (the chosen
// end-user profile's cells, or the flat profile's settings that feed one) with the value read
// back. The flat profile's two fractions that the end-user export writes as whole numbers
// (dVBVInitialBuffer, dBitrateVariance) count as taken when they agree in their whole part.
// Empty when either text cannot be read.
std::vector<SettingNotTaken> SettingsNotTaken(const std::string& given, const std::string& kept);

// The fields of a page-control document's masterProfile whose values differ from those of a fresh
// document (the one korvan-graph settings prints), as dotted paths below masterProfile
// ("oRateControl.iBitrate", "eLevel.dwUserChoice"; the attribute is named unless it is the
// member's value). Only attributes the document writes count: an absent one is no edit. Empty for
// other documents.
std::vector<std::string> MasterProfileEdits(const std::string& text);

} // namespace korvan::host
