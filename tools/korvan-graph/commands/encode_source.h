// What encode does with what a source file states beside its pictures' bytes: interlacing, which
// the encoder does not keep (it encodes frames), and the pixel aspect, which reaches the stream
// only where the settings take the source's aspect.
#pragma once

#include <string>

#include "encode/settings_document.h"
#include "encode/yuv_file_reader.h"

namespace korvan::host {

// A warning when input's pictures are interlaced (or of mixed or unknown field order): they are
// encoded as progressive frames.
void WarnAboutInterlacedSource(const std::string& input, const YuvVideoInfo& info);

// The file's pixel aspect into the settings text (read from settingsName; empty name: none given,
// the text is empty) where the chosen end-user profile takes the source's aspect
// (bIMSUseSourceAspectRatio); a warning when the file states pixels that are not square and the
// settings write square ones. false with *error when the text cannot be changed.
bool TakeSourceAspect(const std::string& input, const YuvVideoInfo& info,
                      const std::string& settingsName, const SettingsDocumentInfo& document,
                      std::string* settings, std::string* error);

} // namespace korvan::host
