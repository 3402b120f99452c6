/*
 * Moves raster keys to the frames that the numbers in their names ask for. Keys become items with
 * a name, an old frame and a number; assign_frames() sorts them and works out the new frames, and
 * the view then applies two parallel lists of old and new frames. It is all or nothing: one key
 * without a usable number, or one clash, leaves the timing untouched. The frame lists are appended
 * to and not emptied at the start, so use a new retimer for each run.
 */
#include "RasterSeqRetimer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

#include "KeyCell.h"
#include "QORLinkedList.h"
#include "RasterSeqViews.h"
#include "SubColumn.h"
#include "XSheetSelection.h"

namespace {

// A label that is not empty wins over the image's file name.
std::string name_of(const KeyCell& k) {
    const CellData* data = k.stored_data();
    const QORString* label = data != nullptr ? data->label() : nullptr;
    if (label != nullptr && !label->is_empty()) return label->c_str();
    const QORString file = RasterSeqKeyCellView::image_name_of(k);
    return file.c_str();
}

std::vector<KeyCell*> keys_of(SubColumn* track) {
    std::vector<KeyCell*> keys;
    if (track == nullptr) return keys;
    for (BaseCell* c = track->keys().head(); c != nullptr; c = c->next())
        if (auto* k = dynamic_cast<KeyCell*>(c)) keys.push_back(k);
    return keys;
}

}  // namespace

// Reads the number at the start of the last word: "shot 12" and "shot 012.png" both give 12, since
// parsing stops at the dot. "img012" gives none because the word starts with a letter, and neither
// does a number too large for int.
std::optional<int> RasterSeqRetimer::number_of(std::string_view name) {
    const std::size_t space = name.find_last_of(' ');
    if (space != std::string_view::npos) name.remove_prefix(space + 1);
    const std::size_t start = name.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return std::nullopt;
    name.remove_prefix(start);
    // from_chars() accepts a minus sign but no plus, so a plus is skipped by hand.
    if (!name.empty() && name.front() == '+') name.remove_prefix(1);
    int n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (error != std::errc() || end == name.data()) return std::nullopt;
    return n;
}

// Keys with the same number take successive frames in the order given, which the stable sort
// preserves. Numbers 3, 3, 3, 7 become frames 3, 4, 5, 7. Numbers 3, 3, 4 fail, because the second
// 3 has taken frame 4. Numbers below 1 fail as well.
bool RasterSeqRetimer::assign_frames(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.number < b.number; });
    // The first frame that no earlier run took; 64 bits so that a run ending
    // past the largest int fails rather than wraps.
    std::int64_t next_free = 1;
    for (std::size_t i = 0; i < items.size();) {
        const int n = items[i].number;
        if (n < next_free) return false;
        std::size_t j = i;
        for (; j < items.size() && items[j].number == n; ++j) {
            const std::int64_t frame = static_cast<std::int64_t>(n) + static_cast<std::int64_t>(j - i);
            if (frame > INT32_MAX) return false;
            items[j].new_frame = static_cast<int>(frame);
        }
        next_free = static_cast<std::int64_t>(n) + static_cast<std::int64_t>(j - i);
        i = j;
    }
    return true;
}

bool RasterSeqRetimer::retime_all() {
    items_.clear();
    for (KeyCell* k : keys_of(view_.subcolumn())) {
        Item item{name_of(*k), k->frame()};
        // A name without a number gets -1, which makes assign_frames() refuse the whole set.
        item.number = number_of(item.name).value_or(-1);
        items_.push_back(std::move(item));
    }
    if (items_.empty() || !assign_frames(items_)) return false;
    for (const Item& item : items_) {
        old_frames_.push_back(item.old_frame);
        new_frames_.push_back(item.new_frame);
    }
    view_.apply_timing(old_frames_, new_frames_);
    return true;
}

bool RasterSeqRetimer::retime_selected() {
    items_.clear();
    std::vector<KeyCell*> unselected = keys_of(view_.subcolumn());
    KeySelection* selection = view_.inq_key_selection();
    if (selection == nullptr) return false;
    for (QORLinkOb* l = selection->items().head(); l != nullptr; l = l->next()) {
        auto* k = dynamic_cast<KeyCell*>(l->object());
        // The search drops keys of other tracks, and a key listed twice, since its first hit takes
        // it out of unselected.
        const auto at = std::find(unselected.begin(), unselected.end(), k);
        if (k == nullptr || at == unselected.end()) continue;
        unselected.erase(at);
        Item item{name_of(*k), k->frame()};
        item.number = number_of(item.name).value_or(-1);
        items_.push_back(std::move(item));
    }
    if (items_.empty() || !assign_frames(items_)) return false;
    std::set<int> kept;
    for (KeyCell* k : unselected) {
        kept.insert(k->frame());
        // Keys that are not selected are listed with the same frame twice, so that apply_timing()
        // gets every key and these stay put.
        old_frames_.push_back(k->frame());
        new_frames_.push_back(k->frame());
    }
    for (const Item& item : items_) {
        // A selected key may not land on a frame that an unselected one holds. The half-filled
        // lists are emptied and nothing is applied.
        if (kept.count(item.new_frame) != 0) {
            old_frames_.clear();
            new_frames_.clear();
            return false;
        }
        old_frames_.push_back(item.old_frame);
        new_frames_.push_back(item.new_frame);
    }
    view_.apply_timing(old_frames_, new_frames_);
    return true;
}
