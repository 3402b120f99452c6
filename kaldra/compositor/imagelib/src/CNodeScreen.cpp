/*
 * Produces a card of one colour, taken per frame from the node's first track. The worker reads
 * that colour in reset and only uses it in generate_data, so reset has to run with the right frame
 * set before pixels are made.
 */
#include "CNodeScreen.h"

#include "CDataImage.h"
#include "ColourSubColumn.h"
#include "ImageNodeLibrary.h"
#include "QORPixmap.h"

QOR_DEFINE_ABSTRACT_CLASS(CNodeScreenBase, "DWNode", -1)
CNODE_DEFINE_LIBRARY_CLASS(CNodeScreen, image_nodes_start_up)

CNodeScreenBase::~CNodeScreenBase() = default;

CNodeOp* CNodeScreenBase::make_op(int) { return new (std::nothrow) CNodeScreenOp(this); }

CNodeScreen::~CNodeScreen() = default;

QORColour CNodeScreen::colour_at(int frame) {
    // A missing track, or one of another type, gives a default QORColour.
    auto* track = dynamic_cast<ColourSubColumn*>(first_sub_column());
    return track != nullptr ? track->colour_at(frame) : QORColour();
}

CNode* CNodeScreen::make_with_track(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    auto* node = new (std::nothrow) CNodeScreen;
    if (node == nullptr) return nullptr;
    auto* track = new (std::nothrow) ColourSubColumn;
    // If the track could not be allocated the node is still returned, and colour_at then falls
    // back to the default.
    if (track != nullptr) node->add_sub_column(1, track, "Color");
    return node;
}

void CNodeScreenOp::reset(CNode& node) {
    auto* screen = dynamic_cast<CNodeScreenBase*>(&node);
    const CData* d = own_data();
    colour_ = screen != nullptr && d != nullptr ? screen->colour_at(d->frame()) : QORColour();
}

void CNodeScreenOp::init_data(ProgressMonitor*) {
    if (auto* d = dynamic_cast<CDataImage*>(own_data())) d->set_opaque(true);
}

void CNodeScreenOp::generate_data(ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImage*>(own_data());
    if (d == nullptr || d->region().is_empty()) return;
    auto* target = dynamic_cast<CDataImage*>(find_data_downstream(kDataImage));
    if (target == nullptr) return;
    // The fill goes into the image data found downstream, while the bit depth comes from the
    // worker's own data.
    target->fill_region(colour_, d->sixteen_bit() ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    d->update_in_place_mark();
}
