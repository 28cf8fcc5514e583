// Who makes the module and what it is called: the texts the About information reports and the
// version resource carries, and the ids of the module's resources.
#pragma once

#include "platform/win32/windows.h"

namespace korvan::identity {

inline constexpr WCHAR kCompanyName[] = u"Korvan Media";
inline constexpr WCHAR kWebAddress[] = u"https://korvan.example/";
inline constexpr WCHAR kProductName[] = u"Korvan Codec";
inline constexpr WCHAR kFileDescription[] = u"Korvan H.264 decoder and encoder filters";
inline constexpr WCHAR kLegalCopyright[] = u"Copyright (C) Korvan Media";
inline constexpr WCHAR kInternalName[] = u"libkorvan";
inline constexpr WCHAR kOriginalFilename[] = u"libkorvan.so";

// The module's version, file and product alike.
inline constexpr WORD kVersion[4] = {1, 2, 11, 1019};
inline constexpr WCHAR kVersionText[] = u"1, 2, 11, 1019";

// Resource ids (string table and dialogs in language 1031).
inline constexpr WORD kResourceLanguage = 1031;
inline constexpr UINT IDS_ABOUT_TITLE = 101;
inline constexpr UINT IDS_SETTINGS_TITLE = 102;
inline constexpr WORD IDD_ABOUT_PAGE = 105;
inline constexpr WORD IDD_SETTINGS_PAGE = 106;
inline constexpr WORD IDC_ABOUT_TEXT = 1002;
inline constexpr WORD IDC_SETTINGS_BROWSE = 1003;
inline constexpr WORD IDC_SETTINGS_LOAD = 1004;
inline constexpr WORD IDC_SETTINGS_SAVE = 1005;
inline constexpr WORD IDC_SETTINGS_FILE = 1006;

} // namespace korvan::identity
