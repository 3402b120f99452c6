#include "FilterPixelNodes.h"

#include <new>

#include "FiltersLibrary.h"
#include "PixOp.h"
#include "QORIStream.h"
#include "QOROStream.h"

namespace {
constexpr int kVersion = 95;

// Values an older stream carried after the node part, read and dropped.
void drop_older_values(QORIStream& in, int count) {
    if (in.error() != 0 || in.version() >= kVersion) return;
    for (int i = 0; i < count && in.error() == 0; ++i) {
        int dropped = 0;
        in >> dropped;
    }
}
}  // namespace

#define FILTER_PIXEL_NODE_DEFINE(X, VERSION, OLDER_VALUES)                         \
    CNODE_DEFINE_LIBRARY_CLASS(X, filters_plugin_start_up)                         \
    X::X(QORIStream& in) : QORNodePixOp(in) { drop_older_values(in, OLDER_VALUES); } \
    X::~X() = default;                                                             \
    void X::storer(QOROStream& out) const {                                        \
        if (VERSION > 0) out.note_version(VERSION);                                \
        QORNodePixOp::storer(out);                                                 \
    }                                                                              \
    PixOp* X::make_pixel_op(int, bool& changes) {                                  \
        changes = false;                                                           \
        return nullptr;                                                            \
    }

FILTER_PIXEL_NODE_DEFINE(QORNodeContrast, kVersion, 0)
FILTER_PIXEL_NODE_DEFINE(QORNodeGamma, kVersion, 0)
FILTER_PIXEL_NODE_DEFINE(QORNodeToMono, -1, 0)
FILTER_PIXEL_NODE_DEFINE(CNodeTint, kVersion, 2)
