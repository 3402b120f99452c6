/*
 * Finds and changes entries by name, which may repeat: find gives the first match or -1, while
 * set_value changes every match.
 */
#include "NamedEntryList.h"

int NamedEntryList::find(const QORString& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

void NamedEntryList::set_value(const QORString& name, int value) {
    for (Entry& e : entries_)
        if (e.name == name) e.value = value;
    repaint();
}

void NamedEntryList::clear() {
    entries_.clear();
    selected_ = 0;
    repaint();
}
