// Name lists for the naming tests: a list of texts read through a view without gap.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "NameList.h"
#include "QORLinkedList.h"
#include "QORString.h"

class TextNames {
public:
    TextNames(std::initializer_list<const char*> names) : strings_(true), view_(&strings_) {
        for (const char* n : names) strings_.append(new QORString(n));
    }
    const NameList& list() const { return view_; }
    operator const NameList&() const { return view_; }  // NOLINT: a fixture

private:
    QORLinkedList strings_;
    GapStringList view_;
};

// The texts of a list of QORString objects; "<null>" for no list.
inline std::string joined(const QORLinkedList* list) {
    if (list == nullptr) return "<null>";
    std::string s;
    for (int i = 0; i < list->count(); ++i) {
        if (i > 0) s += ",";
        s += static_cast<const QORString*>(list->at(i))->c_str();
    }
    return s;
}

inline std::string joined(const NameList& list) {
    std::string s;
    for (int i = 0; i < list.count(); ++i) {
        if (i > 0) s += ",";
        s += list.name_at(i).c_str();
    }
    return s;
}
