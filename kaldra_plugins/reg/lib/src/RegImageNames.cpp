/*
 * Holds one process-wide, atomically replaceable name lookup, and answers with an empty name when
 * none is installed or it yields null text or "None".
 */
#include "RegImageNames.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<RegImageNameLookup> installed{nullptr};
}  // namespace

void set_reg_image_name_lookup(RegImageNameLookup lookup) { installed.store(lookup); }

QORString reg_image_name_at(CNode& raster_node, int frame) {
    const RegImageNameLookup lookup = installed.load();
    if (lookup == nullptr) return QORString();
    QORString name = lookup(raster_node, frame);
    if (name.c_str() == nullptr || std::strcmp(name.c_str(), "None") == 0) return QORString();
    return name;
}
