/*
 * Finds paint, beads and lists by number for the lists that share a table. Paint is keyed by label
 * and list number, beads by id and list number, so copies in different lists can keep the same
 * label or id. The tables own small entries, not the objects they point to, so an object must be
 * removed before it is freed. The number 0 means that none has been given yet.
 */
#include "PaintTable.h"

#include "FramePaintOb.h"
#include "LookupTable2d.h"
#include "PaintList.h"
#include "StrokeBead.h"

namespace {

// The tables own their entries; an entry only points at its object.
class TableEntry : public QORObject {
public:
    explicit TableEntry(void* ob) : target(ob) {}
    void* target;
};

bool store(LookupTable2d& t, int i, int j, void* ob) {
    QORObject* held = nullptr;
    // An occupied place keeps its first object, and the newcomer is refused.
    if (t.find(i, j, held) && held != nullptr) return false;
    auto* entry = new TableEntry(ob);
    t.add_at(i, j, entry);
    // Reading the place back shows whether the table took the entry.
    QORObject* now = nullptr;
    t.find(i, j, now);
    if (now != entry) {
        delete entry;  // the row could not be made
        return false;
    }
    return true;
}

void* lookup(const LookupTable2d& t, int i, int j) {
    QORObject* held = nullptr;
    t.find(i, j, held);
    return held != nullptr ? static_cast<TableEntry*>(held)->target : nullptr;
}

// A largest key of 2 gives 3; adding as unsigned avoids signed overflow.
int next_key(unsigned largest) { return static_cast<int>(largest + 1u); }

}  // namespace

PaintTable::PaintTable()
    : paint_(new LookupTable2d(300, 500)), beads_(new LookupTable2d(700, 500)), lists_(new LookupTable2d(1, 500)) {}

PaintTable::~PaintTable() {
    delete paint_;
    delete beads_;
    delete lists_;
}

bool PaintTable::register_list(PaintList* list) {
    if (list == nullptr || list->list_number() != 0) return false;
    const int n = next_key(lists_->largest_second_key());
    list->set_list_number(n);
    store(*lists_, 1, n, list);
    return true;
}

void PaintTable::unregister_list(PaintList* list) {
    if (list == nullptr || list->list_number() == 0) return;
    const int n = list->list_number();
    list->set_list_number(0);
    // Drops whatever the list had in each table. With lists 1 and 2, list 1 comes back as 3,
    // because the largest number is still 2.
    lists_->remove_row(n);
    beads_->remove_row(n);
    paint_->remove_row(n);
}

bool PaintTable::add_paint(SetPaintOb* d) {
    if (d == nullptr || d->get_paint() == nullptr) return false;
    // A copy arrives with its label and keeps it; new labels count across all lists.
    if (d->label() == 0) d->set_label(next_key(paint_->largest_first_key()));
    return store(*paint_, d->label(), d->list_number(), d);
}

bool PaintTable::add_bead(StrokeBead* b, int list_number) {
    if (b == nullptr) return false;
    if (b->id() == 0) b->set_id(next_key(beads_->largest_first_key()));
    return store(*beads_, static_cast<int>(b->id()), list_number, b);
}

void PaintTable::remove_paint(SetPaintOb* d) {
    if (d == nullptr || d->label() == 0 || d->list_number() == 0) return;
    // Checks for this very object, so a refused twin cannot evict the holder of its label.
    if (lookup(*paint_, d->label(), d->list_number()) == d) paint_->remove(d->label(), d->list_number());
}

void PaintTable::remove_bead(StrokeBead* b, int list_number) {
    if (b == nullptr || b->id() == 0 || list_number == 0) return;
    if (lookup(*beads_, static_cast<int>(b->id()), list_number) == b) beads_->remove(static_cast<int>(b->id()), list_number);
}

SetPaintOb* PaintTable::find_paint(int label, int list_number) const {
    return static_cast<SetPaintOb*>(lookup(*paint_, label, list_number));
}

StrokeBead* PaintTable::find_bead(int number, int list_number) const {
    return static_cast<StrokeBead*>(lookup(*beads_, number, list_number));
}

PaintList* PaintTable::find_list(int list_number) const { return static_cast<PaintList*>(lookup(*lists_, 1, list_number)); }
