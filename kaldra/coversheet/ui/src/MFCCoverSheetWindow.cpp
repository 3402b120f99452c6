/*
 * Shows a scene's cover sheet as a tabbed MDI sub-window and turns what is typed or clicked there
 * into edits of that cover sheet. A control reports its id through its page's on_changed, which
 * picks the matching setter inherited from CoverSheetWindow. Values come back through the refresh
 * overrides, which hand them to a page; a page that is not current shows them when on_activated
 * next runs. Control ids, text item numbers and list positions tie the pages to the cover sheet,
 * so the tables here must stay in step with both. The window registers its own maker at start-up.
 */
#include "MFCCoverSheetWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QMdiArea>
#include <QTabWidget>
#include <cmath>

#include "AlertHandler.h"
#include "CoverSheet.h"
#include "CoverSheetPages.h"
#include "QORMessage.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QtWindowPrimitives.h"
#include "SceneWindowSet.h"
#include "WindowLayoutManager.h"

namespace {

// The position in this list is the number the cover sheet keeps: choosing "HDTV (16:9)" sends 3,
// and a stored 3 selects it again. Position 0 also decides whether the ratio can be typed, so new
// presets belong at the end, and the count of 14 passed to fill_list() has to follow.
const char* const kRatioPresets[] = {"User Defined", "Academy 35mm", "TV", "HDTV (16:9)", "UK Widescreen",
                                     "US Widescreen / VistaVision", "Showscan", "Todd-AO / Super Technirama 70",
                                     "70 mm", "Panavision / CinemaScope", "CinemaScope 4 Track", "MGM Camera 65",
                                     "Ultra Panavision", "Cinerama"};
// The position is passed on as chart_units(), so the order is part of the stored data.
const char* const kChartTypes[] = {"Standard", "5000 Center", "Japanese"};
// The positions are the unit numbers that parse_cover_time() and format_cover_time() take: 0
// frames, 1 seconds, 2 feet.
const char* const kTimeUnits[] = {"Frames", "Seconds", "Feet"};

// Text items of the Personnel page: control, item, row label.
struct TextRow {
    // The id names the control on its page, while the item is the index given to the cover sheet's
    // text(). The two run independently, so control 3010 holds item 12.
    int id, item;
    const char* label;
};
// The rows appear in this order. Item 9 is in none of the tables, so a refresh of it finds no
// control and does nothing.
const TextRow kPersonnelRows[] = {{3043, 5, "Director"},         {3044, 6, "Animators"},
                              {3045, 7, "Assistants"},       {3046, 8, "SFX Animators"},
                              {3047, 10, "Camera Assistants"}, {3048, 11, "Layout Artist"},
                              {3010, 12, "Background Artists"}, {3012, 13, "Color Stylist"},
                              {3049, 14, "Scanners"},        {3015, 15, "Painters"}};
const TextRow kTitleRows[] = {{3051, 0, "Production Company"}, {3052, 1, "Production"}, {3053, 2, "Sequence"},
                          {3054, 3, "Scene"},              {3008, 4, "Take"}};
constexpr int kSpecialEdit = 3050;
// This item has its own page and no row in the tables, so text_control() and the special page's
// handler test for it by name.
constexpr int kSpecialItem = 16;
constexpr int kWebPage = 1053, kSaveAsDefault = 1054;

// The editable controls of the Camera page that a locked cover sheet disables.
const int kCameraLocked[] = {3009, 3011, 3013, 3016, 3000, 3001, 3004, 3055, 3006, 3056, 3018, 3057, 3058};

// Ten significant digits without trailing zeros, so 1.85 is shown as "1.85" and not as "1.850000".
QString number_text(double v) { return QString::number(v, 'g', 10); }

// The id must belong to a list control, since the cast result is used untested, and count must not
// exceed the length of items.
void fill_list(CoverSheetPage* page, int id, const char* const* items, int count) {
    auto* list = qobject_cast<QComboBox*>(page->control(id));
    for (int i = 0; i < count; ++i) list->addItem(QString::fromUtf8(items[i]));
}

QString stamp_text(const QORDateAndTime& stamp) {
    return QString::fromUtf8(stamp.date.format(2).c_str()) + " , " + QString::fromUtf8(stamp.time.format(1).c_str());
}

// The leading whole number of a typed value (0 when there is none).
double typed_number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int typed_int(const QString& text) {
    const double v = typed_number(text);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. The cast drops the fraction, so 16.7 becomes 16, while 3e9 becomes 2147483647.
    return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(v);
}

// The initialiser runs during static initialisation and is there for its side effect; the value is
// not read.
[[maybe_unused]] const bool installed = [] {
    MFCCoverSheetWindow::install();
    return true;
}();

}  // namespace

void MFCCoverSheetWindow::install() {
    // The maker gives null for a set without a scene or a scene without a cover sheet, so its
    // caller must allow for having no window. A created window is handed over as a raw pointer
    // that is not kept here.
    set_cover_sheet_window_maker([](SceneWindowSet& set) -> CoverSheetWindowSeam* {
        CoverSheet* cover = set.scene() != nullptr ? set.scene()->cover_sheet() : nullptr;
        if (cover == nullptr) return nullptr;
        return new MFCCoverSheetWindow(cover, &set, QORApp::main_mdi_area());
    });
}

// The first number is the approval's index in the cover sheet and the order is that of the page,
// so the third row shows approval 6. The three ids are the check box, the name and the date, in
// that order.
const MFCCoverSheetWindow::ApprovalRow MFCCoverSheetWindow::kApprovalRows[9] = {
    {0, "Models", 3003, 3024, 3025},          {1, "Layout & Leicas", 3007, 3023, 3041},
    {6, "Scanning", 3019, 3042, 3017},        {2, "Animation", 3022, 3020, 3021},
    {3, "Color & Rendering", 3028, 3026, 3027}, {8, "Painting/Checking", 3031, 3029, 3030},
    {7, "Special Effects", 3034, 3032, 3033}, {4, "Camera", 3037, 3035, 3036},
    {5, "Shot to Film/Video", 3040, 3038, 3039}};

// ---- Frame -------------------------------------------------------------------

CoverSheetFrame::CoverSheetFrame(MFCCoverSheetWindow* window) : window_(window), sheet_(new QTabWidget) {
    // The frame has to survive being closed, because the window goes on refreshing its pages;
    // closeEvent() hides it for the same reason.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle("Cover Sheet");
    sheet_->setObjectName("MFC_CoverSheet");
    sheet_->setWindowTitle("CoverSheet");
    setWidget(sheet_);
}

void CoverSheetFrame::closeEvent(QCloseEvent* e) {
    // Refusing the event keeps the frame and its controls alive, and to_front() can show them
    // again.
    e->ignore();
    hide();
}

void CoverSheetFrame::focusInEvent(QFocusEvent* e) {
    // The base class handles the event first, then the focus moves on to the tabs so that the
    // keyboard works on the sheet and not on the bare frame.
    QMdiSubWindow::focusInEvent(e);
    sheet_->setFocus();
}

// ---- Window ------------------------------------------------------------------

MFCCoverSheetWindow::MFCCoverSheetWindow(CoverSheet* cover, SceneWindowSet* set, QMdiArea* area)
    : CoverSheetWindow(cover, set) {
    frame_ = new CoverSheetFrame(this);
    // Each build call appends one tab, and a tab's index is used as its Page value by show_page()
    // and by the handler below. Changing the order of these calls would activate the wrong pages.
    build_camera_page();
    build_personnel_page();
    build_special_page();
    build_title_page();
    build_approval_page();
    // Connected only after the tabs exist, because QTabWidget also emits currentChanged when its
    // first tab is added, and that would activate a page while the others are still missing. With
    // frame_ as context, Qt drops the connection when the frame is destroyed.
    QObject::connect(sheet(), &QTabWidget::currentChanged, frame_, [this](int i) {
        if (i >= 0 && i < kPageCount && pages_[i]->on_activated) pages_[i]->on_activated();
    });
    // The area becomes the frame's parent. Without an area the frame has no parent and lives until
    // the destructor deletes it.
    if (area != nullptr) area->addSubWindow(frame_);
    frame_->adjustSize();
    // The size is fixed once all pages are in place, so the hint covers them all, and a stored
    // placement can then move the frame but not resize it.
    frame_->setFixedSize(frame_->sizeHint());
    frame_->hide();
    platform_ = std::make_unique<QtWindowPrimitives>(frame_);
    // The base class gets a plain pointer while platform_ keeps the ownership, so the destructor
    // has to take it back.
    set_platform_window(platform_.get());
    show_page(kApproval);
    // Attaching refreshes every value while the approval page is current. The other pages receive
    // theirs as well but show them on activation, which the next call does for the camera page.
    attach(cover);
    show_page(kCamera);
    restore_layout(*this);
}

MFCCoverSheetWindow::~MFCCoverSheetWindow() {
    // The layout is saved while the frame and its platform window still exist.
    save_layout(*this);
    // platform_ is destroyed before the base class part of this object, so the base must let go of
    // the pointer first.
    set_platform_window(nullptr);
    delete frame_.data();
}

QTabWidget* MFCCoverSheetWindow::sheet() const { return frame_ ? frame_->sheet() : nullptr; }

void MFCCoverSheetWindow::show_page(Page p) {
    // Changing the tab emits currentChanged, which activates the page. For a tab that is already
    // current Qt emits nothing, so the page is activated directly and still gets fresh values.
    if (QTabWidget* s = sheet(); s != nullptr && s->currentIndex() != p) s->setCurrentIndex(p);
    else if (pages_[p] != nullptr && pages_[p]->on_activated) pages_[p]->on_activated();
}

void MFCCoverSheetWindow::to_front() {
    if (!frame_) return;
    // showNormal() brings back a frame that was hidden by closing as well as one that was
    // minimised.
    frame_->showNormal();
    frame_->raise();
    if (QMdiArea* area = frame_->mdiArea()) area->setActiveSubWindow(frame_);
}

void MFCCoverSheetWindow::build_camera_page() {
    auto* page = new CoverSheetPage(sheet(), "MFC_CoverSheet_Camera");
    pages_[kCamera] = page;
    page->add_label("Field Chart", 0, 0);
    page->add_control(3009, CoverSheetPage::kList, 1, 0, "Ratio");
    page->add_control(3000, CoverSheetPage::kEdit, 1, 2);
    page->add_control(3011, CoverSheetPage::kList, 2, 0, "Type");
    page->add_control(3001, CoverSheetPage::kEdit, 3, 0, "Field Size");
    page->add_label("Camera", 4, 0);
    page->add_control(3013, CoverSheetPage::kList, 5, 0, "Ratio");
    page->add_control(3004, CoverSheetPage::kEdit, 5, 2);
    page->add_label("Scene Length", 6, 0);
    page->add_control(3055, CoverSheetPage::kEdit, 7, 0, "Trim at Start");
    page->add_control(3056, CoverSheetPage::kEdit, 8, 0, "Active Length");
    page->add_control(3057, CoverSheetPage::kEdit, 9, 0, "Trim at End");
    page->add_control(3058, CoverSheetPage::kEdit, 10, 0, "Total Length");
    page->add_control(3016, CoverSheetPage::kList, 10, 2);
    page->add_control(3006, CoverSheetPage::kEdit, 11, 0, "Frame Rate");
    page->add_label("fps", 11, 2);
    page->add_control(3018, CoverSheetPage::kEdit, 12, 0, "APeg");
    page->add_label("Offset", 12, 2);
    fill_list(page, 3009, kRatioPresets, 14);
    fill_list(page, 3013, kRatioPresets, 14);
    fill_list(page, 3011, kChartTypes, 3);
    fill_list(page, 3016, kTimeUnits, 3);
    // Lists and edits share this one handler, which sorts them by id. A new control needs a case
    // in camera_changed() and, if it can be edited, an entry in kCameraLocked.
    page->on_changed = [this](int id) { camera_changed(id); };
    page->on_activated = [this] { camera_activated(); };
    sheet()->addTab(page, "Camera Settings");
}

void MFCCoverSheetWindow::build_personnel_page() {
    auto* page = new CoverSheetPage(sheet(), "MFC_CoverSheet_Personal");
    pages_[kPersonnel] = page;
    int row = 0;
    for (const TextRow& r : kPersonnelRows) page->add_control(r.id, CoverSheetPage::kEdit, row++, 0, r.label);
    page->on_changed = [this, page](int id) {
        for (const TextRow& r : kPersonnelRows)
            if (r.id == id) set_text(QORString(page->text(id).toUtf8().constData()), r.item);
    };
    page->on_activated = [this] { lock_controls(kPersonnel); };
    sheet()->addTab(page, "Personnel");
}

void MFCCoverSheetWindow::build_special_page() {
    auto* page = new CoverSheetPage(sheet(), "MFC_CoverSheet_Special");
    pages_[kSpecial] = page;
    page->add_control(kSpecialEdit, CoverSheetPage::kMultiLineEdit, 0, 0);
    page->on_changed = [this, page](int id) {
        if (id == kSpecialEdit) set_text(QORString(page->text(id).toUtf8().constData()), kSpecialItem);
    };
    page->on_activated = [this] { lock_controls(kSpecial); };
    sheet()->addTab(page, "Special Instructions");
}

void MFCCoverSheetWindow::build_title_page() {
    auto* page = new CoverSheetPage(sheet(), "MFC_CoverSheet_Prod");
    pages_[kTitle] = page;
    int row = 0;
    for (const TextRow& r : kTitleRows) page->add_control(r.id, CoverSheetPage::kEdit, row++, 0, r.label);
    page->add_label("CoverSheet", row, 0);
    // The first stamp row shows who last modified the cover sheet and when, the second who created
    // it and when. They are read-only and filled by the two stamp refreshes.
    page->add_control(1057, CoverSheetPage::kReadOnlyEdit, row, 1);
    page->add_control(1055, CoverSheetPage::kReadOnlyEdit, row++, 2);
    page->add_label("Scene", row, 0);
    page->add_control(1058, CoverSheetPage::kReadOnlyEdit, row, 1);
    page->add_control(1056, CoverSheetPage::kReadOnlyEdit, row++, 2);
    page->add_control(kWebPage, CoverSheetPage::kButton, row, 1, "Web Page");
    page->add_control(kSaveAsDefault, CoverSheetPage::kButton, row, 2, "Save As Default");
    page->on_changed = [this, page](int id) {
        // Buttons report through the same callback as the edits, so they are dealt with before the
        // search for a text row.
        if (id == kWebPage) return open_web_page();
        if (id == kSaveAsDefault) {
            save_as_default();
            return;
        }
        for (const TextRow& r : kTitleRows)
            if (r.id == id) set_text(QORString(page->text(id).toUtf8().constData()), r.item);
    };
    page->on_activated = [this] { lock_controls(kTitle); };
    sheet()->addTab(page, "Title");
}

void MFCCoverSheetWindow::build_approval_page() {
    auto* page = new CoverSheetPage(sheet(), "MFC_CoverSheet_Approval");
    pages_[kApproval] = page;
    int row = 0;
    for (const ApprovalRow& r : kApprovalRows) {
        page->add_label(r.label, row, 0);
        page->add_control(r.check, CoverSheetPage::kCheckBox, row, 1);
        page->add_control(r.name, CoverSheetPage::kReadOnlyEdit, row, 2);
        page->add_control(r.date, CoverSheetPage::kReadOnlyEdit, row++, 3);
    }
    page->on_changed = [this](int id) { approval_clicked(id); };
    page->on_activated = [this] { lock_controls(kApproval); };
    sheet()->addTab(page, "Approval");
}

// Enables or disables a page's editable controls to match locked(), then hands the page's values
// to its widgets. For four of the pages this is the whole activation step. The web page and
// default buttons are in no table and therefore stay usable on a locked cover sheet.
void MFCCoverSheetWindow::lock_controls(Page p) {
    CoverSheetPage* page = pages_[p];
    const bool on = !locked();
    switch (p) {
    case kPersonnel: for (const TextRow& r : kPersonnelRows) page->set_enabled(r.id, on); break;
    case kTitle: for (const TextRow& r : kTitleRows) page->set_enabled(r.id, on); break;
    case kSpecial: page->set_enabled(kSpecialEdit, on); break;
    case kApproval: for (const ApprovalRow& r : kApprovalRows) page->set_enabled(r.check, on); break;
    case kCamera: for (int id : kCameraLocked) page->set_enabled(id, on); break;
    default: break;
    }
    page->transfer_to_controls();
}

void MFCCoverSheetWindow::camera_activated() {
    CoverSheetPage* page = pages_[kCamera];
    CoverSheet* cover = cover_sheet();
    if (cover == nullptr) return;
    page->set_index(3009, cover->field_chart_type());
    page->set_index(3011, cover->chart_units());
    // A ratio can be typed only under preset 0, "User Defined"; with another preset the edit just
    // shows the ratio.
    page->set_enabled(3000, cover->field_chart_type() == 0);
    page->set_index(3016, cover->length_unit());
    page->set_index(3013, cover->camera_type());
    page->set_enabled(3004, cover->camera_type() == 0);
    page->set_text(3004, number_text(cover->camera_ratio()));
    refresh_lengths();
    // Called only when locked, because on an unlocked cover sheet lock_controls() would enable
    // every camera control, including the two ratio edits that a preset has just disabled.
    if (locked()) lock_controls(kCamera);
    page->transfer_to_controls();
}

void MFCCoverSheetWindow::camera_changed(int id) {
    CoverSheetPage* page = pages_[kCamera];
    CoverSheet* cover = cover_sheet();
    if (cover == nullptr) return;
    const QString text = page->text(id);
    const QORString typed(text.toUtf8().constData());
    switch (id) {
    case 3009:
        set_field_chart_ratio_preset(page->index(id));
        // The state is taken from the cover sheet and not from the list, so it follows the preset
        // actually in force if the setter refused the new one.
        page->set_enabled(3000, cover->field_chart_type() == 0);
        refresh_field_chart_ratio();
        break;
    case 3011:
        if (page->index(id) != cover->chart_units()) set_field_chart_type(page->index(id));
        break;
    case 3013:
        // Choosing the entry that is already in force must not count as an edit.
        if (page->index(id) != cover->camera_type()) {
            set_camera_ratio_preset(page->index(id));
            page->set_enabled(3004, cover->camera_type() == 0);
            refresh_camera_ratio();
        }
        break;
    case 3016:
        if (page->index(id) != cover->length_unit()) set_time_unit(page->index(id));
        break;
    case 3001: set_field_size(typed_int(text)); break;
    case 3018: set_centre_offset(typed_number(text)); break;
    case 3000: set_field_chart_ratio(typed_number(text)); break;
    case 3004: set_camera_ratio(typed_number(text)); break;
    case 3006: set_frame_rate(typed_int(text)); break;
    // Times are passed on as typed, because their meaning depends on the current unit: "3'4" is 52
    // frames when the unit is feet.
    case 3055: set_trim_start_text(typed); break;
    case 3057: set_trim_end_text(typed); break;
    case 3056: set_active_length_text(typed); break;
    case 3058: set_scene_length_text(typed); break;
    default: break;
    }
}

void MFCCoverSheetWindow::approval_clicked(int id) {
    CoverSheetPage* page = pages_[kApproval];
    for (const ApprovalRow& r : kApprovalRows) {
        if (r.check != id) continue;
        // The click has already flipped the box, so this is the new state: ticked means approve at
        // once, cleared means ask before revoking.
        if (page->checked(id)) {
            set_approval(r.approval, true);
        } else if (alert_choice3(QORMessage("coversheet/RevokeQuery"), QORMessage("base/Alert"), QORMessage("base/Yes"),
                                 QORMessage("base/No")) == 1) {
            set_approval(r.approval, false);
        } else {
            // The answer was not Yes, so the tick that the click removed is put back and the
            // approval stays.
            page->set_checked(id, true);
        }
        // Read back from the cover sheet after either outcome, so that box, name and date show
        // what was really recorded.
        refresh_approval(r.approval);
        return;
    }
}

// ---- Refresh -----------------------------------------------------------------

void MFCCoverSheetWindow::refresh_approval(int index) {
    CoverSheet* cover = cover_sheet();
    CoverSheetPage* page = pages_[kApproval];
    for (const ApprovalRow& r : kApprovalRows) {
        if (r.approval != index || cover == nullptr) continue;
        const Approval* a = cover->approval_record(index);
        // A missing record counts as not approved. Name and date are then emptied, so a revoked
        // approval leaves no trace of its former signer on the page.
        const bool approved = a != nullptr && a->approved;
        page->set_checked(r.check, approved);
        page->set_enabled(r.check, !locked());
        page->set_text(r.name, approved ? QString::fromUtf8(a->user.c_str()) : QString());
        page->set_text(r.date, approved ? QString::fromUtf8(a->date.format(3).c_str()) : QString());
    }
}

// Finds the page and control of a text item, the reverse of the lookup in the pages' handlers.
// Item 13 gives the personnel page and control 3012. When it returns false, page and id are left
// as they were.
bool MFCCoverSheetWindow::text_control(int item, Page& page, int& id) const {
    for (const TextRow& r : kTitleRows)
        if (r.item == item) return page = kTitle, id = r.id, true;
    for (const TextRow& r : kPersonnelRows)
        if (r.item == item) return page = kPersonnel, id = r.id, true;
    if (item == kSpecialItem) return page = kSpecial, id = kSpecialEdit, true;
    return false;
}

void MFCCoverSheetWindow::refresh_text(int index) {
    Page p = kTitle;
    int id = 0;
    if (cover_sheet() == nullptr || !text_control(index, p, id)) return;
    pages_[p]->set_text(id, QString::fromUtf8(cover_sheet()->text(index).c_str()));
}

void MFCCoverSheetWindow::refresh_lengths() {
    CoverSheet* cover = cover_sheet();
    if (cover == nullptr) return;
    CoverSheetPage* page = pages_[kCamera];
    // The four lengths are written together because they depend on each other and on the unit: a
    // new trim also alters the active length, and a new unit alters all four texts.
    page->set_text(3055, QString::fromUtf8(format_time(cover->trim_start()).c_str()));
    page->set_text(3057, QString::fromUtf8(format_time(cover->trim_end()).c_str()));
    page->set_text(3058, QString::fromUtf8(format_time(scene_length()).c_str()));
    page->set_text(3056, QString::fromUtf8(format_time(active_length()).c_str()));
}

void MFCCoverSheetWindow::refresh_time_unit() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_index(3016, cover_sheet()->length_unit());
}

void MFCCoverSheetWindow::refresh_scene_stamp() {
    if (CoverSheet* cover = cover_sheet()) {
        // Creation goes to the row labelled "Scene", modification to the row labelled
        // "CoverSheet".
        pages_[kTitle]->set_text(1056, stamp_text(cover->created()));
        pages_[kTitle]->set_text(1058, QString::fromUtf8(cover->created_by().c_str()));
    }
}

void MFCCoverSheetWindow::refresh_cover_sheet_stamp() {
    if (CoverSheet* cover = cover_sheet()) {
        pages_[kTitle]->set_text(1055, stamp_text(cover->modified()));
        pages_[kTitle]->set_text(1057, QString::fromUtf8(cover->modified_by().c_str()));
    }
}

void MFCCoverSheetWindow::refresh_frame_rate() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_text(3006, QString::number(cover_sheet()->frame_rate()));
}

void MFCCoverSheetWindow::refresh_field_size() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_text(3001, QString::number(cover_sheet()->field_size()));
}

void MFCCoverSheetWindow::refresh_field_chart_ratio_preset() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_index(3009, cover_sheet()->field_chart_type());
}

void MFCCoverSheetWindow::refresh_field_chart_type() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_index(3011, cover_sheet()->chart_units());
}

void MFCCoverSheetWindow::refresh_field_chart_ratio() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_text(3000, number_text(cover_sheet()->field_chart_ratio()));
}

void MFCCoverSheetWindow::refresh_camera_ratio() {
    if (cover_sheet() == nullptr) return;
    // The list is set along with the number, because typing a ratio turns the type into 0 and the
    // list has to follow.
    pages_[kCamera]->set_index(3013, cover_sheet()->camera_type());
    pages_[kCamera]->set_text(3004, number_text(cover_sheet()->camera_ratio()));
}

void MFCCoverSheetWindow::refresh_centre_offset() {
    if (cover_sheet() != nullptr) pages_[kCamera]->set_text(3018, number_text(cover_sheet()->apeg_offset()));
}
