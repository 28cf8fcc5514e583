// A list of texts held as one field, each item followed by the separator ";A_Z".
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"

class CPSVectorOfStrings {
public:
    // A copy of item index, or the empty text when index is not below the count.
    std::string GetItem(size_t index) const;
    // Replaces item index; ignored when index is out of range.
    void SetItem(size_t index, const std::string& text);
    // Removes item index; ignored when index is out of range.
    void RemoveItem(size_t index);
    // Replaces out with every item followed by the separator (the empty list gives "").
    void Join(std::string& out) const;
    // Replaces the items with the pieces of text that end at each separator; text after the last
    // separator is dropped. S_FALSE (list empty) for an empty text or one without separator.
    HRESULT Split(const std::string& text);

    std::string separator = ";A_Z";
    std::vector<std::string> items;
};
