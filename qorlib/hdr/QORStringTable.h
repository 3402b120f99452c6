// QORStringTable: a fixed number of string slots numbered from 1.
// QORStringSource: how a component offers a numbered sequence of strings.
#pragma once
#include "QORString.h"

class QORStringTable {
public:
    explicit QORStringTable(int count);
    QORStringTable(const QORStringTable&) = delete;
    QORStringTable& operator=(const QORStringTable&) = delete;
    virtual ~QORStringTable();

    int count() const { return count_; }
    // Slots 1 to count; other indexes are ignored.
    void set(int index, const QORString& s);
    // The string in slot index; a null string out of range.
    QORString get(int index) const;

private:
    int count_;
    QORString* slots_;
};

class QORStringSource {
public:
    virtual ~QORStringSource();
    virtual QORString string_at(int index) const;  // "" here
    virtual int count() const;                     // 0 here
};
