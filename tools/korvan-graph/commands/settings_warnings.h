// The warnings of encode --settings: edits of a page-control document's masterProfile, which the
// encoder never reads, and values of the document the encoder's settings did not take.
#pragma once

#include <string>

namespace korvan::host {

// One warning line naming the fields when the document text (read from name) edits its
// masterProfile.
void WarnAboutMasterProfileEdits(const std::string& name, const std::string& text);

// Gives text (read from name) to a new encoder, reads its settings back and warns once per
// setting it does not hold as text asks, with the value it keeps. Nothing when no encoder takes
// the document (the run itself then says why). COM must be initialised.
void WarnAboutSettingsNotTaken(const std::string& name, const std::string& text);

} // namespace korvan::host
