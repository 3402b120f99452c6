// Test helpers: a track of a given family placed in a column of a sheet of 100
// frames, and the settings the families read.
#pragma once
#include <string>
#include <utility>

#include "Column.h"
#include "Settings.h"
#include "XSheet.h"

namespace coltest {

template <class T>
struct SheetTrack {
    template <class... Args>
    explicit SheetTrack(Args&&... args) : track(new T(std::forward<Args>(args)...)) {
        column = new Column();
        column->make_header_cells();
        sheet.add_column(column, nullptr);
        track->make_header_cells();
        column->add_sub_column(track, nullptr);
    }
    XSheet sheet;
    Column* column;
    T* track;
};

inline void set_setting(const char* key, int value) {
    defaults_set_entry(QORString("*.") + key, QORString(std::to_string(value).c_str()));
}

}  // namespace coltest
