// The cover-sheet window on the platform: an MDI child frame titled "Cover
// Sheet" holding a tabbed sheet of five pages (Camera Settings, Personnel,
// Special Instructions, Title, Approval) that show the cover sheet's values
// and hand every change to the portable window.
#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "CoverSheetWindow.h"
#include "CoverSheetWindowSeam.h"

class CoverSheetPage;
class QMdiArea;
class QTabWidget;
class QtWindowPrimitives;

class MFCCoverSheetWindow;

// The MDI child: closing only hides it.
class CoverSheetFrame : public QMdiSubWindow {
public:
    explicit CoverSheetFrame(MFCCoverSheetWindow* window);
    MFCCoverSheetWindow* window() const { return window_; }
    QTabWidget* sheet() const { return sheet_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    MFCCoverSheetWindow* window_;
    QTabWidget* sheet_;
};

class MFCCoverSheetWindow : public CoverSheetWindow, public CoverSheetWindowSeam {
public:
    enum Page { kCamera, kPersonnel, kSpecial, kTitle, kApproval, kPageCount };
    // Approval i's row: check box, name and date controls.
    struct ApprovalRow {
        int approval;
        const char* label;
        int check, name, date;
    };
    static const ApprovalRow kApprovalRows[9];

    // In the area's client; without an area the frame stands alone.
    MFCCoverSheetWindow(CoverSheet* cover, SceneWindowSet* set, QMdiArea* area);
    ~MFCCoverSheetWindow() override;
    // The stored placement moves the frame and keeps its size.
    bool is_resizable() const override { return false; }

    void refresh_approval(int index) override;
    void refresh_text(int index) override;
    void refresh_lengths() override;
    void refresh_time_unit() override;
    void refresh_scene_stamp() override;
    void refresh_cover_sheet_stamp() override;
    void refresh_frame_rate() override;
    void refresh_field_size() override;
    void refresh_field_chart_ratio_preset() override;
    void refresh_field_chart_type() override;
    void refresh_field_chart_ratio() override;
    void refresh_camera_ratio() override;
    void refresh_centre_offset() override;

    CoverSheetFrame* frame() const { return frame_.data(); }
    QTabWidget* sheet() const;
    CoverSheetPage* page(Page p) const { return pages_[p]; }
    void show_page(Page p);
    // CoverSheetWindowSeam.
    QORWindow* layout_window() const override { return const_cast<MFCCoverSheetWindow*>(this); }
    void to_front() override;
    // Installs the maker in the window sets; the library does it at start-up.
    static void install();

private:
    void build_camera_page();
    void build_personnel_page();
    void build_special_page();
    void build_title_page();
    void build_approval_page();
    void camera_changed(int id);
    void camera_activated();
    void approval_clicked(int id);
    // The page and control that show text item i; false for items not shown.
    bool text_control(int item, Page& page, int& id) const;
    void lock_controls(Page p);

    QPointer<CoverSheetFrame> frame_;
    std::unique_ptr<QtWindowPrimitives> platform_;
    CoverSheetPage* pages_[kPageCount] = {};
};
