// Reads arbitrary bytes as a motion-data file imported into a sheet of named
// numeric tracks of every kind. The import must end, every key it makes must
// lie inside the sheet with finite values, and undoing its one step must give
// the sheet back without keys.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "KeyCell.h"
#include "MotionDataImport.h"
#include "NumericSubColumn.h"
#include "XSheet.h"

namespace {

struct Quiet : AlertHandler {
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return 1;
    }
};

struct Sheet {
    Sheet() {
        sheet.adopt_frame_count(50);
        auto* camera = new Column;
        camera->make_header_cells();
        camera->set_name(QORString("Camera"));
        sheet.add_column(camera, nullptr);
        SubColumn* tracks[] = {new NumericSubColumn(2), new AngleSubColumn, new ScaleSubColumn, new WidthSubColumn,
                               new NumericXSubColumn, new NumericTSubColumn, new NumericSubColumn(4), new SubColumn};
        const char* names[] = {"Pan", "Angle", "Scale", "Width", "X", "T", "Quad", "Plain"};
        SubColumn* after = nullptr;
        for (int i = 0; i < 8; ++i) {
            tracks[i]->make_header_cells();
            tracks[i]->set_name(QORString(names[i]));
            camera->add_sub_column(tracks[i], after);
            after = tracks[i];
        }
        sheet.set_recorder(&recorder);
    }
    XSheet sheet;
    ChangeManager manager{4};
    ChangeRecorder recorder{manager};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Quiet quiet;
    static ScopedAlertHandler scoped(&quiet);
    static Sheet s;
    import_motion_text(s.sheet, nullptr, std::string_view(reinterpret_cast<const char*>(data), size));
    for (KeyCell* k : s.sheet.list_key_cells()) {
        if (k->frame() < 1 || k->frame() > s.sheet.frame_count()) __builtin_trap();
        if (auto* track = dynamic_cast<NumericSubColumn*>(k->subcolumn()))
            for (int i = 0; i < track->components(); ++i)
                if (!std::isfinite(track->value(i, k->frame()))) __builtin_trap();
    }
    if (s.manager.can_undo()) s.manager.undo();
    if (!s.sheet.list_key_cells().empty()) __builtin_trap();
    return 0;
}
