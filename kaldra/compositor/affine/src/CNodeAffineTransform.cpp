/*
 * Supplies the worker that the transform nodes share. Its reset stores the node's matrix at the
 * frame of the worker's own data, and the request copy later multiplies that stored matrix into
 * input 0, so reset must come first.
 */
#include "CNodeAffineTransform.h"

#include "CDataImageBase.h"
#include "ClassManager.h"
#include "NumericSubColumn.h"

QOR_DEFINE_ABSTRACT_CLASS(CNodeAffineTransform, "DWNode", -1)

CNodeAffineTransform::~CNodeAffineTransform() = default;

CNodeOp* CNodeAffineTransform::make_op(int) { return new (std::nothrow) CNodeImageAffineOp(this); }

double CNodeAffineTransform::track_value(int number, int frame) const {
    auto* t = dynamic_cast<NumericSubColumn*>(get_sub_column(number));
    return t != nullptr ? t->value(0, frame) : 0.0;
}

void CNodeImageAffineOp::reset(CNode& node) {
    auto* dw = dynamic_cast<DWNode*>(&node);
    const CData* d = own_data();
    matrix_ = dw != nullptr && d != nullptr ? dw->transform_at(d->frame()) : Matrix44();
}

void CNodeImageAffineOp::copy_request_data_to_inputs() {
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    if (in == nullptr || own_data() == nullptr) return;
    in->copy_request_from(*own_data());
    // The multiply follows the copy so that it acts on the request just received. Other kinds of
    // data get the plain copy.
    if (auto* image = dynamic_cast<CDataImageBase*>(in)) image->multiply_matrix(matrix_);
}

void CNodeImageAffineOp::disabled_copy_request_data_to_inputs() {
    if (mode() == 2) {
        copy_request_data_to_inputs();
    } else {
        CNodeOp::copy_request_data_to_inputs();
    }
}
