// A set of 16-bit colour codes (model number, slot) with a value each, grouped
// by model so that membership is two array lookups.
#pragma once
#include <cstdint>

#include "PalLColSet.h"

class ColourIndexSetBase {
public:
    virtual ~ColourIndexSetBase() = default;
    virtual bool contains(int) const { return false; }
};

class ColourIndexSet : public ColourIndexSetBase {
public:
    struct Node {
        PalLColSet* set;
        Node* next;
        int model;
    };
    ColourIndexSet() = default;
    ColourIndexSet(const ColourIndexSet&) = delete;
    ColourIndexSet& operator=(const ColourIndexSet&) = delete;
    ~ColourIndexSet() override;

    void add(int code, double value);
    void add(int code, int value) { add(code, static_cast<double>(value)); }
    // Takes the set: merged into the model's set, dropped when empty, else a new node.
    void add_set(PalLColSet* set, int model);
    void set_value(int code, double value);
    void set_value(int code, int value) { set_value(code, static_cast<double>(value)); }
    void add_all(const ColourIndexSet& other);
    void remove(int code);
    bool contains(int code) const override;
    int inq_value_rounded(int code) const;
    double inq_value(int code) const;
    bool is_empty() const { return head_ == nullptr; }
    int count() const;
    const Node* head() const { return head_; }
    const PalLColSet* model_set(int model) const { return models_[model & 0xff] ? models_[model & 0xff]->set : nullptr; }

private:
    Node* node_for(int model);
    Node* models_[256] = {};
    Node* head_ = nullptr;
};

// Codes model by model in list order, and within a model in its set's order.
class ColourIndexSetIterator {
public:
    ColourIndexSetIterator() = default;
    explicit ColourIndexSetIterator(const ColourIndexSet& s) { begin(s); }
    void begin(const ColourIndexSet& s);
    int inq_code() const { return (node_->model << 8) | slot_; }
    double inq_value() const { return node_->set->inq_value(slot_); }
    int inq_value_rounded() const;
    bool valid() const { return node_ && slot_ >= 0; }
    void next();

private:
    void settle();
    const ColourIndexSet::Node* node_ = nullptr;
    int slot_ = -1;
};
