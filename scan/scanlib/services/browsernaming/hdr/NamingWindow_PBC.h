// The portable half of the naming window: the run being named (the given list,
// the gap replaced, the bounds on the number of names), the texts shown, and
// the list of proposed names that the user edits. The platform half shows it.
#pragma once
#include <functional>
#include <memory>

#include "QORString.h"

class NameList;
class QORLinkedList;

class NamingWindow_PBC {
public:
    NamingWindow_PBC();
    NamingWindow_PBC(const NamingWindow_PBC&) = delete;
    NamingWindow_PBC& operator=(const NamingWindow_PBC&) = delete;
    virtual ~NamingWindow_PBC();

    virtual void show_before_name(const QORString& text) = 0;
    virtual void show_after_name(const QORString& text) = 0;
    virtual void show_constraints(const QORString& text) = 0;
    virtual void show_info(const QORString& text) = 0;
    virtual void show_count(int n) = 0;
    virtual void set_count_range(int min, int max) = 0;
    // True when the user ended with OK.
    virtual bool run_modal() = 0;

    // Stores and checks the run, makes the texts and the proposals; false (with
    // nothing shown) for an invalid name in the list, a gap outside it or max
    // set below min.
    bool set_up(const QORString& title, const NameList* names, int from, int to, int min, int max);
    // The bounds-checked confirmation: true when the list's count is within
    // [min, max] (max 0: no upper bound).
    bool count_accepted() const;
    // Empties and deletes the list of proposals.
    void drop_list();

    const QORString& title() const { return title_; }
    int target() const { return target_; }
    int min_names() const { return min_; }
    int max_names() const { return max_; }
    const QORString& before_name() const { return before_; }
    const QORString& after_name() const { return after_; }
    // The proposals, owned; null before a run.
    QORLinkedList* list() const { return list_; }

    // The platform half registers the maker of its windows; null: no window
    // can be shown, and runs give an empty list.
    using Factory = std::function<NamingWindow_PBC*()>;
    static void set_factory(Factory factory);
    static NamingWindow_PBC* make();

    // The constraint text for the bounds, as the dialog shows it.
    static QORString constraint_text(int min, int max);

private:
    QORString title_;
    const NameList* names_ = nullptr;
    int from_ = 0;
    int to_ = 0;
    int min_ = 0;
    int max_ = 0;
    int target_ = 0;
    QORString before_;
    QORString after_;
    QORLinkedList* list_ = nullptr;
};
