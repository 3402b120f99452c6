/*
 * Creates the settings objects for the track's cells. A key starts with default settings, while an
 * in-between cell derives its settings from its governing key and the next cell, mixed by its
 * ratio.
 */
#include "CCorrectorKeyCell.h"

#include <new>

#include "CCorrectorCellData.h"
#include "CCorrectorSubColumn.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"

QOR_DEFINE_CLASS(CCorrectorKeyCell, "KeyCell", -1)

CCorrectorKeyCell::CCorrectorKeyCell(SubColumn* subcolumn, int id, int frame) : KeyCell(subcolumn, frame, id) {
    set_interpolation_mode(kKeyInterpolate);
}

CCorrectorKeyCell::~CCorrectorKeyCell() = default;

CellData* CCorrectorKeyCell::make_data() { return new (std::nothrow) CCorrectorCellData(this); }

int CCorrectorKeyCell::type_code() const { return CCorrectorSubColumn::kTypeCode; }

BaseCell* CCorrectorKeyCell::make_inbetween(int k) { return new (std::nothrow) CCorrectorInbetweenCell(this, k); }

CCorrectorInbetweenCell::~CCorrectorInbetweenCell() = default;

CellData* CCorrectorInbetweenCell::make_data() {
    KeyCell* p = key();
    BaseCell* n = next_cell();
    auto* a = p != nullptr ? dynamic_cast<CCorrectorCellData*>(p->data()) : nullptr;
    auto* b = n != nullptr ? dynamic_cast<CCorrectorCellData*>(n->data()) : nullptr;
    // With no usable settings in the governing key there is nothing to mix from, so the cell gets
    // defaults, even if the next cell has data.
    if (a == nullptr) return new (std::nothrow) CCorrectorCellData(this);
    // Without a next key the governing key's settings hold.
    if (b == nullptr) {
        // The settings are copied, not shared, and the copy is then given this cell as its owner.
        auto* d = new (std::nothrow) CCorrectorCellData(*a);
        if (d != nullptr) d->set_owner(this);
        return d;
    }
    return CCorrectorCellData::interpolated(this, *a, *b, ratio());
}
