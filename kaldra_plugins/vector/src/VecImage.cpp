#include "VecImage.h"

#include "PaintOb.h"
#include "QORClass.h"
#include "SquidgeSet.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(VecImage, "QORObject", -1)

VecImage::VecImage() { paint_.set_owns_paint(true); }

VecImage::VecImage(QORIStream& in) : QORObject(in) {
    paint_.set_owns_paint(true);
    int ignored = 0;
    in >> ignored;
    if (in.error() != 0) return;
    curves_.reset(read_owned<SquidgeSet>(in));
    // Each object is read once: the stream's end or its first error stops the list.
    while (in.error() == 0) {
        PaintOb* p = read_owned<PaintOb>(in);
        if (p == nullptr) break;
        paint_.add_paint(p);
    }
}

// The paint, declared after the curves, goes first.
VecImage::~VecImage() = default;
