/*
 * Stores a fixed number of strings under indexes from 1 to the count; writes outside that range
 * are dropped and reads give an empty string. QORStringSource supplies the defaults of an empty
 * source.
 */
#include "QORStringTable.h"

QORStringTable::QORStringTable(int count) : count_(count > 0 ? count : 0), slots_(new QORString[count_ > 0 ? count_ : 1]) {}

QORStringTable::~QORStringTable() { delete[] slots_; }

void QORStringTable::set(int index, const QORString& s) {
    if (index >= 1 && index <= count_) slots_[index - 1] = s;
}

QORString QORStringTable::get(int index) const {
    return index >= 1 && index <= count_ ? slots_[index - 1] : QORString();
}

QORStringSource::~QORStringSource() = default;

QORString QORStringSource::string_at(int) const { return QORString(""); }

int QORStringSource::count() const { return 0; }
