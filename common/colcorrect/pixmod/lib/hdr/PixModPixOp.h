// A pixel operation seen as a pixel modifier, so that painted drawings can
// carry the per-pixel filters: it applies the operation to the pixmap in place.
// It never merges, and equals nothing, itself included.
#pragma once
#include <memory>

#include "PixMod.h"
#include "PixOp.h"

class PixModPixOp : public PixMod {
    QOR_DECLARE_CLASS(PixModPixOp)
public:
    // Takes the operation; without one it changes nothing.
    explicit PixModPixOp(PixOp* operation);
    // A clone of the other's operation.
    PixModPixOp(const PixModPixOp& other);
    // The stored form carries no operation: one read back changes nothing.
    explicit PixModPixOp(QORIStream& in);
    ~PixModPixOp() override;

    void storer(QOROStream& out) const override;
    PixModPixOp* copy() const override;
    // Apply the operation to the given pixmap and return that same pixmap.
    QORPixmap* modify_8bit(QORPixmap* pixmap) override;
    QORPixmap* modify_16bit(QORPixmap* pixmap) override;
    int inq_kind() const override;
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    // True only without an operation.
    bool inq_identity() const override;
    bool inq_equal(const PixMod& other) const override;

    PixOp* operation() const { return operation_.get(); }

private:
    QORPixmap* apply(QORPixmap* pixmap);

    std::unique_ptr<PixOp> operation_;
};
