/*
 * Multiplies colour by alpha on the frames where a track is keyed. The worker's reset looks the
 * track up at its data's frame and keeps the answer, which generate_data then applies to the
 * pixmap it moves from input to output.
 */
#include "CNodePremultiply.h"

#include "CDataImage.h"
#include "ImageNodeLibrary.h"
#include "PixOpPremultiply.h"
#include "QORPixmap.h"
#include "SampleSubColumn.h"
#include "SubColumn.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodePremultiply, image_nodes_start_up)

// Unkeyed, so a new node does nothing until the user keys the track on.
CNodePremultiply::CNodePremultiply() { add_sub_column(1, new OnOffSubColumn(), "Premultiply"); }

CNodeOp* CNodePremultiply::make_op(int) { return new (std::nothrow) CNodePremultiplyOp(this); }

void CNodePremultiplyOp::reset(CNode& node) {
    auto* xs = dynamic_cast<XSNode*>(&node);
    SubColumn* track = xs != nullptr ? xs->get_sub_column(1) : nullptr;
    const CData* d = own_data();
    // Only the presence of a cell counts, its value is not read. Without a track or data the
    // pixmap is passed on unchanged.
    premultiply_ = track != nullptr && d != nullptr && track->cell_at(d->frame()) != nullptr;
}

void CNodePremultiplyOp::generate_data(ProgressMonitor*) {
    auto* in = input(0) != nullptr ? dynamic_cast<CDataImage*>(input(0)->data()) : nullptr;
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (in == nullptr || out == nullptr) return;
    QORPixmap* pixmap = in->take_image();
    if (pixmap == nullptr) return;
    // Grey with alpha, and anything without alpha, passes unchanged.
    if (premultiply_ && pixmap->samples_per_pixel() == 4) PixOpPremultiply().apply(pixmap);
    out->set_image(pixmap);
}
