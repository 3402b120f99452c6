#include "QORWindowLayouts.h"

#include <memory>
#include <new>
#include <unordered_set>

#include "QORClass.h"
#include "QORIStream.h"
#include "QORLinkedList.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(QORWindowLayouts, "QORObject", 157)

namespace {

constexpr unsigned kBuckets = 256;

// Keeps only entries, and values, met for the first time, whose value is a
// layout: a value shared with another entry or set, or of another class,
// belongs elsewhere and is dropped without being deleted.
void keep_distinct_layouts(QORStringDictionary& d, std::unordered_set<const QORObject*>& seen,
                           std::vector<std::unique_ptr<QORObject>>& own_dropped) {
    for (unsigned i = 0; i < d.bucket_count(); ++i) {
        QORLinkedList* list = d.bucket(i);
        if (!list) continue;
        for (QORLinkOb* link = list->head(); link;) {
            QORLinkOb* following = link->next();
            auto* e = static_cast<QORStringAssocEntry*>(link->object());
            const bool fresh = seen.insert(e).second;
            if (!fresh || !dynamic_cast<QORWindowLayout*>(e->value) || !seen.insert(e->value).second) {
                delete list->unlink(link);
                // An entry met for the first time is this dictionary's own. It
                // is kept until the end, since later records of the stream may
                // still refer to it; deleting an entry leaves its value alone.
                if (fresh) own_dropped.emplace_back(e);
            }
            link = following;
        }
    }
}

}  // namespace

QORWindowLayouts::QORWindowLayouts() {
    for (Set& s : sets_) s.layouts = new QORStringDictionary(kBuckets);
}

QORWindowLayouts::QORWindowLayouts(QORIStream& in) : QORObject(in) {
    std::unordered_set<const QORObject*> seen;
    for (Set& s : sets_) {
        if (in.error() == 0) {
            QORObject* ob = in.read_object(QORStringDictionary::descriptor());
            if (ob && !in.last_read_was_back_reference()) {
                s.layouts = dynamic_cast<QORStringDictionary*>(ob);
                if (!s.layouts) delete ob;
            }
        }
        if (!s.layouts) s.layouts = new QORStringDictionary(kBuckets);
        keep_distinct_layouts(*s.layouts, seen, dropped_);
    }
    if (in.error() != 0 || in.version() < kFrameVersion) return;
    for (Set& s : sets_) {
        s.frame_rect = QORRectangle(in);
        int maximised = 1;
        in >> maximised;
        s.maximised = maximised != 0;
        if (in.error() != 0) return;
        // A fresh, non-owning list of strings only.
        QORLinkedList* order = read_list_of<QORString>(in);
        for (QORLinkOb* l = order->head(); l; l = l->next()) s.order.push_back(*static_cast<QORString*>(l->object()));
        order->clear_and_delete();
        delete order;
        if (in.error() != 0) return;
    }
}

QORWindowLayouts::~QORWindowLayouts() {
    for (Set& s : sets_) {
        s.layouts->clear_and_delete_values();
        delete s.layouts;
    }
}

void QORWindowLayouts::storer(QOROStream& out) const {
    QORObject::storer(out);
    for (const Set& s : sets_) out << static_cast<const QORObject*>(s.layouts);
    // Every list and string lives until the end: the stream tells objects
    // apart by address, and a reused one would be written as a back reference.
    std::vector<std::unique_ptr<QORLinkedList>> orders;
    for (const Set& s : sets_) {
        orders.push_back(std::make_unique<QORLinkedList>(true));
        for (const QORString& name : s.order) orders.back()->append(new QORString(name));
    }
    for (int i = 0; i < kSets; ++i) {
        out.store(sets_[i].frame_rect);
        out << (sets_[i].maximised ? 1 : 0);
        out << static_cast<const QORObject*>(orders[i].get());
    }
}

QORWindowLayout* QORWindowLayouts::find(int n, const QORString& name) const {
    QORObject* ob = nullptr;
    if (!sets_[set_index(n)].layouts->find(name, ob)) return nullptr;
    return static_cast<QORWindowLayout*>(ob);
}

QORWindowLayout* QORWindowLayouts::find_fitted(int n, const QORString& name, double screen_width,
                                               double screen_height) {
    QORWindowLayout* l = find(n, name);
    if (l) l->fit_to_screen(screen_width, screen_height);
    return l;
}

void QORWindowLayouts::replace(int n, const QORString& name, QORWindowLayout* layout) {
    QORStringDictionary& d = *sets_[set_index(n)].layouts;
    QORObject* old = nullptr;
    if (d.find(name, old)) {
        d.remove(name);
        if (old != layout) delete old;
    }
    if (layout) d.insert(name, layout);
}

void QORWindowLayouts::clear_set(int n) { sets_[set_index(n)].layouts->clear_and_delete_values(); }
