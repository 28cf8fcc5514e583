/*
 * Turns a Hive into line-based text and back. Serialize writes a header, then each root's keys
 * depth first, as a bracketed path followed by the key's value lines, and last an END line. Parse
 * goes line by line: ReadKeyLine makes a key current and ReadValueLine adds a value to the current
 * key. The Append functions and the readers mirror each other, so a change to an escape or a tag
 * on one side needs the same change on the other. Data that does not fit its type's readable form
 * is written as hex, so its bytes come back unchanged.
 */
#include "platform/win32/registry_text.h"

#include <cstring>

#include "platform/win32/registry.h"

namespace korvan_registry {

namespace {

constexpr char kHeader[] = "KORVAN REGISTRY 1";
constexpr char kTrailer[] = "END";
constexpr char kHex[] = "0123456789abcdef";

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Writes exactly the given number of digits, highest first, and drops anything above them: 0x2A
// with 4 digits uses shifts 12, 8, 4 and 0 and gives "002a".
void AppendHex(std::string& out, uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kHex[(value >> shift) & 0xF]);
}

// Writes text code unit by code unit: pairs as UTF-8, everything escape() names as an escape.
template <typename Escape>
void AppendText(std::string& out, const char16_t* text, size_t length, Escape escape) {
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // A high surrogate counts as a pair only with a low one right after it. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, written as F0 9F 98 80. An unpaired half goes
        // to escape(), because UTF-8 has no valid form for it.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                                (text[i + 1] - 0xDC00));
            ++i;
        } else if (!escape(out, c)) {
            AppendUtf8(out, c);
        }
    }
}

void AppendKeyName(std::string& out, const std::u16string& name) {
    AppendText(out, name.data(), name.size(), [](std::string& o, char16_t c) {
        if (IsSurrogate(c)) {
            // "%u" cannot be mistaken for the two-digit form, since 'u' is not a hex digit.
            o += "%u";
            AppendHex(o, c, 4);
            return true;
        }
        // These characters would break the key line: the backslash separates components, the
        // brackets enclose the path, '%' starts an escape, and a control character could end the
        // line. A name a\b is written as a%5cb.
        if (c < 0x20 || c == 0x7F || c == '%' || c == '[' || c == ']' || c == '\\') {
            o.push_back('%');
            AppendHex(o, c, 2);
            return true;
        }
        return false;
    });
}

void AppendQuoted(std::string& out, const char16_t* text, size_t length) {
    out.push_back('"');
    AppendText(out, text, length, [](std::string& o, char16_t c) {
        switch (c) {
        case '\\':
            o += "\\\\";
            return true;
        case '"':
            o += "\\\"";
            return true;
        case 0:
            // The reader takes one character after the backslash, so a NUL followed by the digit 1
            // is written \01 and comes back as those two units.
            o += "\\0";
            return true;
        case '\n':
            o += "\\n";
            return true;
        case '\r':
            o += "\\r";
            return true;
        case '\t':
            o += "\\t";
            return true;
        default:
            if (c < 0x20 || c == 0x7F || IsSurrogate(c)) {
                o += "\\u";
                AppendHex(o, c, 4);
                return true;
            }
            return false;
        }
    });
    out.push_back('"');
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

const char* StringTag(DWORD type) {
    return type == REG_SZ ? "sz" : type == REG_EXPAND_SZ ? "expand" : "multi";
}

void AppendValue(std::string& out, const Value& value) {
    if (value.name.empty())
        out.push_back('@');
    else
        AppendQuoted(out, value.name.data(), value.name.size());
    out.push_back('=');
    const std::vector<BYTE>& data = value.data;
    // Registry strings are UTF-16 bytes, low byte first. Terminators are kept as data, so "A" with
    // its NUL becomes sz:"A\0". An odd byte count cannot be split into units and falls through to
    // the hex form: the REG_SZ bytes 61 00 62 become hex(1):610062.
    if (IsStringType(value.type) && data.size() % 2 == 0) {
        out += StringTag(value.type);
        out.push_back(':');
        std::u16string text(data.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        AppendQuoted(out, text.data(), text.size());
    } else if (value.type == REG_DWORD && data.size() == 4) {
        // Stored low byte first but written as a number: 2a 00 00 00 becomes dword:0000002a. A
        // REG_DWORD of another size goes to the hex form, which keeps its length.
        out += "dword:";
        AppendHex(
            out,
            data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24), 8);
    } else {
        if (value.type == REG_BINARY) {
            out += "binary:";
        } else {
            out += "hex(" + std::to_string(value.type) + "):";
        }
        for (BYTE b : data)
            AppendHex(out, b, 2);
    }
    out.push_back('\n');
}

void AppendKey(std::string& out, const std::string& path, const Key& key, bool isRoot) {
    // A root exists in every hive, so one without values needs no line. Other keys get a line even
    // when they are empty, or they would be lost on the next read.
    if (!isRoot || !key.values.empty()) {
        out.push_back('[');
        out += path;
        out += "]\n";
        for (const Value& value : key.values)
            AppendValue(out, value);
    }
    for (const auto& entry : key.subkeys) {
        std::string childPath = path;
        childPath.push_back('\\');
        // Uses the key's own name, not the map's folded one, so the spelling survives a save.
        AppendKeyName(childPath, entry.second->name);
        AppendKey(out, childPath, *entry.second, false);
    }
}

// Reading. Each reader advances through one line and answers false on anything malformed.
struct Cursor {
    const char* at;
    const char* end;
    bool Done() const { return at >= end; }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes exactly that many digits, in either case. Too short a rest fails before the cursor moves;
// a bad digit fails after it has moved, so callers give up on the line.
bool ReadHex(Cursor& c, int digits, uint32_t* value) {
    if (c.end - c.at < digits)
        return false;
    *value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(*c.at++);
        if (d < 0)
            return false;
        *value = (*value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

// One UTF-8 character, strictly (no overlong forms, no surrogates, nothing above U+10FFFF).
bool ReadUtf8(Cursor& c, std::u16string& out) {
    // Reads a byte without a bounds check: the caller must make sure that the cursor is not at its
    // end.
    const auto lead = static_cast<uint8_t>(*c.at++);
    if (lead < 0x80) {
        out.push_back(lead);
        return true;
    }
    int trail;
    uint32_t cp, min;
    // min is the smallest code point that needs this many bytes. Leads C0 and C1 are left out
    // because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return false;
    }
    for (int i = 0; i < trail; ++i) {
        if (c.Done())
            return false;
        const auto b = static_cast<uint8_t>(*c.at++);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, below its minimum of 0x800, and is refused as overlong. F4 90 80 80
    // decodes to 0x110000, above the Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp >= 0x10000) {
        // The rest fits in 20 bits, split into two halves of 10: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
    return true;
}

// Leaves the cursor just after the closing quote, so the caller decides what may follow. Running
// out of text before that quote is a failure.
bool ReadQuoted(Cursor& c, std::u16string& out) {
    if (c.Done() || *c.at != '"')
        return false;
    ++c.at;
    while (!c.Done()) {
        const char ch = *c.at;
        if (ch == '"') {
            ++c.at;
            return true;
        }
        if (ch != '\\') {
            if (!ReadUtf8(c, out))
                return false;
            continue;
        }
        ++c.at;
        if (c.Done())
            return false;
        const char e = *c.at++;
        uint32_t unit = 0;
        switch (e) {
        case '\\':
            out.push_back(u'\\');
            break;
        case '"':
            out.push_back(u'"');
            break;
        case '0':
            out.push_back(0);
            break;
        case 'n':
            out.push_back(u'\n');
            break;
        case 'r':
            out.push_back(u'\r');
            break;
        case 't':
            out.push_back(u'\t');
            break;
        case 'u':
            if (!ReadHex(c, 4, &unit))
                return false;
            // The unit is taken as it is, even half of a surrogate pair, so that strings with
            // unpaired surrogates survive a save and a read.
            out.push_back(static_cast<char16_t>(unit));
            break;
        default:
            return false;
        }
    }
    return false;
}

bool ReadKeyComponent(Cursor& c, std::u16string& out) {
    while (!c.Done() && *c.at != '\\') {
        if (*c.at != '%') {
            // Characters that the writer escapes as structure or as low control codes are refused
            // in raw form.
            if (static_cast<uint8_t>(*c.at) < 0x20 || *c.at == '[' || *c.at == ']' ||
                !ReadUtf8(c, out))
                return false;
            continue;
        }
        ++c.at;
        uint32_t unit = 0;
        if (!c.Done() && *c.at == 'u') {
            ++c.at;
            // The two-digit form stops at 7f; a larger unit needs the %u form.
            if (!ReadHex(c, 4, &unit))
                return false;
        } else if (!ReadHex(c, 2, &unit) || unit >= 0x80) {
            return false;
        }
        out.push_back(static_cast<char16_t>(unit));
    }
    // An empty component is refused, which rules out doubled and trailing separators. The length
    // limit counts UTF-16 units after unescaping, not bytes of the line.
    return !out.empty() && out.size() <= 255;
}

bool ReadHexBytes(Cursor& c, std::vector<BYTE>& out) {
    // Consumes the rest of the line. Nothing after the colon is valid and means a value with no
    // data.
    if ((c.end - c.at) % 2 != 0)
        return false;
    out.reserve(static_cast<size_t>(c.end - c.at) / 2);
    while (!c.Done()) {
        uint32_t byte = 0;
        if (!ReadHex(c, 2, &byte))
            return false;
        out.push_back(static_cast<BYTE>(byte));
    }
    return true;
}

// Moves the cursor only on a match, so callers can try one prefix after another.
bool StartsWith(Cursor& c, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (static_cast<size_t>(c.end - c.at) < length || std::memcmp(c.at, prefix, length) != 0)
        return false;
    c.at += length;
    return true;
}

// "[ROOT\a\b]" into a key of hive (created with its path).
bool ReadKeyLine(Cursor c, Hive* hive, Key** key) {
    // The check for an empty line comes first, because end[-1] would otherwise read before the
    // line.
    if (c.Done() || *c.at != '[' || c.end[-1] != ']')
        return false;
    ++c.at;
    --c.end;
    const char* rootEnd = c.at;
    while (rootEnd < c.end && *rootEnd != '\\')
        ++rootEnd;
    Root root;
    if (!RootFromName(std::string(c.at, rootEnd), &root))
        return false;
    c.at = rootEnd;
    Key* current = &hive->RootKey(root);
    size_t depth = 0;
    while (!c.Done()) {
        ++c.at; // the separator
        std::u16string name;
        // The depth is checked before the child is added, so a malformed file cannot build a tree
        // too deep for the recursive save and destruction.
        if (++depth > kMaxKeyDepth || !ReadKeyComponent(c, name))
            return false;
        bool created = false;
        // Missing parents are created on the way, and a key that is already there is reused, so a
        // repeated key line adds to the same key.
        current = current->AddChild(name, &created);
    }
    *key = current;
    return true;
}

bool ReadValueLine(Cursor c, Key* key) {
    std::u16string name;
    // '@' is the one spelling of the default value, which has an empty name; a quoted empty name
    // is refused below.
    if (!c.Done() && *c.at == '@') {
        ++c.at;
    } else if (!ReadQuoted(c, name) || name.empty() || name.size() > 16383) {
        return false;
    }
    if (!StartsWith(c, "="))
        return false;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (StartsWith(c, "sz:") || StartsWith(c, "expand:") || StartsWith(c, "multi:")) {
        const char tag = c.at[-2]; // 'z', 'd' or 'i' before the colon
        type = tag == 'z' ? REG_SZ : tag == 'd' ? REG_EXPAND_SZ : REG_MULTI_SZ;
        std::u16string text;
        if (!ReadQuoted(c, text) || !c.Done())
            return false;
        data.reserve(text.size() * 2);
        for (char16_t unit : text) {
            data.push_back(static_cast<BYTE>(unit & 0xFF));
            data.push_back(static_cast<BYTE>(unit >> 8));
        }
    } else if (StartsWith(c, "dword:")) {
        type = REG_DWORD;
        uint32_t value = 0;
        if (!ReadHex(c, 8, &value) || !c.Done())
            return false;
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<BYTE>(value >> (8 * i)));
    } else if (StartsWith(c, "binary:")) {
        type = REG_BINARY;
        if (!ReadHexBytes(c, data))
            return false;
    } else if (StartsWith(c, "hex(")) {
        uint64_t number = 0;
        int digits = 0;
        // Ten digits are enough for any 32-bit type and cannot overflow the 64-bit sum. An
        // eleventh digit stops the loop and then fails the match of "):".
        while (!c.Done() && *c.at >= '0' && *c.at <= '9' && digits < 10) {
            number = number * 10 + static_cast<uint64_t>(*c.at++ - '0');
            ++digits;
        }
        if (digits == 0 || number > 0xFFFFFFFFu || !StartsWith(c, "):") || !ReadHexBytes(c, data))
            return false;
        type = static_cast<DWORD>(number);
    } else {
        return false;
    }
    // The comparison ignores case, so "Path" and "path" under one key count as the same name.
    // Without this check SetValue would silently replace the first.
    if (key->FindValue(name))
        return false; // a value named twice is not a file this code wrote
    key->SetValue(name, type, std::move(data));
    return true;
}

} // namespace

std::string Serialize(const Hive& hive) {
    std::string out = kHeader;
    out.push_back('\n');
    for (int i = 0; i < kRootCount; ++i)
        AppendKey(out, RootName(static_cast<Root>(i)), hive.roots[i], true);
    out += kTrailer;
    out.push_back('\n');
    return out;
}

bool Parse(const std::string& text, Hive* hive, std::string* error) {
    *hive = Hive{};
    const char* at = text.data();
    const char* end = at + text.size();
    size_t lineNumber = 0;
    // Stays valid while later lines add keys, because each subkey is a separate allocation owned
    // by the map; roots are part of the hive itself.
    Key* key = nullptr;
    bool header = false;
    bool closed = false;
    // Empties the hive again, so a caller does not see the keys read before the bad line.
    auto fail = [&](const char* reason) {
        *error = "line " + std::to_string(lineNumber) + ": " + reason;
        *hive = Hive{};
        return false;
    };
    while (at < end) {
        const char* newline =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!newline)
            return fail("the last line has no line end (the file was cut)");
        Cursor line{at, newline};
        // Accepts CRLF line ends; a carriage return inside a string is written as \r, so nothing
        // from the data is lost.
        if (line.end > line.at && line.end[-1] == '\r')
            --line.end;
        at = newline + 1;
        ++lineNumber;
        // Checked before blank lines and '#' lines are skipped, so neither may come before the
        // header.
        if (!header) {
            if (std::string(line.at, line.end) != kHeader)
                return fail("not a registry hive (the first line is not \"KORVAN REGISTRY 1\")");
            header = true;
            continue;
        }
        if (line.Done() || *line.at == '#')
            continue;
        // Blank lines and '#' lines have already been skipped, so they are still allowed after
        // END.
        if (closed)
            return fail("text after END");
        if (std::string(line.at, line.end) == kTrailer) {
            closed = true;
        } else if (*line.at == '[') {
            if (!ReadKeyLine(line, hive, &key))
                return fail("malformed key line");
        } else if (!key) {
            return fail("a value line before the first key line");
        } else if (!ReadValueLine(line, key)) {
            return fail("malformed value line");
        }
    }
    if (!header) {
        lineNumber = 1;
        return fail("not a registry hive (the first line is not \"KORVAN REGISTRY 1\")");
    }
    // A file cut exactly at a line end looks well formed line by line; the missing END is what
    // shows the loss.
    if (!closed)
        return fail("no END line (the file was cut)");
    return true;
}

} // namespace korvan_registry
