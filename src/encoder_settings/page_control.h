// The document the encoder and its settings page exchange as a whole: a list of end-user profiles
// with a chosen entry, a structured profile, a description of the encoder's input and the name of
// a settings file of the page. The encoder reads only the list; the rest travels unchanged from a
// loaded document to the exported one.
#pragma once

#include <string>

#include "encoder_settings/profile_structured.h"
#include "props/persistable.h"
#include "props/properties_vector.h"

// The encoder's input as the settings page sees it. Nothing in the module fills or reads it.
class KorvaEncoderState : public CPSPersistable<KorvaEncoderState> {
public:
    static constexpr char kTypeName[] = "KorvaEncoderState";

    static void DescribeFields(CPSFieldTable<KorvaEncoderState>& t);

    bool bInputConneced = false;
    LONG lWidth = 0;
    LONG lHeigth = 0;
    DWORD dwFourCC = 0;
    DWORD dwInterlacedFlag = 0;
};

class KorvanEncoderPropertyPageControl : public CPSPersistable<KorvanEncoderPropertyPageControl> {
public:
    static constexpr char kTypeName[] = "KorvanEncoderPropertyPageControl";

    // Fresh members and an empty list. Makes the encoder state and both profile forms (with the
    // groups and the end-user profile) creatable by type name; the document's own type name
    // becomes known when its field table is first requested.
    KorvanEncoderPropertyPageControl();

    static void DescribeFields(CPSFieldTable<KorvanEncoderPropertyPageControl>& t);

    // Declared so that the list, with the end-user profiles it owns, is destroyed first.
    KorvanPropertyAVCProfile2 masterProfile;
    KorvaEncoderState encoderState;
    std::u16string wsPPageSettingsFile;
    CPSPropertiesVectorImpl vProfiles;
};
