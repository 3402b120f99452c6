/*
 * Keeps a level's curves and paint as two keyed tracks of one column and hands copies of them to
 * the renderer. The tracks are held as raw pointers beside their ids; the ids are what is stored
 * and copied, and the pointers are found again from the column by id. On evaluation the op asks
 * the node for the frame's curves, then for paint made against those curves, then for the ordering
 * of that paint, and publishes all three in the vector data while staying their owner.
 */
#include "CNodeVector.h"

#include <new>
#include <string>
#include <vector>

#include "CDataVector.h"
#include "CurveSubColumn.h"
#include "AlertHandler.h"
#include "FrameSet.h"
#include "HeaderIStream.h"
#include "QORMessage.h"
#include "QORStringSet.h"
#include "SetSquidge.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORString.h"
#include "Stroke.h"
#include "VectorColumn.h"
#include "VectorImportService.h"
#include "VectorPluginLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeVector, vector_plugin_start_up)

namespace {
// The colour index of the node menu's "Image" category.
constexpr int kImageCategoryColour = 4;
}  // namespace

CNodeVector::CNodeVector() : DWNode(new VectorColumn) {
    Column* c = column();
    if (c == nullptr) return;
    if (c->header_cell() == nullptr) c->make_header_cells();
    c->set_name(QORString("Vector"));
    c->set_category(kImageCategoryColour);
    curves_ = new CurveSubColumn;
    add_sub_column(0, curves_, QORString("Curves"));
    curve_id_ = curves_->id();
    paint_ = new PaintSubColumn;
    add_sub_column(0, paint_, QORString("Paint"));
    paint_id_ = paint_->id();
}

// File i of the list becomes the drawing at frame i + 1, so three files give keys at frames 1, 2
// and 3. A file that fails to load keeps its key, and the files after it are still read.
CNodeVector::CNodeVector(const QORStringSet& files, const QORString& level_name) : CNodeVector() {
    CurveSubColumn* c = curves();
    PaintSubColumn* p = paint_track();
    if (c == nullptr || p == nullptr) return;
    // Keys made last to first start empty: a key made after an earlier one
    // would begin as a copy of the drawing held from it.
    for (int frame = files.count(); frame >= 1; --frame) {
        c->make_key_at(frame);
        p->make_key_at(frame);
    }
    for (int i = 0; i < files.count(); ++i) {
        const char* path = files.at(i);
        const int frame = i + 1;
        FrameSet* set = c->frame_set_at(frame);
        PaintFrame* paint = p->paint_at(frame);
        if (set == nullptr || paint == nullptr || path == nullptr) continue;
        const std::string name(path);
        // A dot counts as the start of an extension when it comes after the last slash, so
        // "shots.vec/frame" is not a .vec file. The comparison is case sensitive: "a.VEC" goes to
        // the import service.
        const size_t slash = name.find_last_of('/');
        const size_t dot = name.find_last_of('.');
        const bool vec = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                         name.compare(dot, std::string::npos, ".vec") == 0;
        if (vec) {
            read_vec_file(path, *set);
            continue;
        }
        // Linked first: the import numbers the curve beads its strokes stand on.
        set->link_to_table(c->table());
        const QORString error = VectorImportService::installed().import_file(path, *set, *paint);
        if (error.c_str() != nullptr && error.c_str()[0] != 0) {
            QORMessage m(nullptr);
            m.text = error;
            alert(m);
        }
    }
    if (Column* col = column()) col->set_name(level_name);
}

bool CNodeVector::read_vec_file(const char* path, FrameSet& into) {
    HeaderIStream in(path);
    if (in.error() != 0) {
        in.check_error();
        return false;
    }
    const bool read = read_vec_stream(in, into);
    // check_error stands first so that it runs even when the read failed; with the operands
    // swapped, a failed read would skip it.
    return !in.check_error() && read;
}

// Adds the stream's curves to those already in the drawing. Every failure returns before the first
// add_squidge, so on false the drawing is as it was.
bool CNodeVector::read_vec_stream(QORIStream& in, FrameSet& into) {
    if (in.error() != 0) return false;
    QORObject* ob = in.read_object(SquidgeSet::descriptor());
    std::unique_ptr<SquidgeSet> read(dynamic_cast<SquidgeSet*>(ob));
    if (read == nullptr) {
        // A file of another class is as unreadable as a damaged one.
        if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return false;
    }
    if (in.error() != 0) return false;
    // Curves of the file's kind become curves of the level's drawing.
    std::vector<SetSquidge*> taken;
    // The pointers are gathered before any curve is made, so the walk over the list is over by the
    // time the drawing changes. They stay valid because read holds the set until the return.
    for (QORLinkOb* l = read->squidges().head(); l != nullptr; l = l->next())
        if (auto* s = dynamic_cast<SetSquidge*>(l->object())) taken.push_back(s);
    for (SetSquidge* s : taken) into.add_squidge(into.make_set_curve(*s));
    return true;
}

// The track pointers are not taken from the other node: bind_tracks looks them up by id in this
// node's own column.
CNodeVector::CNodeVector(const CNodeVector& other)
    : DWNode(other), curve_id_(other.curve_id_), paint_id_(other.paint_id_) {
    bind_tracks();
}

CNodeVector::CNodeVector(QORIStream& in) : DWNode(in) {
    // The order must match storer: the base part, the curve id, then the paint id. Were it changed
    // on one side, each id would name the other track and the casts in bind_tracks could leave
    // both pointers null.
    if (in.error() == 0) in >> curve_id_ >> paint_id_;
    bind_tracks();
}

CNodeVector::~CNodeVector() = default;

void CNodeVector::storer(QOROStream& out) const {
    DWNode::storer(out);
    out << curve_id_ << paint_id_;
}

// A missing column, an unknown id or a sub-column of another class gives a null pointer, which is
// why users of curves() and paint_track() test the result.
void CNodeVector::bind_tracks() {
    Column* c = column();
    curves_ = c != nullptr ? dynamic_cast<CurveSubColumn*>(c->find_sub_column(curve_id_)) : nullptr;
    paint_ = c != nullptr ? dynamic_cast<PaintSubColumn*>(c->find_sub_column(paint_id_)) : nullptr;
}

bool CNodeVector::bind_to_owner() {
    const bool r = DWNode::bind_to_owner();
    // Looked up again once the base has bound, whatever it answered, so that the pointers follow
    // the column the node has now.
    if (column() != nullptr) bind_tracks();
    return r;
}

CurveSubColumn* CNodeVector::curves() {
    if (curves_ == nullptr) bind_tracks();
    return curves_;
}

PaintSubColumn* CNodeVector::paint_track() {
    if (paint_ == nullptr) bind_tracks();
    return paint_;
}

CNodeOp* CNodeVector::make_op(int) { return new (std::nothrow) CNodeVectorOp(this); }

// The caller owns the returned copy, so evaluation can change it without touching the keyed
// drawing. Null means an empty cell, no track or no memory.
FrameSet* CNodeVector::frame_set_at(int frame) {
    CurveSubColumn* c = curves();
    if (c == nullptr || c->cell_state_at(frame) == kStateEmpty) return nullptr;
    FrameSet* shown = c->frame_set_at(frame);
    return shown != nullptr ? new (std::nothrow) FrameSet(*shown) : nullptr;
}

// The copy is made against the curves passed in, so the frame's curves have to be copied first and
// handed over here.
PaintFrame* CNodeVector::paint_at(int frame, FrameSet* set) {
    PaintSubColumn* p = paint_track();
    if (p == nullptr || p->cell_state_at(frame) == kStateEmpty) return nullptr;
    PaintFrame* shown = p->paint_at(frame);
    if (shown == nullptr) return nullptr;
    auto* made = new (std::nothrow) PaintFrame(*shown, set);
    if (made == nullptr) return nullptr;
    // Bead order is put right on the copy, which leaves the strokes held by the key alone.
    made->for_each_paint([](PaintOb* ob) {
        if (ob->paint_type() == 0)
            if (auto* s = dynamic_cast<Stroke*>(ob)) s->fix_bead_order();
    });
    return made;
}

PaintLabelOrdering* CNodeVector::ordering_at(int frame, PaintFrame* paint) {
    PaintSubColumn* p = paint_track();
    if (p == nullptr || p->cell_state_at(frame) == kStateEmpty) return nullptr;
    auto* made = new (std::nothrow) PaintLabelOrdering;
    if (made == nullptr) return nullptr;
    // A cell with no ordering of its own still yields a new, unfilled one. The copy is given the
    // copied paint, not the paint held by the key.
    if (PaintLabelOrdering* shown = p->ordering_at(frame)) made->copy_from(*shown, paint);
    return made;
}

QORRectangle CNodeVector::extent_at(int frame) {
    QORRectangle box;
    bool any = false;
    auto widen = [&](const QORRectangle& r) {
        // The first rectangle replaces the box instead of joining it, so the default rectangle
        // adds nothing to the extent. It is returned as it stands when nothing is drawn.
        box = any ? box.united(r) : r;
        any = true;
    };
    if (CurveSubColumn* c = curves(); c != nullptr && c->cell_state_at(frame) != kStateEmpty)
        if (FrameSet* s = c->frame_set_at(frame); s != nullptr && !s->squidges().is_empty()) widen(s->bounding_box());
    if (PaintSubColumn* p = paint_track(); p != nullptr && p->cell_state_at(frame) != kStateEmpty)
        if (PaintFrame* f = p->paint_at(frame)) f->for_each_paint([&](PaintOb* ob) { widen(ob->bounds()); });
    return box;
}

// ---- CNodeVectorOp ----

CNodeVectorOp::CNodeVectorOp(CNode* node) : CNodeOp(node) {}

CNodeVectorOp::~CNodeVectorOp() {
    // The paint holds cargo on the curves: it goes first.
    paint_.reset();
    ordering_.reset();
    frame_set_.reset();
}

void CNodeVectorOp::reset(CNode& node) {
    auto* out = dynamic_cast<CDataVector*>(own_data());
    auto* v = dynamic_cast<CNodeVector*>(&node);
    if (out != nullptr && v != nullptr) prepare(*v, out->frame(), *out);
}

void CNodeVectorOp::prepare(CNodeVector& node, int frame, CDataVector& out) {
    // The published pointers are cleared before the drawings they name are freed, so the data is
    // not left pointing at freed memory if a later step yields null.
    out.frame_set = nullptr;
    out.paint = nullptr;
    out.ordering = nullptr;
    paint_.reset();
    ordering_.reset();
    frame_set_.reset();
    frame_set_.reset(node.frame_set_at(frame));
    paint_.reset(node.paint_at(frame, frame_set_.get()));
    ordering_.reset(node.ordering_at(frame, paint_.get()));
    if (paint_ != nullptr) {
        paint_->attach_all();
        // The paint gets a plain pointer and ordering_ stays the owner, so the ordering must
        // outlive the paint. Both teardown sequences in this class free the paint first.
        paint_->set_ordering(ordering_.get());
    }
    // Borrowed pointers: they hold until the next prepare or the end of this op.
    out.frame_set = frame_set_.get();
    out.paint = paint_.get();
    out.ordering = ordering_.get();
}
