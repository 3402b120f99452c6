/*
 * Applies a node's pixel operation to an image or a drawing. The reset gets the operation for the
 * output's frame and notes whether it changes anything. Generating then alters the taken pixmap in
 * place, or passes the drawing on with a copy of the operation appended; other data types get no
 * result.
 */
#include "QORNodePixOp.h"

#include <new>

#include "CDataDrawing.h"
#include "CDataImage.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModPixOp.h"
#include "PixOp.h"

namespace {
// An abstract class: named in the registry, never read from a stream.
[[maybe_unused]] ClassDescriptor* const pixop_node_class =
    new ClassDescriptor("QORNodePixOp", "DWNode", nullptr, -1, ClassManager::instance());
}  // namespace

QORNodePixOp::~QORNodePixOp() = default;

CNodeOp* QORNodePixOp::make_op(int) { return new (std::nothrow) QORNodePixOpOp(this); }

QORNodePixOpOp::~QORNodePixOpOp() = default;

void QORNodePixOpOp::reset(CNode& node) {
    // Dropped before the checks, so a failed reset leaves no operation from an earlier frame.
    pixel_op_.reset();
    changes_ = false;
    auto* pix = dynamic_cast<QORNodePixOp*>(&node);
    const CData* out = own_data();
    if (pix == nullptr || out == nullptr) return;
    bool changes = false;
    pixel_op_.reset(pix->make_pixel_op(out->frame(), changes));
    // True only with an operation present, which lets generate_data use pixel_op_ without a null
    // test.
    changes_ = changes && pixel_op_ != nullptr;
}

void QORNodePixOpOp::generate_data(ProgressMonitor* progress) {
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    CData* out = own_data();
    if (in == nullptr || out == nullptr) return;
    switch (in->type()) {
        case kDataImage: {
            auto* from = dynamic_cast<CDataImage*>(in);
            auto* to = dynamic_cast<CDataImage*>(out);
            if (from == nullptr || to == nullptr) return;
            QORPixmap* image = from->take_image();
            // In place: the same pixmap goes on, whether or not the op could
            // work at its depth.
            if (image != nullptr && changes_) pixel_op_->apply_in_place(image);
            to->set_image(image);
            break;
        }
        case kDataDrawing: {
            auto* to = dynamic_cast<CDataDrawing*>(out);
            if (to == nullptr) return;
            in->pass_result_to(*out, progress);
            if (!changes_) return;
            // The drawing gets its own copy because the next reset frees pixel_op_; a null copy
            // appends nothing.
            if (PixOp* copy = pixel_op_->copy()) to->append_pixmod(PixModPixOp(copy));
            break;
        }
        default:
            break;
    }
}
