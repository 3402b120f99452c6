/*
 * Registers the vector data type on first use and copies requests between data objects, taking the
 * drawing pointers along when both sides are vector data.
 */
#include "CDataVector.h"

#include <new>

namespace {
CData* make_vector_data() { return new (std::nothrow) CDataVector; }
}  // namespace

CDataTypeInfo* register_vector_data_type() {
    // The registry keeps every record for the process.
    static CDataTypeInfo* const info =
        new CDataTypeInfo("CDataVector", "Vector", kDataVector, &make_vector_data, false, false, true);
    return info;
}

CDataTypeInfo* CDataVector::type_info() const { return register_vector_data_type(); }

void CDataVector::copy_request_from(const CData& other) {
    CDataImageBase::copy_request_from(other);
    if (auto* o = dynamic_cast<const CDataVector*>(&other)) {
        // Pointers alone are copied: the op that prepared the drawing still owns it.
        frame_set = o->frame_set;
        paint = o->paint;
        ordering = o->ordering;
    }
}
