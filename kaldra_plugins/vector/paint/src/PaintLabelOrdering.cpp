/*
 * Carries a paint order over to another list by matching labels, so that the new order points at
 * that list's own paint instead of the source's. When the target is not a PaintList, the source's
 * entries are shared as they are. An entry can also be exchanged when its delegate is replaced.
 */
#include "PaintLabelOrdering.h"

#include <unordered_map>

#include "FramePaintOb.h"
#include "PaintList.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(PaintLabelOrdering, "PaintOrdering", -1)

void PaintLabelOrdering::copy_from(const PaintOrdering& other, BasePaintSet* set) {
    auto* list = dynamic_cast<PaintList*>(set);
    if (list == nullptr) {
        for (const QORLinkOb* l = other.order().head(); l != nullptr; l = l->next())
            if (l->object() != nullptr) order().append(l->object());
        return;
    }
    // Each label's first delegate with paint, found once: a scan of the
    // delegates per entry made copying an ordering quadratic.
    std::unordered_map<int, PaintOb*> by_label;
    for (const QORLinkOb* d = list->delegates().head(); d != nullptr; d = d->next()) {
        PaintOb* paint = static_cast<SetPaintOb*>(d->object())->get_paint();
        if (paint != nullptr) by_label.try_emplace(paint->label(), paint);
    }
    for (const QORLinkOb* l = other.order().head(); l != nullptr; l = l->next()) {
        auto* p = static_cast<PaintOb*>(l->object());
        if (p == nullptr) continue;
        const auto at = by_label.find(p->label());
        // Labels the list lacks are dropped: an order of 3, 7, 5 copied to a list holding 3 and 5
        // becomes 3, 5.
        if (at != by_label.end()) order().append(at->second);
    }
}

void PaintLabelOrdering::replace(SetPaintOb* old_d, SetPaintOb* new_d) {
    PaintOb* old_p = old_d != nullptr ? old_d->get_paint() : nullptr;
    PaintOb* new_p = new_d != nullptr ? new_d->get_paint() : nullptr;
    QORLinkOb* link = old_p != nullptr ? order().find_link(old_p) : nullptr;
    // The new paint takes over the old one's place. Without new paint the entry goes, and if the
    // old paint was not in the order the new one joins at the end.
    if (link != nullptr) {
        if (new_p != nullptr) {
            link->set_object(new_p);
        } else {
            delete order().unlink(link);
        }
    } else if (new_p != nullptr) {
        order().append(new_p);
    }
}
