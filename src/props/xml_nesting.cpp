#include "props/xml_nesting.h"

namespace {

// TinyXML starts an element at "<" followed by a letter, "_" or any byte of 127 and above.
bool StartsName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 127;
}

} // namespace

bool PSXmlNestingWithin(const std::string& text, int limit) {
    const size_t n = text.size();
    int depth = 0;
    size_t i = 0;
    // Skips to just past the next terminator, or to the end.
    auto skipPast = [&](const char* terminator, size_t from) {
        const size_t found = text.find(terminator, from);
        i = found == std::string::npos ? n : found + std::char_traits<char>::length(terminator);
    };
    while (i < n) {
        const size_t open = text.find('<', i);
        if (open == std::string::npos)
            break;
        i = open;
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->", i + 4);
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>", i + 9);
        } else if (i + 1 < n && text[i + 1] == '/') {
            if (depth > 0)
                --depth;
            skipPast(">", i + 2);
        } else if (i + 1 < n && StartsName(static_cast<unsigned char>(text[i + 1]))) {
            // A start tag: its end is the first ">" outside a quoted value.
            size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // An unterminated tag still opens an element as far as the parser gets.
            if (j >= n || text[j - 1] != '/') {
                if (++depth > limit)
                    return false;
            }
            i = j + 1;
        } else {
            // Declarations, "<!DOCTYPE" and anything else the parser keeps as unknown markup.
            skipPast(">", i + 1);
        }
    }
    return true;
}
