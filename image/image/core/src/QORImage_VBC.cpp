/*
 * Supplies the base image's stream output and a typed copy built on the derived class's copy(),
 * deleting a result of another type.
 */
#include "QORImage_VBC.h"

#include "QORClass.h"

QOR_DEFINE_ABSTRACT_CLASS(QORImage_VBC, "QORObject", 0)

QORImage_VBC::~QORImage_VBC() = default;

void QORImage_VBC::storer(QOROStream& out) const { QORObject::storer(out); }

QORImage_VBC* QORImage_VBC::copy_image() const {
    QORObject* ob = copy();
    auto* image = dynamic_cast<QORImage_VBC*>(ob);
    if (image == nullptr) delete ob;
    return image;
}
