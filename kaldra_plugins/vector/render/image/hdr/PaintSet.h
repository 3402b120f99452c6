// The paint objects of one drawing: BasePaintSet walks them through its
// ordering, attaches fills and strokes to their curves and beads and tells its
// watchers of named changes; PaintSet is the plain set of drawings read from
// files, with optional numbering of its paint.
#pragma once
#include <functional>

#include "PaintOrdering.h"
#include "QORString.h"

class PaintSetWatcher;
class SquidgeSet;
class SquidgeTable;

class BasePaintSet : public QORObject {
    QOR_DECLARE_CLASS(BasePaintSet)
public:
    BasePaintSet() = default;
    BasePaintSet(const BasePaintSet& o);
    BasePaintSet& operator=(const BasePaintSet&) = delete;
    explicit BasePaintSet(QORIStream& in);
    ~BasePaintSet() override;
    void storer(QOROStream& out) const override;

    virtual BasePaintSet* clone() const = 0;
    virtual void add_paint_set(BasePaintSet*, int) {}
    virtual bool resolve_all(SquidgeSet* set, SquidgeTable* table);
    // Null (reported) without an ordering; owned by the caller.
    virtual PaintSetIterator* order_iterator();
    virtual void set_name(const QORString& n) { name_ = n; }
    virtual const QORString& name() const { return name_; }
    virtual void add_paint(PaintOb* p) = 0;
    virtual PaintOb* remove_paint(PaintOb* p) = 0;
    virtual PaintOrdering* ordering() const { return ordering_; }
    virtual void set_ordering(PaintOrdering* o) { ordering_ = o; }
    virtual void set_numbering(int) {}
    virtual int numbering() const { return 0; }
    // Hands the visitor each selected object while it answers true to go on.
    virtual void for_each_paint(const std::function<bool()>& go_on, const std::function<void(PaintOb*)>& visit);
    virtual PaintOb* find_paint(int label);
    virtual void attach();
    virtual void detach();
    virtual void add_watcher(PaintSetWatcher* w);
    virtual bool remove_watcher(PaintSetWatcher* w);

    void broadcast(const char* change);
    bool touched() const { return touched_ != 0; }
    void set_touched() { touched_ = 1; }

protected:
    PaintOrdering* ordering_ = nullptr;

private:
    unsigned char touched_ = 0;
    QORString name_;
    QORLinkedList* watchers_ = nullptr;  // owned, with its watchers
};

class PaintSet : public BasePaintSet {
    QOR_DECLARE_CLASS(PaintSet)
public:
    PaintSet();
    PaintSet(const PaintSet& o);
    explicit PaintSet(QORIStream& in);
    ~PaintSet() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return clone(); }

    BasePaintSet* clone() const override { return new PaintSet(*this); }
    void add_paint_set(BasePaintSet* source, int flag) override;
    void add_paint(PaintOb* p) override;
    PaintOb* remove_paint(PaintOb* p) override;
    void set_numbering(int n) override { numbering_ = n; }
    int numbering() const override { return numbering_; }
    int last_label() const { return last_label_; }
    bool stored_flag() const { return stored_flag_; }
    void set_stored_flag(bool f) { stored_flag_ = f; }
    // Whether the ordering's list owns (and deletes) the paint.
    void set_owns_paint(bool owns) {
        if (ordering_) ordering_->order().set_owns(owns);
    }

private:
    int numbering_ = 0;
    bool stored_flag_ = false;
    int last_label_ = 0;
};
