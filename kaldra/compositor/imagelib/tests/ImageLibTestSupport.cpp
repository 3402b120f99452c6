/*
 * Supplies the image node tests with inputs: a source node with its worker, small pixmaps, and
 * byte records in old node layouts. old_record writes the node part, the extra ints, whatever the
 * callback adds and then the sentinel; read_then_sentinel reads the object and one int, so a
 * reader that takes too few or too many ints is caught.
 */
#include "ImageLibTestSupport.h"

#include "CDataImage.h"
#include "CNodeOp.h"
#include "ClassManager.h"
#include "StreamRoundTrip.h"
#include "Vector.h"

namespace {

class PixmapSourceOp : public CNodeOp {
public:
    explicit PixmapSourceOp(PixmapSource* node) : CNodeOp(node), source_(node) {}
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d != nullptr) source_->requested = d->transform();
        // The evaluation gets its own copy, since the tests take and delete the image while the
        // node keeps its pixmap.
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
    // The list must not hold more samples than one pixel of this type, as the loop has no bound of
    // its own.
    for (unsigned char s : samples) *d++ = s;
    return p;
}

std::vector<int> samples_of(const QORPixmap& p) {
    return std::vector<int>(p.data(), p.data() + p.samples_per_pixel());
}

void store_old_node_part(QOROStream& s, int version) {
    s << 0;
    // Below version 92 the record has three null objects here instead of two.
    if (version < 92) s << static_cast<const QORObject*>(nullptr);
    s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
    s.store(Vector2(3, 4));
    if (drawing_window_tags_present()) s << 0.0;
    s << static_cast<long>(0);
}

std::string old_record(const char* name, int version, int extra_ints, const std::function<void(QOROStream&)>& more) {
    return roundtrip::write(
        false,
        [=](QOROStream& o) {
            roundtrip::Record rec(ClassManager::instance()->inq_descriptor(name), [=](QOROStream& s) {
                store_old_node_part(s, version);
                // The values 1000, 1001 and so on differ from the sentinel: if four are written
                // and two read, the next int is 1002.
                for (int i = 0; i < extra_ints; ++i) s << 1000 + i;
                if (more) more(s);
            });
            o << &rec << kSentinel;
        },
        version);
}

std::pair<std::unique_ptr<CNode>, int> read_then_sentinel(const std::string& bytes, const char* name) {
    roundtrip::Reading r(bytes);
    std::unique_ptr<QORObject> ob(r.in.read_object(ClassManager::instance()->inq_descriptor(name)));
    int next = 0;
    r.in >> next;
    auto* node = dynamic_cast<CNode*>(ob.get());
    // Ownership moves to the returned pointer; an object that is not a node stays with ob and is
    // deleted.
    if (node != nullptr) ob.release();
    return {std::unique_ptr<CNode>(node), r.in.error() == 0 ? next : -1};
}
