// The entries of a window that shows a list of named values (the repository
// and inspector windows): look an entry up by name, set every entry of a name,
// empty the list; each change repaints the list through its view.
#pragma once
#include <functional>
#include <vector>

#include "QORString.h"

// Told about the list's user-side events by the control that shows it.
class NamedEntryListener {
public:
    virtual ~NamedEntryListener() = default;
    virtual void entry_chosen(int index) = 0;
};

class NamedEntryList {
public:
    struct Entry {
        int value = 0;
        QORString name;
    };

    void add(int value, const QORString& name) { entries_.push_back(Entry{value, name}); }
    const std::vector<Entry>& entries() const { return entries_; }

    // The index of the first entry with the name, -1 when none has it.
    int find(const QORString& name) const;
    // Every entry with the name takes the value; the list is repainted.
    void set_value(const QORString& name, int value);
    // No entries, entry 0 selected; the list is repainted.
    void clear();

    int selected() const { return selected_; }
    void set_selected(int index) { selected_ = index; }
    void set_listener(NamedEntryListener* listener) { listener_ = listener; }
    NamedEntryListener* listener() const { return listener_; }
    // How the window redraws the list.
    void set_repaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

private:
    void repaint() {
        if (repaint_) repaint_();
    }

    std::vector<Entry> entries_;
    int selected_ = 0;
    NamedEntryListener* listener_ = nullptr;
    std::function<void()> repaint_;
};
