// The watchers the drawing tools register with a paint set (told of named
// changes) and with its ordering (told of insertions, removals and moves).
#pragma once
#include "QORObject.h"

class BasePaintSet;
class PaintOb;
class PaintOrdering;

class PaintSetWatcher : public QORObject {
public:
    virtual void watch(BasePaintSet* set) { set_ = set; }
    virtual void changed(const char* /*change name*/) {}
    virtual void set_going(BasePaintSet*) {}
    BasePaintSet* set() const { return set_; }

private:
    BasePaintSet* set_ = nullptr;
};

class OrderingWatcher : public QORObject {
public:
    virtual void changed(const char*) {}
    virtual void inserted(PaintOrdering*, PaintOb*) {}
    virtual void removed(PaintOrdering*, PaintOb*) {}
    virtual void order_changed(PaintOrdering*) {}
    virtual void ordering_going(PaintOrdering*) {}
};
