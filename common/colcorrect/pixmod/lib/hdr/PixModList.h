// A chain of pixel modifiers applied in order. It owns its elements; appending
// copies, drops identity kinds and flattens chains into their elements.
#pragma once
#include "PixMod.h"
#include "QORLinkedList.h"

class PixModList : public PixMod {
    QOR_DECLARE_CLASS(PixModList)
public:
    PixModList() = default;
    // Copies of the other's elements, in order.
    PixModList(const PixModList& other);
    // append(a), then append(b).
    PixModList(const PixMod& a, const PixMod& b);
    // Elements that are not modifiers, or that the stream already gave to
    // another holder, are dropped and make the read fail.
    explicit PixModList(QORIStream& in);
    ~PixModList() override;

    void storer(QOROStream& out) const override;
    PixModList* copy() const override;
    // Each element's modify in turn; intermediate pixmaps are deleted. Null
    // when an element gives none. The result may be the given pixmap itself
    // when the last element works in place.
    QORPixmap* modify(QORPixmap* pixmap) override;
    QORColour modify_colour(const QORColour& colour) override;
    int inq_kind() const override;
    // A non-empty chain merges with nothing: what merging would give is not
    // the other modifier alone.
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    bool inq_identity() const override;
    // Same kind and, for two chains, element by element.
    bool inq_equal(const PixMod& other) const override;

    // Identity kinds add nothing; a chain adds copies of its elements; any
    // other modifier adds a copy of itself.
    virtual void append(const PixMod& modifier);

    int count() const { return elements_.count(); }
    // Element i, null outside the chain.
    PixMod* element(int i) const;

protected:
    // Runs after every append.
    virtual void appended();

private:
    void add_copy(const PixMod& modifier);

    // Not owning in the list's sense: the chain deletes the elements itself.
    QORLinkedList elements_;
};
