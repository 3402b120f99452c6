// A sheet with one numeric track or move column in its first column, views
// made through the registry, and an undo history that the sheet files into.
#pragma once
#include <cmath>
#include <string>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnTypeTestSupport.h"
#include "KeyCell.h"
#include "MoveColumnView.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"

struct NumericSheet {
    explicit NumericSheet(SubColumn* track, int frames = 40) : t(track, frames, 700.0) {
        t.s.sheet.set_recorder(&recorder);
    }
    ~NumericSheet() { t.s.sheet.set_recorder(nullptr); }
    NumericSheet(const NumericSheet&) = delete;
    NumericSheet& operator=(const NumericSheet&) = delete;

    // A key with the given components.
    static NumericKeyCell* key_at(SubColumn& track, int frame, double x, double y = 0.0) {
        auto* key = dynamic_cast<NumericKeyCell*>(track.make_key_at(frame));
        if (key == nullptr) return nullptr;
        if (auto* d = dynamic_cast<BaseNumericCellData*>(key->data())) {
            d->set_component(0, x);
            if (d->count() > 1) d->set_component(1, y);
        }
        return key;
    }
    // Component i of the key that starts at the frame; NaN without one.
    static double value(SubColumn& track, int frame, int i = 0) {
        KeyCell* k = track.find_key(frame);
        auto* n = dynamic_cast<NumericKeyCell*>(k);
        return n != nullptr && k->frame() == frame ? n->component(i) : std::nan("");
    }
    // Whether the step undo would take back is named by the message key.
    bool undo_step_is(const char* key) const {
        QORMessage m(nullptr);
        return manager.can_undo(&m) &&
               std::string(m.text.c_str()).find(QORMessage(key).text.c_str()) != std::string::npos;
    }
    MoveColumnView* move_view() const { return dynamic_cast<MoveColumnView*>(t.view); }
    int steps() {
        int n = 0;
        while (manager.can_undo()) {
            manager.undo();
            ++n;
        }
        for (int i = 0; i < n; ++i) manager.redo();
        return n;
    }

    TrackSheet t;
    ChangeManager manager{20};
    ChangeRecorder recorder{manager};
};
