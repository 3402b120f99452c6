/*
 * Streams the numbered list of layouts and passes storing, restoring and saving to hooks shared by
 * all shotboxes. On reading, it takes ownership of the entries the stream newly created and drops
 * links to others.
 */
#include "WindowLayoutShotbox.h"

#include <new>
#include <set>

#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(WindowLayoutShotbox, "QORObject", 0)

namespace {
struct Hooks {
    WindowLayoutShotbox::Hook store, restore;
    std::function<void()> save_all;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}
}  // namespace

WindowLayoutShotbox::WindowLayoutShotbox() : list_(std::make_unique<NumberedList>()) {}

WindowLayoutShotbox::WindowLayoutShotbox(QORIStream& in) : QORObject(in) {
    std::vector<QORObject*> fresh;
    list_ = std::make_unique<NumberedList>(in, &fresh);
    own_read_entries(in, fresh);
}

void WindowLayoutShotbox::own_read_entries(QORIStream& in, const std::vector<QORObject*>& fresh) {
    // Each fresh entry is ours once: a second link to it came by back reference.
    std::set<QORObject*> unclaimed(fresh.begin(), fresh.end());
    // Empty links are kept, and so is the first link to each fresh entry. For links A, B, A the
    // third finds A already claimed, so two are kept against a count of three and the list is
    // rebuilt.
    std::vector<const NumLinkOb*> kept;
    for (const QORLinkOb* l = list_->list().head(); l != nullptr; l = l->next())
        if (l->object() == nullptr || unclaimed.erase(l->object()) != 0)
            kept.push_back(static_cast<const NumLinkOb*>(l));
    if (static_cast<int>(kept.size()) != list_->count()) {
        // The list has no removal: the entries kept go to a new one, in order.
        auto ours = std::make_unique<NumberedList>();
        for (const NumLinkOb* l : kept) ours->add(l->object(), l->number);
        list_ = std::move(ours);
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
    // From here the shotbox deletes these entries, whether or not a link still names them.
    for (QORObject* ob : fresh) read_entries_.emplace_back(ob);
}

WindowLayoutShotbox::~WindowLayoutShotbox() {
    // The links go before the entries they name.
    list_.reset();
    read_entries_.clear();
}

void WindowLayoutShotbox::storer(QOROStream& out) const {
    QORObject::storer(out);
    list_->storer(out);
    // Streaming the shotbox also makes the layout manager save, so this const method has an effect
    // outside the stream.
    save_all_layouts();
}

void WindowLayoutShotbox::set_hooks(Hook store, Hook restore, std::function<void()> save_all) {
    hooks() = Hooks{std::move(store), std::move(restore), std::move(save_all)};
}

bool WindowLayoutShotbox::store_layout(int n) {
    if (n < 0) n = 0;
    // An unset hook tests false, which keeps an empty std::function from being called and
    // throwing.
    return hooks().store && hooks().store(n);
}

bool WindowLayoutShotbox::restore(int n) {
    if (n < 0) n = 0;
    return hooks().restore && hooks().restore(n);
}

void WindowLayoutShotbox::save_all_layouts() {
    if (hooks().save_all) hooks().save_all();
}
