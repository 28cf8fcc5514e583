// VP<T>: the value cell of the end-user profile. One value of its type with a written-or-not flag
// and a text, no description, range or check: code that fills a cell assigns value and flag
// directly. In a document a cell is an element with the attributes flag, value and vdecr.
#pragma once

#include <string>

#include "props/persistable.h"

// Type names: "VP_" and the value type's name. Only the first three ever name an element; the
// text cells and the GUID cell are always nested under their keys.
template <class T> struct KorvanValueCellName;
template <> struct KorvanValueCellName<LONG> { static constexpr char kName[] = "VP_long"; };
template <> struct KorvanValueCellName<bool> { static constexpr char kName[] = "VP_bool"; };
template <> struct KorvanValueCellName<double> { static constexpr char kName[] = "VP_double"; };
template <> struct KorvanValueCellName<std::string> {
    static constexpr char kName[] = "VP_std::string";
};
template <> struct KorvanValueCellName<std::u16string> {
    static constexpr char kName[] = "VP_std::wstring";
};
template <> struct KorvanValueCellName<GUID> { static constexpr char kName[] = "VP_GUID"; };

template <class T> class VP : public CPSPersistable<VP<T>> {
public:
    static constexpr const char* kTypeName = KorvanValueCellName<T>::kName;

    static void DescribeFields(CPSFieldTable<VP>& t) {
        PS_FIELD(t, vdecr);
        PS_FIELD(t, value);
        PS_FIELD(t, flag);
    }

    // The zero value of T: 0, false, 0.0, the empty text or the null GUID.
    T value{};
    // -1 until the code that fills the cell sets 1 beside the value.
    LONG flag = -1;
    // Carried through documents only.
    std::string vdecr;
};

extern template class VP<LONG>;
extern template class VP<bool>;
extern template class VP<double>;
extern template class VP<std::string>;
extern template class VP<std::u16string>;
extern template class VP<GUID>;
