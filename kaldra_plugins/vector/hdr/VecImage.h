// A drawing as stored alone: a curve set and the paint laid on it, read-only
// (the class is never written).
#pragma once
#include <memory>

#include "PaintSet.h"
#include "QORObject.h"

class SquidgeSet;

class VecImage : public QORObject {
    QOR_DECLARE_CLASS(VecImage)
public:
    VecImage();
    // An int (ignored), a curve set, then paint objects until none is read.
    explicit VecImage(QORIStream& in);
    VecImage(const VecImage&) = delete;
    VecImage& operator=(const VecImage&) = delete;
    ~VecImage() override;
    void storer(QOROStream&) const override {}

    SquidgeSet* curves() const { return curves_.get(); }
    PaintSet& paint() { return paint_; }

private:
    std::unique_ptr<SquidgeSet> curves_;
    PaintSet paint_;
};
