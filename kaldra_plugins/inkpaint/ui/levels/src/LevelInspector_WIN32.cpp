/*
 * Shows drawings as a one-column list in an MDI child window, where the user can copy or drag them
 * or act on them through an optional button bar. Rows live in the model and arrive singly or as a
 * batch held in pending_ until end_entries(). The view and the bar send keys, clicks and drags
 * back to the inspector, which reads the selection as sorted row numbers. A drag first copies the
 * selection, then carries a payload with the column's name, while a held digit key picks the
 * cursor.
 */
#include "LevelInspector_WIN32.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <iostream>

#include "AlertHandler.h"
#include "ClipboardService.h"
#include "DopingSubColumn.h"
#include "LevelDropPayload.h"
#include "WindowLayoutManager.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "QtWindowPrimitives.h"
#include "XSheetDropTarget.h"

namespace {

QMdiArea* program_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    return app != nullptr && app->main_frame() != nullptr ? app->main_frame()->mdi_area() : nullptr;
}

// Whether the selected rows form one run: places where a selected row is
// followed by an unselected one, plus one when the last row is selected, below 2.
bool contiguous(const std::vector<int>& rows, int count) {
    // rows must be ascending, since each entry is compared only with the next. With 5 rows,
    // selecting 1, 2 and 3 gives 1 break; selecting 0, 1 and 4 gives 2 and is refused.
    int breaks = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool last = rows[i] == count - 1;
        const bool followed = i + 1 < rows.size() && rows[i + 1] == rows[i] + 1;
        if (last || !followed) ++breaks;
    }
    return breaks < 2;
}

// Keeps a drag's copy cursor that of the digit held.
class DigitCursor : public QObject {
public:
    // Filtering on the application catches keys sent to any object. Only references are kept, so
    // drag and source must outlive this object.
    DigitCursor(QDrag& drag, const MFCLevelInspectorDropSource& source) : drag_(drag), source_(source) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    // With no digit from 2 to 9 held the resource is 0 and the pixmap null, which makes Qt use its
    // own copy cursor.
    void apply() {
        const int resource = source_.GiveFeedback(kDropCopy);
        drag_.setDragCursor(MFCLevelInspectorDropSource::cursor_picture(resource), Qt::CopyAction);
    }

protected:
    // The event still goes on to its receiver. The queued call runs later from the event loop, and
    // Qt drops it if this object is gone by then.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // After the key's own handling has noted it.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, e);
    }

private:
    QDrag& drag_;
    const MFCLevelInspectorDropSource& source_;
};

}  // namespace

// ---- Model -----------------------------------------------------------------

int LevelInspectorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LevelInspectorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return r.text;
    if (role == Qt::DecorationRole && r.state >= 0 && r.state <= 2) return state_icon(r.state);
    return {};
}

QVariant LevelInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("Drawings");
    return {};
}

Qt::ItemFlags LevelInspectorModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

void LevelInspectorModel::set_rows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Qt needs the insertion announced before the vector grows: with 3 rows, n is 3 and the new row
// lands at index 3.
void LevelInspectorModel::append(Row row) {
    const int n = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(std::move(row));
    endInsertRows();
}

QIcon LevelInspectorModel::state_icon(int state) {
    // Grey for grayscale only, blue for inked, green for painted: drawn once.
    static const std::array<QIcon, 3> icons = [] {
        const QColor colours[3] = {QColor(140, 140, 140), QColor(40, 90, 200), QColor(40, 160, 70)};
        QIcon out[3];
        for (int s = 0; s < 3; ++s) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setBrush(colours[s]);
            g.setPen(Qt::black);
            g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            out[s] = QIcon(p);
        }
        return std::array<QIcon, 3>{out[0], out[1], out[2]};
    }();
    return state >= 0 && state <= 2 ? icons[state] : QIcon();
}

// ---- List view, bar and frame ---------------------------------------------

MFCLevelInspectorListView::MFCLevelInspectorListView(LevelInspector_WIN32& inspector) : inspector_(inspector) {
    setObjectName(QStringLiteral("LevelInspectorList"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
}

// Arrows, Page Up and similar keys carry no printable text, so they still reach QTreeView and move
// the selection.
void MFCLevelInspectorListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        inspector_.copy_command();
        return;
    }
    // Typed characters do not search the list.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) return;
    QTreeView::keyPressEvent(event);
}

void MFCLevelInspectorListView::startDrag(Qt::DropActions) { inspector_.begin_drag(); }

MFCLevelInspectorBar::MFCLevelInspectorBar(LevelInspector_WIN32& inspector) : inspector_(inspector) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    auto make = [&](int id, const char* text, auto action) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::number(id));
        QObject::connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    rename_ = make(kRename, "Rename", [this] { inspector_.rename_drawings(); });
    match_ = make(kMatch, "Match", [this] { inspector_.match_drawings(); });
    remove_ = make(kRemove, "Remove", [this] { inspector_.remove(2); });
}

QPushButton* MFCLevelInspectorBar::button(int id) const {
    return id == kRename ? rename_ : id == kMatch ? match_ : id == kRemove ? remove_ : nullptr;
}

// Remove also needs a selection and looks only at its topmost row: with rows 2 and 5 selected, row
// 2 decides, and a state of -1 there disables the button.
void MFCLevelInspectorBar::update_buttons() {
    const auto& rows = inspector_.model().rows();
    const bool any = !rows.empty();
    rename_->setEnabled(any);
    match_->setEnabled(any);
    const std::vector<int> selected = inspector_.selected_rows();
    remove_->setEnabled(any && !selected.empty() && rows[static_cast<std::size_t>(selected.front())].state != -1);
}

MFCLevelInspectorFrame::MFCLevelInspectorFrame(LevelInspector_WIN32& inspector, bool with_bar) {
    setObjectName(QStringLiteral("LevelInspectorFrame"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromLatin1(LevelInspector_WIN32::kTitle));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    view_ = new MFCLevelInspectorListView(inspector);
    // The selection model and the header section exist only once a model is set, so this precedes
    // the resize and the connections.
    view_->setModel(&inspector.model());
    view_->header()->resizeSection(0, 80);
    column->addWidget(view_, 1);
    if (with_bar) {
        bar_ = new MFCLevelInspectorBar(inspector);
        column->addWidget(bar_);
        QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, bar_,
                         [this] { bar_->update_buttons(); });
        // A model reset clears the selection without emitting selectionChanged, so the buttons
        // need this signal too.
        QObject::connect(&inspector.model(), &QAbstractItemModel::modelReset, bar_, [this] { bar_->update_buttons(); });
        bar_->update_buttons();
    }
    setWidget(content);
    resize(220, 360);
}

// Closing only hides the frame; the inspector owns it and deletes it in its own destructor.
void MFCLevelInspectorFrame::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}

// ---- The inspector ----------------------------------------------------------

LevelInspector_WIN32::LevelInspector_WIN32(bool with_bar) {
    name = kTitle;
    frame_ = new MFCLevelInspectorFrame(*this, with_bar);
    platform_ = std::make_unique<QtWindowPrimitives>(frame_);
    set_platform_window(platform_.get());
}

LevelInspector_WIN32::~LevelInspector_WIN32() {
    // If no layout was ever restored, nothing is saved, so the stored placement is not replaced by
    // a default one.
    if (layout_restored_) {
        save_layout(*this);
        forget_layout(*this);
    }
    // The platform window is detached before the frame it wraps is deleted, and the frame leaves
    // its MDI area first.
    set_platform_window(nullptr);
    if (frame_ != nullptr && frame_->mdiArea() != nullptr) frame_->mdiArea()->removeSubWindow(frame_);
    delete frame_;
}

void LevelInspector_WIN32::show_and_refresh() {
    QMdiArea* area = program_area();
    // Without an area the frame shows as a window of its own, and restoring the layout waits for a
    // later call that finds one.
    if (area != nullptr && frame_->mdiArea() != area) area->addSubWindow(frame_);
    frame_->show();
    // The stored placement, once the frame is in the application's frame.
    if (!layout_restored_ && area != nullptr) {
        restore_layout(*this);
        layout_restored_ = true;
    }
    frame_->raise();
    refresh();
}

// During a batch this also discards the queued rows, so end_entries() delivers just the entries
// added afterwards.
void LevelInspector_WIN32::clear_entries() {
    pending_.clear();
    if (!model_.rows().empty()) model_.set_rows({});
}

void LevelInspector_WIN32::add_entry(const QORString& name, int state) {
    LevelInspectorModel::Row row{QString::fromUtf8(name.c_str()), state};
    if (batching_)
        pending_.push_back(std::move(row));
    else
        model_.append(std::move(row));
}

// Starts from the present rows, so a batch adds to them: 3 rows plus 200 entries end as one reset
// to 203 rows, not 200 insertions.
void LevelInspector_WIN32::begin_entries() {
    batching_ = true;
    pending_ = model_.rows();
}

void LevelInspector_WIN32::end_entries() {
    batching_ = false;
    model_.set_rows(std::move(pending_));
    pending_.clear();
}

// The selection model promises no row order, so the result is sorted; contiguous() and the uses of
// front() and back() depend on it.
std::vector<int> LevelInspector_WIN32::selected_rows() const {
    std::vector<int> rows;
    if (frame_ == nullptr || frame_->list_view()->selectionModel() == nullptr) return rows;
    for (const QModelIndex& i : frame_->list_view()->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Returns the names of all rows and marks the chosen run by first and last, both inclusive. With 5
// rows and 1 to 3 selected, it gives five names, first 1 and last 3; with nothing selected, 0 and
// 4. An empty list or a selection with gaps returns null and leaves both at -1.
std::unique_ptr<NameList> LevelInspector_WIN32::selection(int& first, int& last) {
    first = last = -1;
    const auto& rows = model_.rows();
    const int count = static_cast<int>(rows.size());
    if (count == 0) return nullptr;
    std::vector<int> selected = selected_rows();
    if (selected.empty()) {
        first = 0;
        last = count - 1;
    } else if (!contiguous(selected, count)) {
        alert(QORMessage("kalinkpaint/MustBeContiguous"));
        return nullptr;
    } else {
        first = selected.front();
        last = selected.back();
    }
    std::vector<QORString> names;
    names.reserve(rows.size());
    for (const auto& r : rows) names.push_back(drawing_part(QORString(r.text.toUtf8().constData())));
    return std::make_unique<TextNameList>(std::move(names));
}

// Unlike selection(), this accepts gaps and returns just the selected names, in row order. An
// empty list gives null whatever all_if_none says.
std::unique_ptr<QORLinkedList> LevelInspector_WIN32::selected_names(bool all_if_none) {
    const auto& rows = model_.rows();
    if (rows.empty()) return nullptr;
    std::vector<int> selected = selected_rows();
    if (selected.empty()) {
        if (!all_if_none) return nullptr;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) selected.push_back(i);
    }
    auto out = std::make_unique<QORLinkedList>(true);
    for (int i : selected)
        out->append(new QORString(drawing_part(QORString(rows[static_cast<std::size_t>(i)].text.toUtf8().constData()))));
    return out;
}

// Copies the full row text, where selected_names() takes only its drawing_part().
void LevelInspector_WIN32::copy_command() {
    const std::vector<int> selected = selected_rows();
    std::cerr << "No of selected items is " << selected.size() << "\n";
    for (int i : selected) std::cerr << "Item " << i << " is selected\n";
    if (selected.empty()) return;
    auto texts = std::make_unique<QORLinkedList>(true);
    for (int i : selected)
        texts->append(new QORString(model_.rows()[static_cast<std::size_t>(i)].text.toUtf8().constData()));
    copy_selection(std::move(texts));
}

// The copy is made even when there is no column and the drag is given up. The payload names the
// parent column if there is one, otherwise the column itself.
void LevelInspector_WIN32::begin_drag() {
    copy_command();
    DopingSubColumn* c = column();
    if (c == nullptr) return;
    const SubColumn* owner = c->parent() != nullptr ? c->parent() : c;
    const QORString* name = owner->name();
    last_drag_ = {{kLevelDropFormat, level_drop_payload(name != nullptr ? name->c_str() : "")}};
    const MFCLevelInspectorDropSource source;
    // Points at a local object, so it is valid only during the drag and is cleared before
    // returning.
    source_ = &source;
    if (runner_ != nullptr) {
        runner_->run_drag(last_drag_, kDropCopy);
    } else {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : last_drag_)
            data->setData(QString::fromStdString(format_mime_type(format)),
                          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        auto* drag = new QDrag(frame_->list_view());
        drag->setMimeData(data);
        // Digit keys pressed or let go during the drag change its cursor.
        DigitCursor follow(*drag, source);
        // Covers a digit already held when the drag starts, since the filter sees only later key
        // events.
        follow.apply();
        drag->exec(Qt::CopyAction);
    }
    source_ = nullptr;
}

// Holding 8 gives kResources[8], which is 107. No digit, 0 or 1, or an effect without the copy bit
// gives 0.
int MFCLevelInspectorDropSource::GiveFeedback(int effect) const {
    static constexpr int kResources[10] = {0, 0, 105, 104, 106, 108, 109, 111, 107, 110};
    const int digit = XSheetDropTarget::held_spacing();
    return (effect & kDropCopy) != 0 && digit >= 2 && digit <= 9 ? kResources[digit] : 0;
}

// kDigits reverses the table in GiveFeedback(), so both must change together: 107 - 104 is 3, and
// kDigits[3] is 8. Other resources give a null pixmap.
QPixmap MFCLevelInspectorDropSource::cursor_picture(int resource) {
    static constexpr int kDigits[] = {3, 2, 4, 8, 5, 6, 9, 7};  // resources 104 to 111
    if (resource < 104 || resource > 111) return {};
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(Qt::white);
    g.drawRect(QRect(8, 8, 15, 15));
    g.drawText(QRect(8, 8, 15, 15), Qt::AlignCenter, QString::number(kDigits[resource - 104]));
    g.drawLine(0, 0, 7, 7);
    return p;
}
