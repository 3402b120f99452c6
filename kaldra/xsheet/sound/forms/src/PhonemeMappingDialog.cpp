/*
 * Edits a map from phoneme groups to key names in a panel with one label and one text field per
 * group. The constructor copies the caller's map into map_; typing and imports change that copy,
 * and export writes it to a file. Field ids are consecutive from kFirstEdit, so an id minus
 * kFirstEdit is the group index. The layout has to be registered before the panel is attached by
 * its name.
 */
#include "PhonemeMappingDialog.h"

#include <QMdiSubWindow>
#include <memory>
#include <string>

#include "FileRequester.h"
#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "PanelFormWindow.h"
#include "PhonemeTables.h"

namespace {

// Indexed by group number, so the order must match the groups of the map: label g stands beside
// key_name(g). Entry 4 is L and entry 17 is the M P B row.
const char* const kGroupLabels[phonemes::kGroups] = {
    "+LIPS+  SIL  !  .  +OTHER+  +RUSTLE+", "N  NG", "CH  JH  SH  ZH", "T  TD  D  DD  DX", "L", "R",
    "AH  AX  AXR", "IH  IX  IY", "F  V", "+BREATH+  +VOICE+  +HUMAN+  HH", "S  Z  TS", "K  KD  G  GD", "Y",
    "TH  DH", "AA  AW  OW", "EH  AE  EY  AY  ER", "UW  UH  AO  OY  W", "M  P  B  PD  BD",
};

}  // namespace

const char* PhonemeMappingDialog::group_label(int g) {
    return g >= 0 && g < phonemes::kGroups ? kGroupLabels[g] : "";
}

void PhonemeMappingDialog::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayoutName);
    for (int g = 0; g < phonemes::kGroups; ++g) {
        const std::string n = std::to_string(g);
        b.add_static_text(kFirstLabel + g, QORString(("GROUP_" + n).c_str()), QORString(kGroupLabels[g]));
        b.add_edit_text(kFirstEdit + g, QORString(("DRAWING_" + n).c_str()), kEditString);
        b.add_resizing(kFirstLabel + g, 10, 12 + 27 * g, 230, 20, -1, HCT_LEFT, VCT_TOP);
        b.add_resizing(kFirstEdit + g, 246, 10 + 27 * g, 120, 23, -1, HCT_FILL, VCT_TOP);
    }
    // Below the last row: with 18 groups y is 10 + 486 + 8 = 504, and the panel is 538 high.
    const int y = 10 + 27 * phonemes::kGroups + 8;
    b.add_button(kOk, "OK", "OK");
    b.add_button(kCancel, "CANCEL", "Cancel");
    b.add_button(kImport, "IMPORT", "Import...");
    b.add_button(kExport, "EXPORT", "Export...");
    // Relies on the four button ids being consecutive from kOk.
    for (int i = 0; i < 4; ++i) b.add_resizing(kOk + i, 10 + 92 * i, y, 84, 24, -1, HCT_LEFT, VCT_BOTTOM, true);
    b.define_initial_size(378, y + 34);
    b.release_layout();
}

PhonemeMappingDialog::PhonemeMappingDialog(const PhoneToKeyMap& map, QMdiArea* area) {
    for (int g = 0; g < phonemes::kGroups; ++g) map_.set_key_name(g, map.key_name(g));
    register_layout();
    window_ = make_panel_window(area);
    window_->attach_panel(QORString(kTitle), QORString(kLayoutName), this);
    window_->fit();
    refresh();
}

PhonemeMappingDialog::~PhonemeMappingDialog() {
    // Detaching goes through window_, so it has to come before the delete.
    window_->detach_panel(this, false);
    delete window_;
}

void PhonemeMappingDialog::refresh() {
    for (int g = 0; g < phonemes::kGroups; ++g) set_edit_text(kFirstEdit + g, map_.key_name(g));
}

void PhonemeMappingDialog::text_entered(int id, const QORString& text) {
    const int g = id - kFirstEdit;
    if (g >= 0 && g < phonemes::kGroups) map_.set_key_name(g, text);
}

void PhonemeMappingDialog::import_mapping() {
    FileRequester requester(QORString("Import Mapping"));
    requester.set_file_type(QORString("mapping"));
    if (!requester.run_single(nullptr, "mapping")) return;
    // Through the map reader, which refuses anything but one whole map.
    std::unique_ptr<PhoneToKeyMap> read(PhoneToKeyMap::read(requester.first_selected_path()));
    // A failed read leaves the names as they were, and refresh then shows the unchanged map again.
    if (read != nullptr)
        for (int g = 0; g < phonemes::kGroups; ++g) map_.set_key_name(g, read->key_name(g));
    refresh();
}

void PhonemeMappingDialog::export_mapping() {
    SaveFileRequester requester(QORString("Export Mapping"));
    requester.set_file_type(QORString("mapping"));
    if (!requester.run_single(nullptr, "mapping")) return;
    map_.write(requester.first_selected_path());
}

void PhonemeMappingDialog::button_pressed(int id) {
    switch (id) {
    case kImport: import_mapping(); break;
    case kExport: export_mapping(); break;
    case kOk:
    case kCancel:
        // Cancel does not roll back map_; ok_ is what tells the two buttons apart. The window is
        // hidden and not deleted, since the destructor still detaches from it.
        ok_ = id == kOk;
        if (QMdiSubWindow* f = window_->frame()) f->hide();
        break;
    default: break;
    }
}
