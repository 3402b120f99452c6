/*
 * Fills a track with keys for the tests; the label is the frame number as text, so copied data
 * shows which key it came from.
 */
#include "XSheetTestSupport.h"

#include <string>

#include "CellData.h"
#include "KeyCell.h"

namespace xstest {

void add_keys(SubColumn& track, std::initializer_list<int> frames, int mode) {
    for (int f : frames) {
        KeyCell* key = track.new_key();
        key->set_data(key->make_data());
        key->stored_data()->set_label(std::to_string(f).c_str());
        track.insert_key_cell(key, f);
        key->set_interpolation_mode(mode);
    }
}

}  // namespace xstest
