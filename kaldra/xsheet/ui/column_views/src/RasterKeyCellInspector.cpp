/*
 * Shows the image name of the inspected raster keys and lets the user replace their files.
 * Refreshing turns the keys into a name and a button state, which update_data() copies to the
 * widgets. The button leads to replace_images(), which deals chosen files out to the keys in
 * order, testing each file by loading it. It asks for more files when a choice runs out before the
 * keys do, and refreshes the page on the way out.
 */
#include "RasterKeyCellInspector.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "AlertHandler.h"
#include "ControlResizer.h"
#include "FileRequester.h"
#include "InspectedSubColumns.h"
#include "KeyCell.h"
#include "PageMinimumSize.h"
#include "QORMessage.h"
#include "QORPixmap.h"
#include "QORPixmapReader.h"
#include "QORPixmapRegistry.h"
#include "RasterSeqSubColumn.h"
#include "RasterSeqViews.h"
#include "SubColumnView.h"
#include "XSheetCanvas.h"

QORStringSet image_read_extensions() {
    QORStringSet types;
    for (const char* ext : readable_extensions()) types.add_unique(ext);
    return types;
}

bool image_file_readable(const QORString& path) {
    // Finding a reader for the path does not prove the file is intact, so the image is loaded into
    // a throwaway pixmap and must have a size.
    std::unique_ptr<QORPixmapReader> reader(find_pixmap_reader(path));
    if (reader == nullptr) return false;
    QORPixmap pixmap(1, 1, QORPixmap::type_for(4, 8));
    return reader->load(&pixmap, true, 0, false, false) && pixmap.width() > 0 && pixmap.height() > 0;
}

MFCRasterKeyCellInspector::MFCRasterKeyCellInspector(RasterKeyCellInspector& owner)
    : name_(new QLabel(QStringLiteral("Image Name"))), replace_(new QPushButton(QStringLiteral("Replace..."))) {
    auto* layout = new QVBoxLayout(this);
    name_->setObjectName(QString::number(kImageName));
    replace_->setObjectName(QString::number(kReplace));
    layout->addWidget(name_);
    layout->addWidget(replace_);
    auto* reference = new QLabel(QStringLiteral("Static"), this);
    reference->setObjectName(QString::number(kReference));
    reference->setEnabled(false);
    reference->hide();
    layout->addStretch(1);
    // The owner holds the page through page_, so the captured reference stays valid as long as the
    // button.
    connect(replace_, &QPushButton::clicked, this, [&owner] { owner.replace_images(); });
    // Brings the widgets in line with the page's starting values.
    update_data(false);
}

void MFCRasterKeyCellInspector::update_data(bool save) {
    if (save) return;  // nothing on the page is typed into
    name_->setText(QString::fromUtf8(image_name.c_str()));
    replace_->setEnabled(replace_enabled);
}

RasterKeyCellInspector& RasterKeyCellInspector::instance() {
    static auto* one = new RasterKeyCellInspector;  // kept for the process
    return *one;
}

// The resizer measures the page, so page_ has to be declared before resizer_.
RasterKeyCellInspector::RasterKeyCellInspector()
    : page_(std::make_unique<MFCRasterKeyCellInspector>(*this)), resizer_(page_minimum_size(*page_)) {}

RasterKeyCellInspector::~RasterKeyCellInspector() = default;

std::vector<KeyCell*> RasterKeyCellInspector::inspected() const { return key_cells_of(this, inspected_key_cells()); }

void RasterKeyCellInspector::refresh_page(const std::vector<KeyCell*>& items) {
    const std::vector<KeyCell*> keys = key_cells_of(this, items);
    page_->image_name = QORString("");
    page_->replace_enabled = false;
    // A lone key without an image name leaves the text empty and the button off. Several keys turn
    // the button on without a look at their names.
    if (keys.size() == 1) {
        const QORString name = RasterSeqKeyCellView::image_name_of(*keys.front());
        if (!name.is_empty()) {
            page_->image_name = name;
            page_->replace_enabled = true;
        }
    } else if (keys.size() > 1) {
        page_->image_name = QORString("(Multiple images)");
        page_->replace_enabled = true;
    }
    page_->update_data(false);
    set_needs_refresh(false);
}

void RasterKeyCellInspector::replace_images() {
    const QORStringSet types = image_read_extensions();
    std::unique_ptr<FileRequester> requester;
    bool paths_left = false;
    // A choice of nothing but unreadable files ends the command rather than asking for ever.
    bool readable_in_choice = false;
    for (KeyCell* k : inspected()) {
        auto* data = dynamic_cast<RasterSeqCellData*>(k->stored_data());
        // A key without raster data is passed over and uses up no file.
        if (data == nullptr) continue;
        QORString path;
        for (bool found = false; !found;) {
            // With three keys and the readable files A and B, the first key takes A and the second
            // B. For the third, next_path() fails, and this opens a new requester.
            if (requester == nullptr || !paths_left) {
                if (requester != nullptr && !readable_in_choice) {
                    refresh();
                    return;
                }
                requester = std::make_unique<FileRequester>(QORString("Replace image(s)"));
                requester->set_multiple(true);
                // The flag describes the current choice, so it starts again with each requester.
                readable_in_choice = false;
                // Cancelling ends the whole command, but keys dealt with so far keep their new
                // files.
                if (!requester->choose_types(types) || requester->selection_count() == 0) {
                    refresh();
                    return;
                }
            }
            paths_left = requester->next_path();
            // The choice is used up. Going round again with paths_left false asks for another one
            // for the same key.
            if (!paths_left) continue;
            path = requester->current_path();
            found = image_file_readable(path);
            // The name is a parameter, never part of the format.
            if (!found) alert(QORMessage("kalimage/InvalidFile", path));
        }
        readable_in_choice = true;
        data->set_file_name(path);
        data->changed();
        if (SubColumnView* view = SubColumnView::view_of(k->subcolumn())) {
            // The new name may need a different layout, so ask for that as well as a redraw.
            view->request_layout();
            if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
        }
    }
    refresh();
}
