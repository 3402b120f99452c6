#include "FreshListRead.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "QORIStream.h"
#include "QORStream.h"

FreshListRead::FreshListRead() : previous_(set_list_read_observer(this)) {}

FreshListRead::~FreshListRead() { stop(); }

void FreshListRead::stop() {
    if (!watching_) return;
    watching_ = false;
    set_list_read_observer(previous_);
}

void FreshListRead::element_read(const QORObject* holder, QORObject* ob, bool back_reference) {
    if (back_reference) shared_.insert(ob);
    if (previous_ != nullptr) previous_->element_read(holder, ob, back_reference);
}

void FreshListRead::list_dropped(const QORLinkedList& list) {
    if (previous_ != nullptr) previous_->list_dropped(list);
}

void FreshListRead::link_dropped(const QORLinkOb& link) {
    if (previous_ != nullptr) previous_->link_dropped(link);
}

void FreshListRead::finish(QORIStream& in, QORLinkedList& list,
                           const std::function<bool(const QORObject*)>& accepted) {
    stop();
    list.set_owns(false);
    // The elements that stand in the list more than once, found by one sort
    // rather than a tree node for every element; each is kept where it first stands.
    std::vector<const QORObject*> all, twice;
    // Sized once: grown by doubling, a long list's copies would cost a dozen
    // allocations, each large enough to make the allocator tidy its free lists.
    all.reserve(static_cast<std::size_t>(list.count()));
    for (QORLinkOb* l = list.head(); l != nullptr; l = l->next()) all.push_back(l->object());
    std::sort(all.begin(), all.end());
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i] == all[i - 1] && (twice.empty() || twice.back() != all[i])) twice.push_back(all[i]);
    std::vector<bool> met(twice.size(), false);
    auto repeats = [&](const QORObject* ob) {
        const auto at = std::lower_bound(twice.begin(), twice.end(), ob);
        if (at == twice.end() || *at != ob) return false;
        const auto index = static_cast<std::size_t>(at - twice.begin());
        const bool before = met[index];
        met[index] = true;
        return before;
    };
    bool bad = false;
    ListIterator it(list);
    while (QORLinkOb* l = it.next()) {
        QORObject* ob = l->object();
        const bool shared = ob != nullptr && shared_.count(ob) != 0;
        const bool repeated = ob != nullptr && repeats(ob);
        if (ob != nullptr && !shared && !repeated && accepted(ob)) continue;
        bad = true;
        QORObject* removed = it.remove_current_object();
        if (removed != nullptr && !shared && !repeated) delete removed;
    }
    if (bad) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}
