/*
 * Keeps a bounds-checked list of texts and converts it to and from a single string in which the
 * separator ends each item instead of standing between two.
 */
#include "props/string_list.h"

std::string CPSVectorOfStrings::GetItem(size_t index) const {
    return index < items.size() ? items[index] : std::string();
}

void CPSVectorOfStrings::SetItem(size_t index, const std::string& text) {
    if (index < items.size())
        items[index] = text;
}

void CPSVectorOfStrings::RemoveItem(size_t index) {
    if (index < items.size())
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

void CPSVectorOfStrings::Join(std::string& out) const {
    out.clear();
    for (const std::string& item : items) {
        out += item;
        out += separator;
    }
}

HRESULT CPSVectorOfStrings::Split(const std::string& text) {
    items.clear();
    // An empty separator would be found at start again and again without start ever advancing, so
    // the loop below would not end.
    if (text.empty() || separator.empty())
        return S_FALSE;
    size_t start = 0;
    size_t found = text.find(separator);
    if (found == std::string::npos)
        return S_FALSE;
    while (found != std::string::npos) {
        items.emplace_back(text, start, found - start);
        // Steps over the separator: in "a;A_Zb;A_Z" the first is found at 1, so the next piece
        // starts at 5.
        start = found + separator.size();
        found = text.find(separator, start);
    }
    return S_OK;
}
