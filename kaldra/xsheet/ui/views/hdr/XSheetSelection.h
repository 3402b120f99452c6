// The selections of an exposure-sheet window's root view: the selected key
// cells and the selected sub-columns and columns. Every change tells the
// window, whose inspectors then show the selection.
#pragma once
#include <memory>
#include <vector>

#include "QORLinkedList.h"
#include "QORObject.h"

class Fairing;
class KeyCell;
class SubColumnView;

class XSheetSelection : public QORObject {
public:
    explicit XSheetSelection(SubColumnView* owner) : owner_(owner) {}
    XSheetSelection(const XSheetSelection&) = delete;
    XSheetSelection& operator=(const XSheetSelection&) = delete;
    ~XSheetSelection() override;

    virtual void add(QORObject* item);
    // Notifies also when the item was not in the selection.
    virtual void remove(QORObject* item);
    virtual void changed();
    virtual int query() const { return 0; }

    const QORLinkedList& items() const { return items_; }
    bool contains(const QORObject* item) const;
    int count() const { return count_; }
    SubColumnView* owner() const { return owner_; }

private:
    QORLinkedList items_;  // the links only are owned
    SubColumnView* owner_;
    int count_ = 0;
};

// Selected key cells, with what they have in common for the timing inspector.
class KeySelection : public XSheetSelection {
public:
    explicit KeySelection(SubColumnView* owner);
    ~KeySelection() override;

    void add(QORObject* item) override;
    void remove(QORObject* item) override;
    void changed() override;
    // The selected items that are key cells, in order.
    const std::vector<KeyCell*>& keys() const { return keys_; }
    // The common curve of the selected in-between keys; null when none is.
    Fairing* common_curve();
    // 0 all in-between, 1 all hold, 2 all blank, 3 mixed or none.
    int common_interpolation_state() const;
    // Whether one selected key accepts the mode.
    bool interpolation_available(int mode) const;
    // The sampling all selected keys share (1 to 4), else 0.
    int common_samples() const;
    // The three above in one walk of the keys.
    struct Summary {
        int state = 3;
        bool available[3] = {false, false, false};
        int samples = 0;
    };
    Summary summary() const;
    // Each is one undo step of the owner's sheet, and repaints the keys' rows:
    // the mode (0 in-between, 1 hold, 2 blank) on every key that takes it;
    // the common curve on every in-between key; the sampling (above 0) on every key.
    void set_interpolation(int mode);
    void apply_curve();
    void set_samples(int n);

private:
    std::vector<KeyCell*> keys_;
    std::unique_ptr<Fairing> curve_;
    bool curve_valid_ = false;
    bool curve_dirty_ = true;
};

// Selected sub-columns and columns.
class SubColumnSelection : public XSheetSelection {
public:
    using XSheetSelection::XSheetSelection;
};
