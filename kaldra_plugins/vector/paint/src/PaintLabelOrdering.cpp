#include "PaintLabelOrdering.h"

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
    for (const QORLinkOb* l = other.order().head(); l != nullptr; l = l->next()) {
        auto* p = static_cast<PaintOb*>(l->object());
        if (p == nullptr) continue;
        for (const QORLinkOb* d = list->delegates().head(); d != nullptr; d = d->next()) {
            auto* del = static_cast<SetPaintOb*>(d->object());
            if (del->get_paint() != nullptr && del->label() == p->label()) {
                order().append(del->get_paint());
                break;
            }
        }
    }
}

void PaintLabelOrdering::replace(SetPaintOb* old_d, SetPaintOb* new_d) {
    PaintOb* old_p = old_d != nullptr ? old_d->get_paint() : nullptr;
    PaintOb* new_p = new_d != nullptr ? new_d->get_paint() : nullptr;
    QORLinkOb* link = old_p != nullptr ? order().find_link(old_p) : nullptr;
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
