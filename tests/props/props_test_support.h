// Small persistable classes and helpers shared by the property framework's tests.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "props/props.h"

// Every scalar field type in one class.
class PSTestScalars : public CPSPersistable<PSTestScalars> {
public:
    static constexpr char kTypeName[] = "PSTestScalars";
    static void DescribeFields(CPSFieldTable<PSTestScalars>& t) {
        PS_FIELD(t, lNumber);
        PS_FIELD(t, dwNumber);
        PS_FIELD(t, dValue);
        PS_FIELD(t, bFlag);
        PS_FIELD(t, guidValue);
        PS_FIELD(t, sText);
        PS_FIELD(t, wsText);
        PS_FIELD(t, bbBytes);
        PS_FIELD(t, vsNames);
    }

    LONG lNumber = 0;
    DWORD dwNumber = 0;
    double dValue = 0.0;
    bool bFlag = false;
    GUID guidValue{};
    std::string sText;
    std::u16string wsText;
    CPSByteBuffer bbBytes;
    CPSVectorOfStrings vsNames;
};

// Chosen and default positions kept in two persisted fields, as the settings classes keep them:
// out of range, SetChoice keeps its field and SetDefault resets it to 0 (enumerations) or keeps
// it (option groups).
template <class List, bool kResetDefault> class PSStoredPositions : public List {
public:
    LONG GetDefault() override { return static_cast<LONG>(dwDefault); }
    HRESULT SetDefault(DWORD index) override {
        if (index >= this->GetCount()) {
            if (kResetDefault)
                dwDefault = 0;
            return E_FAIL;
        }
        dwDefault = index;
        return S_OK;
    }
    LONG GetChoice() override { return static_cast<LONG>(dwUserChoice); }
    HRESULT SetChoice(DWORD index) override {
        if (index >= this->GetCount())
            return E_FAIL;
        dwUserChoice = index;
        return S_OK;
    }

    DWORD dwDefault = 0;
    DWORD dwUserChoice = 0;
};

// An enumeration as the settings model builds them: entries as members, positions of its own.
// "eAlsoMid" repeats the value 20 and "eHigh" starts hidden.
class PSTestEnum : public CPSPersistable<PSTestEnum>,
                   public PSStoredPositions<CPSStaticEnumertorList, true>,
                   public CPSCommonPropertyInfoImpl {
public:
    static constexpr char kTypeName[] = "PSTestEnum";

    PSTestEnum() { FillList(); }

    CPSStaticListBase* GetStaticList() override { return this; }
    CPSCommonPropertyInfo* GetCommonInfo() override { return this; }
    LONG GetKind() const override { return 2; }

    void FillList() override {
        AppendItems({&eLow, &eMid, &eHigh, &eAlsoMid});
        dwDefault = dwUserChoice = 0;
    }

    static void DescribeFields(CPSFieldTable<PSTestEnum>& t) {
        PSAddDescriptionFields(t);
        PS_FIELD(t, dwDefault);
        PS_FIELD(t, dwUserChoice);
        PS_FIELD(t, eLow);
        PS_FIELD(t, eMid);
        PS_FIELD(t, eHigh);
        PS_FIELD(t, eAlsoMid);
    }

    PROP_ENUM_ENTRY eLow{"Low", 0, "the low one", 0, 0, 10};
    PROP_ENUM_ENTRY eMid{"Mid", 0, "", 0, 0, 20};
    PROP_ENUM_ENTRY eHigh{"High", 0, "", 0, 1, 30};
    PROP_ENUM_ENTRY eAlsoMid{"AlsoMid", 0, "", 0, 0, 20};
};

// An option group holding one property of every value class and an enumeration.
class PSTestGroup : public CPSPersistable<PSTestGroup>,
                    public CPSCommonPropertyInfoImpl,
                    public PSStoredPositions<CPSStaticListBaseImpl, false> {
public:
    static constexpr char kTypeName[] = "PSTestGroup";

    PSTestGroup() {
        SetInfo("Test Group", 0, "", 0, 0, 0);
        bFast.SetInfo("Fast", 0, "go fast", 0, 0, 0);
        bSafe.SetInfo("Safe", 0, "", 0, 0, 0);
        bSafe.value = bSafe.defValue = false;
        sLabel.SetInfo("Label", 0, "", 0, 0, 0);
        iCount.SetInfo("Count", 0, "", 0, 0, 0);
        iCount.value = iCount.defValue = 16;
        iCount.minValue = 4;
        iCount.maxValue = 64;
        iCount.step = 4;
        dRatio.SetInfo("Ratio", 0, "", 0, 0, 0);
        dRatio.value = dRatio.defValue = 0.05;
        dRatio.minValue = 0.0;
        dRatio.maxValue = 1.0;
        dRatio.step = 0.01;
        FillList();
    }

    void FillList() override {
        AppendItems({&bFast, &bSafe, &sLabel, &iCount, &dRatio, &wsPath, &guidId, &eMode});
        dwDefault = dwUserChoice = 0;
    }

    static void DescribeFields(CPSFieldTable<PSTestGroup>& t) {
        PSAddDescriptionFields(t);
        PS_FIELD(t, dwUserChoice);
        PS_FIELD(t, dwDefault);
        PS_FIELD(t, bFast);
        PS_FIELD(t, bSafe);
        PS_FIELD(t, sLabel);
        PS_FIELD(t, iCount);
        PS_FIELD(t, dRatio);
        PS_FIELD(t, wsPath);
        PS_FIELD(t, guidId);
        PS_FIELD(t, eMode);
    }

    PROP_BOOL bFast;
    PROP_BOOL bSafe;
    PROP_STRING sLabel;
    CPSTemplProp<INT> iCount;
    CPSTemplProp<double> dRatio;
    PROP_WSTRING wsPath;
    PROP_GUID guidId;
    PSTestEnum eMode;
};

// A document holding a list and a container among its members.
class PSTestDocument : public CPSPersistable<PSTestDocument> {
public:
    static constexpr char kTypeName[] = "PSTestDocument";
    static void DescribeFields(CPSFieldTable<PSTestDocument>& t) {
        PS_FIELD(t, wsTitle);
        PS_FIELD(t, oGroup);
        PS_FIELD(t, vItems);
    }

    std::u16string wsTitle;
    PSTestGroup oGroup;
    CPSPropertiesVectorImpl vItems;
};

// Makes every class a test document may name creatable.
inline void RegisterTestClasses() {
    PSTestScalars::StaticProperties();
    PSTestEnum::StaticProperties();
    PSTestGroup::StaticProperties();
    PSTestDocument::StaticProperties();
    PSRegisterFrameworkClasses();
}

// The document text of object; fails the test when saving fails.
inline std::string SaveText(CPSDOM& object) {
    CPSDOMXML2T xml;
    std::string text;
    EXPECT_EQ(S_OK, xml.SaveToString(text, &object));
    return text;
}

// Loads text; *hr receives the result when given.
inline std::unique_ptr<CPSDOM> LoadText(const std::string& text, HRESULT* hr = nullptr,
                                        const char* expectedType = nullptr) {
    CPSDOMXML2T xml;
    CPSDOM* object = nullptr;
    const HRESULT result = xml.LoadFromString(&object, text, expectedType);
    if (hr)
        *hr = result;
    EXPECT_EQ(SUCCEEDED(result), object != nullptr);
    return std::unique_ptr<CPSDOM>(object);
}

// Loads text that must give an object of class T.
template <class T> std::unique_ptr<T> LoadAs(const std::string& text) {
    std::unique_ptr<CPSDOM> object = LoadText(text);
    T* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(nullptr, typed) << text;
    if (!typed)
        return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

// The keys of a table in iteration order.
inline std::vector<std::string> KeysOf(const PSPropertyMap& table) {
    std::vector<std::string> keys;
    for (const auto& entry : table)
        keys.push_back(entry.first);
    return keys;
}
