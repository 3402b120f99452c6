// Registration links: which input (by index) is registered to which, and the
// set of links in force at one frame of a registration track.
#pragma once
#include <vector>

#include "DArray.h"
#include "QORObject.h"

class RegDescriptor : public QORObject {
    QOR_DECLARE_CLASS(RegDescriptor)
public:
    RegDescriptor(int to = -1, int from = -1) : to(to), from(from) {}
    RegDescriptor(const RegDescriptor&) = default;
    RegDescriptor& operator=(const RegDescriptor&) = default;
    explicit RegDescriptor(QORIStream& in);
    ~RegDescriptor() override;
    void storer(QOROStream& out) const override;
    // "<from> to <to>" with the names; empty names for ends out of range.
    QORString text(const QORStringDArray& names) const;

    int to;    // the input registered to
    int from;  // the registered input
};

// The links of a frame, in insertion order: capacity, size, then each link.
class RegDescriptorDArray : public QORObject {
    QOR_DECLARE_CLASS(RegDescriptorDArray)
public:
    RegDescriptorDArray() = default;
    RegDescriptorDArray(const RegDescriptorDArray&) = default;
    // A negative or impossible count is bad data: the array stays empty.
    explicit RegDescriptorDArray(QORIStream& in);
    ~RegDescriptorDArray() override;
    void storer(QOROStream& out) const override;

    std::vector<RegDescriptor> items;
};

class ReggingLinks : public QORObject {
    QOR_DECLARE_CLASS(ReggingLinks)
public:
    ReggingLinks() = default;
    ReggingLinks(const ReggingLinks& other) : QORObject(other), links_(other.links_) {}
    ReggingLinks& operator=(const ReggingLinks& other) {
        links_.items = other.links_.items;
        return *this;
    }
    explicit ReggingLinks(QORIStream& in);
    ~ReggingLinks() override;
    void storer(QOROStream& out) const override;

    int count() const { return static_cast<int>(links_.items.size()); }
    const RegDescriptor& link_at(int i) const { return links_.items[static_cast<size_t>(i)]; }
    void add_link(int to, int from) { links_.items.emplace_back(to, from); }
    // Out of range is ignored.
    void remove_link(int i);
    bool has_link(int to, int from) const;
    bool is_target(int k) const;
    bool is_registered(int k) const;
    // Among the links from the source, in order, the 1-based rank of the first
    // to the target; -1 for none.
    int target_rank(int to, int from) const;
    // The links rebuilt for the new names, each new name claiming the first
    // unclaimed old index of that name; true when a link was lost.
    bool remap(const QORStringDArray& old_names, const QORStringDArray& new_names);
    // Links with an end outside 0..count-1 go; true when one went.
    bool drop_out_of_range(int input_count);

private:
    RegDescriptorDArray links_;
};
