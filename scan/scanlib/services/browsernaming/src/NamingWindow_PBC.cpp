/*
 * Prepares and checks one naming run, independent of how the window is drawn. set_up validates the
 * given names and the gap, hands the texts to the platform half, then fills the owned list of
 * proposals; count_accepted later tests that list against the stored bounds. The checks come
 * first, so a refused run keeps the earlier proposals.
 */
#include "NamingWindow_PBC.h"

#include <string>

#include "NameList.h"
#include "ParseNameUtils.h"
#include "QORLinkedList.h"

namespace {

// Built on first use, so a maker can be registered while other static objects are still being
// constructed.
NamingWindow_PBC::Factory& factory() {
    static NamingWindow_PBC::Factory f;
    return f;
}

// "<n> name" with "s" unless n is 1.
std::string names_text(int n) { return std::to_string(n) + (n == 1 ? " name" : " names"); }

}  // namespace

NamingWindow_PBC::NamingWindow_PBC() = default;

NamingWindow_PBC::~NamingWindow_PBC() { drop_list(); }

void NamingWindow_PBC::set_factory(Factory f) { factory() = std::move(f); }

NamingWindow_PBC* NamingWindow_PBC::make() { return factory() ? factory()() : nullptr; }

void NamingWindow_PBC::drop_list() {
    delete list_;
    list_ = nullptr;
}

QORString NamingWindow_PBC::constraint_text(int min, int max) {
    std::string text;
    if (min != max) {
        if (min > 0) text += "at least " + names_text(min) + " required.\n";
        if (max > 0) text += "at most " + names_text(max) + " required.";
    } else if (min > 0) {
        text = "exactly " + names_text(min) + " required.";
    }
    if (text.empty()) text = "any number of names allowed.";
    return QORString(text.c_str());
}

bool NamingWindow_PBC::set_up(const QORString& title, const NameList* names, int from, int to, int min, int max) {
    title_ = title;
    names_ = names;
    from_ = from;
    to_ = to;
    min_ = min;
    max_ = max;
    const int count = names ? names->count() : -1;
    if (count < 0) return false;
    for (int i = 0; i < count; ++i)
        if (!is_valid_name(names->name_at(i))) return false;
    if (from < 0 || from > count || to < 0 || to > count || from > to) return false;
    if (max != 0 && max < min) return false;

    // max 3 asks for 3 proposals; without a maximum, min 5 asks for 5, and min 0 or 1 asks for 50.
    target_ = max != 0 ? max : (min > 1 ? min : 50);
    before_ = from > 0 ? name_body(names->name_at(from - 1)) : QORString();
    after_ = to < count ? name_body(names->name_at(to)) : QORString();
    show_before_name(before_);
    show_after_name(after_);
    show_constraints(constraint_text(min, max));
    show_info(title_);
    if (min != 1 && max != 0)
        set_count_range(min, max);
    else
        set_count_range(0, 1000);

    drop_list();
    GapNameList gap(names, from, to);
    // In the gap view, from is the first name behind the replaced run: 1, 2, 3, 4 with [1, 3)
    // reads 1, 4, and proposals go between them at index 1.
    list_ = generate_names(gap, from, target_);
    // A negative target gives null; an empty owning list keeps list() usable.
    if (list_ == nullptr) list_ = new QORLinkedList(true);
    show_count(list_->count());
    return true;
}

bool NamingWindow_PBC::count_accepted() const {
    const int n = list_ ? list_->count() : 0;
    return min_ <= n && (max_ == 0 || n <= max_);
}
