#include "ImageLibTestSupport.h"

#include "CDataImage.h"
#include "CNodeOp.h"
#include "ClassManager.h"

namespace {

class PixmapSourceOp : public CNodeOp {
public:
    explicit PixmapSourceOp(PixmapSource* node) : CNodeOp(node), source_(node) {}
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d != nullptr) source_->requested = d->transform();
        if (d != nullptr && source_->pixmap != nullptr) d->set_image(new QORPixmap(*source_->pixmap));
    }

private:
    PixmapSource* source_;
};

CNode* make_source(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new PixmapSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(PixmapSource, "CNode", -1, "Pixmap", 30, false, 0, 1, 100, &make_source)

CNodeOp* PixmapSource::make_op(int) { return new PixmapSourceOp(this); }

std::unique_ptr<QORPixmap> pixel(uint32_t type, std::initializer_list<unsigned char> samples) {
    auto p = std::make_unique<QORPixmap>(1, 1, type);
    unsigned char* d = p->data();
    for (unsigned char s : samples) *d++ = s;
    return p;
}

std::vector<int> samples_of(const QORPixmap& p) {
    return std::vector<int>(p.data(), p.data() + p.samples_per_pixel());
}
