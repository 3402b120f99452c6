// The raster-sequence key's "Key" page: the image name of the inspected key
// (or "(Multiple images)") and "Replace...", which hands the files chosen in
// "Replace image(s)" to the inspected keys in order, asking again while keys
// remain. One back-end per program, owning its page.
#pragma once
#include <QWidget>
#include <memory>

#include "InspectorPage.h"
#include "KeyCellInspector.h"
#include "QORString.h"
#include "QORStringSet.h"

class KeyCell;
class QLabel;
class QPushButton;
class RasterKeyCellInspector;

// The image file types the program reads, for file dialogs.
QORStringSet image_read_extensions();
// Whether the file is an image the program can read (its header reads).
bool image_file_readable(const QORString& path);

// Dialog 310: the name text (3161) and the button (3160).
class MFCRasterKeyCellInspector : public QWidget {
public:
    enum : int { kReplace = 3160, kImageName = 3161, kReference = 1002 };
    explicit MFCRasterKeyCellInspector(RasterKeyCellInspector& owner);
    void update_data(bool save);

    QORString image_name;
    bool replace_enabled = false;

private:
    QLabel* name_;
    QPushButton* replace_;
};

class RasterKeyCellInspector : public KeyCellInspector, public InspectorPage {
public:
    static RasterKeyCellInspector& instance();
    RasterKeyCellInspector();
    ~RasterKeyCellInspector() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer_.get(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* page_widget() override { return page_.get(); }
    void refresh() override { inspect(); }
    // The image name of the one raster key among the items, "(Multiple
    // images)" for several; "Replace..." only with keys that have images.
    void refresh_page(const std::vector<KeyCell*>& items) override;
    std::vector<KeyCell*> inspected() const;
    // A file that is no readable image is reported ("kalimage/InvalidFile")
    // and the key waits for the next one; cancelling stops, keeping what was replaced.
    void replace_images();
    MFCRasterKeyCellInspector& page() { return *page_; }

private:
    std::unique_ptr<MFCRasterKeyCellInspector> page_;
    std::unique_ptr<ControlResizer> resizer_;
};
