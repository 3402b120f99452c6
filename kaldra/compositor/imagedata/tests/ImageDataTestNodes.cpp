#include "ImageDataTestNodes.h"

#include <new>

#include "ClassManager.h"
#include "QORPixmap.h"

namespace imagetest {
namespace {

template <class T>
CNode* factory(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

class FlatSourceOp : public CNodeOp {
public:
    explicit FlatSourceOp(FlatSource* node) : CNodeOp(node), source_(node) {}
    void init_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr) return;
        d->set_region_and_opacity(d->region().intersection(BoundIntRect(source_->covers)), source_->opaque);
    }
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        QORPixmap* p = d->fill_region(source_->colour, QORPixmap::RGBA8);
        if (p == nullptr) return;
        ++source_->drawings;
        source_->last_drawn = p;
    }

private:
    FlatSource* source_;
};

}  // namespace

CNodeOp* FlatSource::make_op(int) { return new FlatSourceOp(this); }
CNodeOp* Layers::make_op(int) { return new CNodeOp(this); }

}  // namespace imagetest

using imagetest::FlatSource;
using imagetest::Layers;
CNODE_DEFINE_CLASS_COMMON(FlatSource, "CNode", -1, "Flat", 30, false, 0, 1, 100, &imagetest::factory<FlatSource>)
CNODE_DEFINE_CLASS_COMMON(Layers, "CNode", -1, "Layers", 20, false, 1, 1, 100, &imagetest::factory<Layers>)
