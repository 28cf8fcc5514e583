// The common frame of the settings objects that are made of members: the enumerations, the
// option groups and the two profiles. Each is a persistable object with one static field table,
// a description of its own and a list over its embedded members with a chosen and a default
// position.
#pragma once

#include "props/enumerator_list.h"
#include "props/persistable.h"
#include "props/property_info.h"
#include "props/static_list.h"
#include "props/value_properties.h"

// How a family answers the parts of CPSDOM and treats a default position past the end.
struct KorvanEnumerationRules {
    static constexpr LONG kKind = 2;
    // GetStaticList and GetCommonInfo hand out the object's own parts.
    static constexpr bool kExposesParts = true;
    // SetDefault past the end resets the default position to 0.
    static constexpr bool kResetsDefault = true;
};
struct KorvanFlatProfileRules {
    static constexpr LONG kKind = 4;
    static constexpr bool kExposesParts = true;
    static constexpr bool kResetsDefault = true;
};
// Option groups and the structured profile: their list and description are reached only through
// the concrete type, and a refused default keeps its old position.
struct KorvanGroupRules {
    static constexpr LONG kKind = -1;
    static constexpr bool kExposesParts = false;
    static constexpr bool kResetsDefault = false;
};

// Derived is the concrete class; FirstPart and SecondPart are the description part
// (CPSCommonPropertyInfoImpl) and the list part (CPSStaticListBaseImpl or CPSStaticEnumertorList)
// in the order the family declares its bases. Derived supplies kTypeName, DescribeFields and
// FillList, and calls FillList from its constructor.
template <class Derived, class Rules, class FirstPart, class SecondPart>
class CKorvanSettingsList : public CPSPersistable<Derived>, public FirstPart, public SecondPart {
public:
    CPSStaticListBase* GetStaticList() override {
        return Rules::kExposesParts ? static_cast<CPSStaticListBase*>(this) : nullptr;
    }
    CPSCommonPropertyInfo* GetCommonInfo() override {
        return Rules::kExposesParts ? static_cast<CPSCommonPropertyInfo*>(this) : nullptr;
    }
    LONG GetKind() const override { return Rules::kKind; }

    // The stored positions, as stored: a document may carry positions past the end.
    LONG GetDefault() override { return static_cast<LONG>(dwDefault); }
    LONG GetChoice() override { return static_cast<LONG>(dwUserChoice); }
    // An index below the member count is stored (S_OK); any other gives E_FAIL and, where the
    // family says so, resets the default to 0.
    HRESULT SetDefault(DWORD index) override {
        if (index >= this->GetCount()) {
            if (Rules::kResetsDefault)
                dwDefault = 0;
            return E_FAIL;
        }
        dwDefault = index;
        return S_OK;
    }
    // An index below the member count is stored (S_OK); any other gives E_FAIL, unchanged.
    HRESULT SetChoice(DWORD index) override {
        if (index >= this->GetCount())
            return E_FAIL;
        dwUserChoice = index;
        return S_OK;
    }

    DWORD dwDefault = 0;
    DWORD dwUserChoice = 0;

protected:
    CKorvanSettingsList() = default;

    // The two positions, persisted by all but the flat profile. Every family persists the six
    // description fields too, added with PSAddDescriptionFields as the value properties add them.
    static void DescribePositionFields(CPSFieldTable<Derived>& t) {
        PS_FIELD(t, dwUserChoice);
        PS_FIELD(t, dwDefault);
    }
    // For FillList: appends a member after the ones before it.
    void AppendMember(CPSDOM* member) { this->m_vList.push_back(member); }
};
