/*
 * Carries out the edits of the cover-sheet window. An edit is first checked against the lock and
 * its valid range, then stored in the cover sheet, after which the affected values are refreshed
 * or the scene's chart or camera watchers are told. Lengths, trims and the centre offset go
 * through the exposure-sheet window of the set and are refused without one. Typed and displayed
 * times share the cover sheet's unit and frame rate.
 */
#include "CoverSheetWindow.h"

#include <cmath>
#include <cstring>

#include "AlertHandler.h"
#include "CoverSheet.h"
#include "CoverSheetTimes.h"
#include "QORApp_PBC.h"
#include "QORCamera.h"
#include "QORFieldChart.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneWindowSet.h"
#include "WindowLayoutManager.h"
#include "XSheet.h"
#include "XSheetWindow.h"

namespace {

// Used for reading and writing times only while there is no cover sheet.
constexpr int kDefaultFramesPerSecond = 24;

}  // namespace

CoverSheetWindow::CoverSheetWindow(CoverSheet* cover, SceneWindowSet* set) : cover_(cover), set_(set) {}

CoverSheetWindow::~CoverSheetWindow() = default;

// The refresh calls are pure virtual here, so this must run after the derived window is built, not
// from this class's constructor. A null cover sheet is accepted, and the refreshes still run, so
// they have to cope with it.
void CoverSheetWindow::attach(CoverSheet* cover) {
    cover_ = cover;
    if (cover_ != nullptr) cover_->set_window(this);
    for (int i = 0; i < CoverSheet::kTextCount; ++i) refresh_text(i);
    for (int i = 0; i < CoverSheet::kApprovalCount; ++i) refresh_approval(i);
    refresh_camera_ratio();
    refresh_time_unit();
    refresh_lengths();
    refresh_field_size();
    refresh_field_chart_ratio_preset();
    refresh_field_chart_type();
    refresh_field_chart_ratio();
    refresh_camera_ratio();
    refresh_frame_rate();
    refresh_scene_stamp();
    refresh_cover_sheet_stamp();
    refresh_centre_offset();
}

// No cover sheet counts as locked. The edits rely on this: once locked() has returned false they
// use cover_ without a null check.
bool CoverSheetWindow::locked() const { return cover_ == nullptr || cover_->read_only(); }

XSheetWindow* CoverSheetWindow::xsheet_window() const {
    return set_ != nullptr ? dynamic_cast<XSheetWindow*>(set_->xsheet_seam()) : nullptr;
}

int CoverSheetWindow::scene_length() const { return cover_ != nullptr ? cover_->frame_count() : 100; }

// A scene of 120 frames with trims of 8 and 12 has an active length of 100. Without a cover sheet
// both lengths are 100.
int CoverSheetWindow::active_length() const {
    return cover_ != nullptr ? scene_length() - cover_->trim_end() - cover_->trim_start() : scene_length();
}

// Needs a cover sheet; callers have passed the locked() test first.
void CoverSheetWindow::changed() { cover_->mark_modified(); }

void CoverSheetWindow::notify_field_chart() {
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    if (scene != nullptr && scene->field_chart() != nullptr) scene->field_chart()->notify_watchers();
}

void CoverSheetWindow::notify_camera() {
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    if (scene != nullptr && scene->camera() != nullptr) scene->camera()->notify_watchers();
}

void CoverSheetWindow::set_approval(int index, bool state) {
    if (locked() || index < 0 || index >= CoverSheet::kApprovalCount) return;
    cover_->set_approval(state, index);
    changed();
    refresh_approval(index);
}

void CoverSheetWindow::set_text(const QORString& text, int index) {
    if (locked() || index < 0 || index >= CoverSheet::kTextCount) return;
    const QORString current = cover_->text(index);
    const char* now = current.c_str();
    const char* typed = text.c_str();
    // Null and empty strings count as equal. Leaving a field without altering it ends here, so the
    // sheet is not marked modified.
    if (std::strcmp(now != nullptr ? now : "", typed != nullptr ? typed : "") == 0) return;
    cover_->set_text(text, index);
    changed();
    refresh_text(index);
}

void CoverSheetWindow::set_trim_start_text(const QORString& text) { set_trim_start(parse_time(text)); }
void CoverSheetWindow::set_trim_end_text(const QORString& text) { set_trim_end(parse_time(text)); }
void CoverSheetWindow::set_scene_length_text(const QORString& text) { set_scene_length(parse_time(text)); }

// Typing 100 with trims of 8 and 12 asks for a scene of 120 frames. The sum is made in 64 bits and
// capped at the largest int, so a huge entry cannot wrap round to a negative length. The lock is
// tested in set_scene_length.
void CoverSheetWindow::set_active_length_text(const QORString& text) {
    if (cover_ == nullptr) return;
    const long long n = static_cast<long long>(parse_time(text)) + cover_->trim_start() + cover_->trim_end();
    set_scene_length(n > 2147483647LL ? 2147483647 : static_cast<int>(n));
}

// An unchanged value returns before set_trims, so it neither marks the sheet modified nor raises
// an alert.
void CoverSheetWindow::set_trim_start(int a) {
    if (!locked() && a != cover_->trim_start()) set_trims(a, cover_->trim_end());
}

void CoverSheetWindow::set_trim_end(int b) {
    if (!locked() && b != cover_->trim_end()) set_trims(cover_->trim_start(), b);
}

void CoverSheetWindow::set_trims(int a, int b) {
    const int n = scene_length();
    XSheetWindow* sheet = xsheet_window();
    // Trims may use up the whole scene: with 100 frames, 60 and 40 pass and leave an active length
    // of 0, while 60 and 41 are refused. The sum is widened so that two large trims cannot
    // overflow and slip through.
    if (a < 0 || b < 0 || static_cast<long long>(a) + b > n || sheet == nullptr) {
        refresh_lengths();
        alert(QORMessage("coversheet/TrimScene"));
        return;
    }
    changed();
    sheet->set_length_and_trim(n, a, b);
    refresh_lengths();
}

void CoverSheetWindow::set_scene_length(int n) {
    if (locked() || n == scene_length()) return;
    XSheetWindow* sheet = xsheet_window();
    XSheet* xsheet = cover_->xsheet();
    // The new length must be positive, satisfy the exposure sheet's key test and still hold both
    // trims: with trims of 8 and 12, 19 frames are refused whatever the keys. Without an
    // exposure-sheet window or sheet every new length is refused.
    const bool accepted = sheet != nullptr && xsheet != nullptr && n > 0 && xsheet->is_past_last_key(n) &&
                          static_cast<long long>(cover_->trim_start()) + cover_->trim_end() <= n;
    if (!accepted) {
        refresh_lengths();
        alert(QORMessage("coversheet/CantShorten"));
        return;
    }
    sheet->set_length(n);
    refresh_lengths();
}

// Only the way times are read and shown changes; frame counts are not converted. Both the
// exposure-sheet window and this one therefore show their lengths again.
void CoverSheetWindow::set_time_unit(int unit) {
    if (locked() || unit < 0 || unit > 2) return;
    cover_->set_length_unit(unit);
    changed();
    if (XSheetWindow* sheet = xsheet_window()) sheet->show_length();
    refresh_lengths();
}

void CoverSheetWindow::set_frame_rate(int r) {
    if (locked()) return;
    // An entry of 0 becomes 1 and 1000 becomes 999. The rate is refreshed at the end so that the
    // page shows the value kept, not the one typed.
    r = r <= 0 ? 1 : r >= 1000 ? 999 : r;
    cover_->set_frame_rate(r);
    changed();
    if (XSheetWindow* sheet = xsheet_window()) sheet->show_length();
    refresh_lengths();
    refresh_frame_rate();
}

void CoverSheetWindow::set_field_size(int size) {
    if (locked()) return;
    cover_->set_field_size(size);
    changed();
    notify_field_chart();
}

// The preset is stored through the cover sheet's set_field_chart_type, whereas this window's
// set_field_chart_type stores through set_chart_units. Keep the two apart when changing either.
void CoverSheetWindow::set_field_chart_ratio_preset(int preset) {
    if (locked()) return;
    cover_->set_field_chart_type(preset);
    changed();
    notify_field_chart();
}

void CoverSheetWindow::set_field_chart_type(int type) {
    if (locked() || type < 0 || type > 2) return;
    cover_->set_chart_units(type);
    changed();
    notify_field_chart();
}

void CoverSheetWindow::set_field_chart_ratio(double ratio) {
    // Written as !(ratio > 0.0) so that NaN is refused along with zero and negatives; isfinite
    // then stops infinity.
    if (locked() || !(ratio > 0.0) || !std::isfinite(ratio)) return;
    cover_->set_field_chart_ratio(ratio);
    changed();
    notify_field_chart();
}

void CoverSheetWindow::set_camera_ratio_preset(int preset) {
    if (locked()) return;
    cover_->set_camera_type(preset);
    changed();
    notify_camera();
}

void CoverSheetWindow::set_camera_ratio(double ratio) {
    if (locked() || !(ratio > 0.0) || !std::isfinite(ratio)) return;
    cover_->set_camera_ratio(ratio);
    changed();
    notify_camera();
}

// Zero and negative offsets are allowed, but not NaN or infinity. The exposure-sheet window and
// the cover sheet take the same offset, and without that window neither is changed.
void CoverSheetWindow::set_centre_offset(double offset) {
    XSheetWindow* sheet = xsheet_window();
    if (locked() || sheet == nullptr || !std::isfinite(offset)) return;
    sheet->set_centre_offset(offset);
    cover_->set_apeg_offset(offset);
    changed();
}

void CoverSheetWindow::open_web_page() {
    QORApp_PBC* app = QORApp_PBC::instance();
    if (app == nullptr) return;
    QORScene* scene = set_ != nullptr ? set_->scene() : nullptr;
    app->open_web_request(QORString("OpenCoverSheet"), SceneWindowSet::title_name(scene));
}

// Not an edit of the scene, so a locked cover sheet can still be saved as the default. Having no
// cover sheet counts as failure.
bool CoverSheetWindow::save_as_default() { return cover_ != nullptr && cover_->save_as_defaults(); }

// Uses the same unit and rate as format_time, so a time is read back in the terms it was shown in.
// Without a cover sheet both use unit 0.
int CoverSheetWindow::parse_time(const QORString& text) const {
    return parse_cover_time(text.c_str(), cover_ != nullptr ? cover_->length_unit() : 0,
                      cover_ != nullptr ? cover_->frame_rate() : kDefaultFramesPerSecond);
}

QORString CoverSheetWindow::format_time(int frames) const {
    return format_cover_time(frames, cover_ != nullptr ? cover_->length_unit() : 0,
                       cover_ != nullptr ? cover_->frame_rate() : kDefaultFramesPerSecond);
}
