// Reads arbitrary bytes as an object stream of paint: a paint set (alone, or
// in a list after the curve set it lies on), paint objects with attached
// fills and their rings of edges, stroke beads and
// profiles, alignment data and render rectangles, in every stored version the
// header names. What is read is copied,
// interpolated, merged, measured, put in order along their curves, attached
// and detached, and written back in
// both codecs; every input must finish with no crash or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "AlignmentData.h"
#include "AttachFill.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Fill.h"
#include "FillRegion.h"
#include "HeaderIStream.h"
#include "HeaderOStream.h"
#include "PaintSet.h"
#include "QORLinkedList.h"
#include "RenderRectangle.h"
#include "Stroke.h"

namespace {

void write_back(const QORObject* ob) {
    for (bool binary : {false, true}) {
        ByteWriter sink;
        std::unique_ptr<HeaderOStream> out;
        if (binary)
            out = std::make_unique<BinaryOStream>(&sink, false);
        else
            out = std::make_unique<QOROFileStream>(&sink, false);
        *out << ob;
        out->close();
    }
}

void exercise_paint(PaintOb* p) {
    (void)p->is_valid();
    (void)p->bounds();
    std::unique_ptr<PaintOb> c(p->clone());
    c->interpolate(p, 0.5, true, false);
    c->interpolate(p, 0.25, false, true);
    c->add(p, true);
    c->subtract(p);
    c->compute();
    c->interpolate(nullptr, 0.5, true, false);
    (void)c->bounds();
    if (auto* a = dynamic_cast<AttachFill*>(p)) {
        for (FillRegion* r = a->first_region(); r != nullptr; r = r == a->last_region() ? nullptr : r->next()) {
            RegionOutline walk(*r);
            Vector2 v[4];
            for (int n = 0; n < 100000 && walk.next_segment(v); ++n) {
            }
        }
        c->drop_curves();
    }
    if (auto* s = dynamic_cast<Stroke*>(p)) {
        for (StrokeBead* b = s->first_bead(); b != nullptr; b = b->next()) {
            (void)b->world_extent();
            (void)b->colour_profile();
            (void)b->opacity_profile();
        }
    }
}

void exercise_set(PaintSet* s) {
    PaintSet copy(*s);
    if (PaintOrdering* o = s->ordering()) {
        OrderingIterator it(o->order());
        while (PaintOb* p = it.next()) {
            exercise_paint(p);
            // As a frame's paint is before it is attached and drawn.
            if (auto* stroke = dynamic_cast<Stroke*>(p)) stroke->fix_bead_order();
        }
        o->move_selected_forward();
        o->move_selected_to_back();
    }
    s->attach();
    s->attach();
    s->detach();
}

void exercise(QORObject* ob) {
    if (auto* s = dynamic_cast<PaintSet*>(ob)) {
        exercise_set(s);
    } else if (auto* p = dynamic_cast<PaintOb*>(ob)) {
        exercise_paint(p);
    } else if (auto* r = dynamic_cast<RenderRectangle*>(ob)) {
        (void)r->aspect();
        (void)r->resolution();
        r->set_file_format(r->first_setting, r->second_setting);
    } else if (auto* l = dynamic_cast<QORLinkedList*>(ob)) {
        for (QORLinkOb* link = l->head(); link != nullptr; link = link->next()) {
            if (auto* s = dynamic_cast<PaintSet*>(link->object())) exercise_set(s);
            if (auto* p = dynamic_cast<PaintOb*>(link->object())) exercise_paint(p);
        }
    }
    write_back(ob);
}

// The objects a top-level list reads itself: a list that says it does not own
// them leaves them to its reader.
struct TopLevelReads : QORListReadObserver {
    TopLevelReads() : outer(set_list_read_observer(this)) {}
    ~TopLevelReads() override { set_list_read_observer(outer); }
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override {
        if (ob != nullptr && !back_reference) fresh.push_back({holder, ob});
    }
    void free_unowned(QORObject* top) {
        auto* list = dynamic_cast<QORLinkedList*>(top);
        if (list == nullptr || list->owns()) return;
        std::vector<QORObject*> doomed;
        for (const auto& [holder, ob] : fresh)
            if (holder == list && list->find_link(ob) != nullptr &&
                std::find(doomed.begin(), doomed.end(), ob) == doomed.end())
                doomed.push_back(ob);
        list->clear();
        for (QORObject* ob : doomed) delete ob;
    }
    std::vector<std::pair<const QORObject*, QORObject*>> fresh;
    QORListReadObserver* outer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::streambuf* const quiet_err = std::cerr.rdbuf(nullptr);
    static std::streambuf* const quiet_out = std::cout.rdbuf(nullptr);
    (void)quiet_err;
    (void)quiet_out;
    ByteReader reader(data, static_cast<int>(size));
    HeaderIStream in(&reader, false);
    for (int i = 0; i < 4 && in.error() == 0; ++i) {
        TopLevelReads reads;
        std::unique_ptr<QORObject> ob(in.read_object(QORObject::descriptor()));
        if (ob == nullptr) break;
        exercise(ob.get());
        reads.free_unowned(ob.get());
    }
    return 0;
}
