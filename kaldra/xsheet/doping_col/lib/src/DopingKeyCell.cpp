/*
 * Connects a key cell with its drawing data: it makes the data, renews label and drawing id when
 * the key enters a track, and passes pegging on.
 */
#include "DopingKeyCell.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "DopingCellData.h"
#include "DopingCellHost.h"
#include "DopingDrawingAccess.h"
#include "SubColumn.h"

QOR_DEFINE_CLASS(DopingKeyCell, "KeyCell", -1)

DopingKeyCell::DopingKeyCell(SubColumn* subcolumn, int frame, int id) : KeyCell(subcolumn, frame, id) {}

DopingKeyCell::~DopingKeyCell() = default;

CellData* DopingKeyCell::make_data() { return new DopingCellData(this); }

DopingCellData* DopingKeyCell::doping_data() const { return dynamic_cast<DopingCellData*>(stored_data()); }

// The base call comes first because refresh_text and find_drawing reach the track through the key.
void DopingKeyCell::set_subcolumn(SubColumn* s) {
    KeyCell::set_subcolumn(s);
    auto* host = dynamic_cast<DopingCellHost*>(s);
    DopingCellData* d = doping_data();
    if (host == nullptr || d == nullptr || !host->has_level()) return;
    d->refresh_text();
    host->find_drawing(*d);
}

// Asks only the drawing itself; unlike the data's pegging, it gives 0 for a value still kept by
// name.
double DopingKeyCell::pegging() const {
    const DopingCellData* d = doping_data();
    DopingDrawingAccess* access = doping_drawing_access();
    double v = 0.0;
    if (d == nullptr || access == nullptr || d->drawing_id() == -1) return 0.0;
    return access->read_pegging(d->drawing_id(), v) ? v : 0.0;
}

void DopingKeyCell::set_pegging(double value) {
    DopingCellData* d = doping_data();
    if (d) d->set_pegging(value);
    if (SubColumn* s = subcolumn()) s->changed_at(frame());
    update_length();
}
