/*
 * Gives the names a column's keys stand for and the names a level's drawings carry in one common
 * form, with empty text for an index out of range. NameSet then tells whether two such lists
 * agree: strings are inserted first and looked up afterwards, and a running count of strings not
 * yet found answers the final question.
 */
#include "LevelNameLists.h"

#include "DopingCellData.h"
#include "DopingSubColumn.h"
#include "InkPaintLevel.h"
#include "KeyCell.h"

KeyNameList::KeyNameList(const DopingSubColumn& column) : keys_(column.list_key_cells()) {
    const InkPaintLevel* level = column.level();
    level_name_ = level != nullptr ? level->level_name() : column.prefix();
}

QORString KeyNameList::name_at(int i) const {
    if (i < 0 || i >= count()) return QORString("");
    auto* data = dynamic_cast<const DopingCellData*>(keys_[static_cast<std::size_t>(i)]->stored_data());
    if (data == nullptr) return QORString("");
    // The level's drawing list names drawings "level name" + blank + name;
    // the display text would carry the prefix where the column puts it.
    return level_name_ + " " + data->drawing_name();
}

int DrawingNameList::count() const { return level_.has_drawing_list() ? level_.drawing_count() : 0; }

QORString DrawingNameList::name_at(int i) const {
    return i >= 0 && i < count() ? level_.drawing_name_at(i) : QORString("");
}

void NameSet::insert(const QORString& s) {
    Bucket& b = buckets_[s.hash()];
    for (const QORString& t : b.strings)
        if (t == s) return;
    b.strings.push_back(s);
    b.matched.push_back(false);
    // A repeated string has returned above, so the count grows once per distinct string.
    ++unmatched_;
}

bool NameSet::contains(const QORString& s) {
    const auto it = buckets_.find(s.hash());
    if (it == buckets_.end()) return false;
    Bucket& b = it->second;
    for (std::size_t i = 0; i < b.strings.size(); ++i) {
        if (b.strings[i] != s) continue;
        // Only the first hit lowers the count, so finding one string twice cannot hide another
        // that was not found.
        if (!b.matched[i]) {
            b.matched[i] = true;
            --unmatched_;
        }
        return true;
    }
    return false;
}

bool NameSet::all_matched() const { return unmatched_ == 0; }
