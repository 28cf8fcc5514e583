// Wide text inside documents: UTF-16 held as UTF-8.
#pragma once

#include <string>

// Appends the UTF-8 form of in to out, up to an embedded NUL character. Unpaired surrogates are
// converted leniently, as the platform's UTF-8 conversion does without flags.
void WideToUtf8(std::string& out, const std::u16string& in);

// Replaces out with the UTF-16 form of in, up to an embedded NUL; invalid bytes are decoded
// leniently. A conversion failure leaves out empty.
void Utf8ToWide(const std::string& in, std::u16string& out);
