// AcceptedFormat: one input format a decoder codec accepts, named by its FourCC in lower and
// upper case; FindAcceptedFormat looks a FourCC up in a codec's list.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"

struct AcceptedFormat {
    // From a four-character name: the FourCCs of its upper- and lower-cased form (the first
    // character in the lowest byte). A name of any other length gives FourCCs of 0.
    AcceptedFormat(BYTE flag, DWORD flags, const std::string& name, const std::string& description,
                   const std::string& comment);
    // From a FourCC value: both FourCCs are fourcc and the name is "name".
    AcceptedFormat(BYTE flag, DWORD flags, DWORD fourcc, const std::string& description,
                   const std::string& comment);

    BYTE bFlag;          // 1 in every record; not consulted
    DWORD dwLowerFourCC; // the FourCC of the lower-cased name
    DWORD dwUpperFourCC; // the FourCC of the upper-cased name
    std::string sName;
    std::string sDescription;
    std::string sComment;
    DWORD dwFlags; // not consulted
};

// The first record, in list order, whose lower or upper FourCC equals fourcc; NULL when none.
const AcceptedFormat* FindAcceptedFormat(const std::vector<AcceptedFormat>& list, DWORD fourcc);
