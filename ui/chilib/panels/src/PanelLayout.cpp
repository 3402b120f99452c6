/*
 * Keeps an owned, ordered list of control descriptions and replays it into a realiser, which makes
 * the controls. The peers showing a layout are held as plain pointers and add or remove
 * themselves, so copying or assigning a layout carries clones of the items but never the users. A
 * new item is numbered and named against the items already held, and is added in a separate step.
 */
#include "PanelLayout.h"

#include <algorithm>

#include "Change.h"
#include "LayoutRealiser.h"

PanelLayout::PanelLayout(const QORString& name) : name_(name) {}

PanelLayout::PanelLayout(const PanelLayout& other)
    : QORObject(other), name_(other.name_), initial_size_(other.initial_size_) {
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_) items_.push_back(item->clone());
}

PanelLayout::~PanelLayout() = default;

void PanelLayout::realise(LayoutRealiser& realiser) const {
    for (const auto& item : items_) item->realise(realiser);
}

void PanelLayout::add_user(PanelPeer* peer) {
    if (peer != nullptr && std::find(users_.begin(), users_.end(), peer) == users_.end()) users_.push_back(peer);
}

void PanelLayout::remove_user(PanelPeer* peer) { std::erase(users_, peer); }

void PanelLayout::add_item(std::unique_ptr<LayoutItem> item) {
    if (item) items_.push_back(std::move(item));
}

// Ownership passes to the caller, so dropping the result destroys the item. An item that is not
// held gives null and changes nothing.
std::unique_ptr<LayoutItem> PanelLayout::remove_item(const LayoutItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<LayoutItem> out = std::move(*it);
    items_.erase(it);
    return out;
}

LayoutItem* PanelLayout::item_at(int i) const {
    return i >= 0 && i < item_count() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

LayoutItem* PanelLayout::item_by_id(int id) const {
    for (const auto& item : items_)
        if (item->id() == id) return item.get();
    return nullptr;
}

int PanelLayout::id_of_name(const QORString& name) const {
    for (const auto& item : items_)
        if (item->name() == name) return item->id();
    return -1;
}

int PanelLayout::count_of_kind(int kind) const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [&](const auto& p) { return p->kind() == kind; }));
}

// Starting from 1000 makes 1001 the lowest result. Gaps are not reused: 1000, 1094 and 1010 give
// 1095.
int PanelLayout::next_free_id() const {
    int largest = 1000;
    for (const auto& item : items_) largest = std::max(largest, item->id());
    return largest + 1;
}

void PanelLayout::give_unique_name(LayoutItem& item) const {
    QORString stem = item.kind_name();
    stem.to_upper();
    stem += "_";
    // Items of the same kind code share a count: buttons and bitmap buttons both.
    int n = count_of_kind(item.kind());
    QORString candidate;
    // The count is only a first guess. With BUTTON_0 and BUTTON_2 held it is 2, which is taken, so
    // the loop moves on to BUTTON_3.
    for (;;) {
        candidate = stem + QORString(n, 0);
        if (std::none_of(items_.begin(), items_.end(), [&](const auto& p) { return p->name() == candidate; }))
            break;
        ++n;
    }
    item.set_id(next_free_id(), candidate);
}

void PanelLayout::assign(const PanelLayout& other) {
    if (&other == this) return;
    // Cloning finishes before any member changes, so a clone that throws leaves this layout as it
    // was. Item pointers obtained earlier dangle once the old list is replaced.
    std::vector<std::unique_ptr<LayoutItem>> copies;
    copies.reserve(other.items_.size());
    for (const auto& item : other.items_) copies.push_back(item->clone());
    name_ = other.name_;
    initial_size_ = other.initial_size_;
    items_ = std::move(copies);
}

void PanelLayout::record_change(Change* change) {
    recorder_.add_change(change);
    recorder_.commit_unnamed();
}
