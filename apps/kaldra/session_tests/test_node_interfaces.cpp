// The node types' interface modules in the program: the raster image
// column's panel and the receiver's page in the Properties window for the
// selected node's column, "Import Image" with files and a ".seq" folder and
// its lengthen question answered both ways, a receiver tuned in one undo
// step, and the null joint's dot in the scene-graph window.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "CNodeGraph.h"
#include "CNodeNullTransform.h"
#include "CNodeRasterImage.h"
#include "CNodeUniversalTransmitter.h"
#include "Column.h"
#include "InspectorWindow.h"
#include "KeyCell.h"
#include "NodeGraphCanvas.h"
#include "PanelColumnUI.h"
#include "ProgramSession.h"
#include "QORFileDialog.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtPanelPeer.h"
#include "RasterImageRegistrar.h"
#include "RasterImageUIHooks.h"
#include "RasterNodePanel.h"
#include "RasterSeqSubColumn.h"
#include "SceneGraphFrame.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "XSheet.h"

namespace {

// Answers each file dialog with the next list of paths, typed at once.
struct NodeUiFiles : FileDialogRunner {
    // One entry per dialog, in the order the dialogs open; the paths inside an entry are chosen
    // together in that dialog.
    std::vector<std::vector<std::string>> answers;
    std::vector<std::string> titles;
    int run(QORFileDialog& d) override {
        // The title is recorded before the answer is looked up, so the size of titles is also the
        // number of this dialog: the first one makes it 1 and reads answers[0]. A dialog beyond
        // the last answer is rejected, which is how an empty list plays a cancel.
        titles.push_back(d.windowTitle().toStdString());
        if (titles.size() > answers.size()) return QDialog::Rejected;
        QString typed;
        // Paths are quoted and parted by spaces, so two files become "a.bmp" "b.bmp" in the name
        // box and a path with spaces stays whole.
        for (const std::string& p : answers[titles.size() - 1]) typed += "\"" + QString::fromStdString(p) + "\" ";
        if (auto* name = d.findChild<QLineEdit*>("fileNameEdit")) name->setText(typed.trimmed());
        d.accept();
        return d.result();
    }
};

// The fill is needed because a new QImage has uninitialised pixels. A failed ASSERT returns from
// this helper alone; the calling test records the failure and goes on.
void nodeui_write_image(const std::string& path) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

}  // namespace

class NodeInterfaces : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_NE(open_sample_sheet(), nullptr);
        ASSERT_TRUE(show_properties());
    }
    void TearDown() override {
        // A test may have put in a runner that is a local of its own body, gone by now, so the
        // fixture's runner goes back before the base class closes down.
        set_file_dialog_runner(&dialogs);
        ProgramSession::TearDown();
    }
    XSheet& sheet() { return *app->scene_window_set()->scene()->xsheet(); }
    SceneGraphWindow& graph_window() {
        return dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view())->window();
    }
    // A node of the prototype's class added in the scene-graph window, as a
    // drop from the node panel adds it: one undo step.
    template <class T>
    T* add_node(const Vector2& at) {
        // The prototype dies when this call returns, so tests keep the node that add_node hands
        // back. That is null when no node was added, as after a cancelled file dialog.
        T prototype;
        auto* n = dynamic_cast<T*>(graph_window().add_node(&prototype, at));
        update();
        return n;
    }
    void update() {
        settle();
        app->update_all_windows();
        settle();
    }
    // The nodes alone selected in the scene-graph window, as clicks on their
    // glyphs select them (their columns with them).
    void select_nodes(const std::vector<CNode*>& nodes) {
        CNodeGraph& graph = *app->current_scene()->graph();
        // Clearing all the flags first makes the selection exactly the given list, so an empty
        // list deselects everything. The graph is told once, after the last flag is set.
        for (QORLinkOb* l = graph.nodes().head(); l != nullptr; l = l->next()) static_cast<CNode*>(l->object())->set_selected(false);
        for (CNode* n : nodes) n->set_selected(true);
        graph.selection_changed();
        // Built like a real release: the left button is the one that changed and no button is
        // still down. sendEvent delivers it at once, so it has been handled before update runs.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(app->main_frame(), &release);
        update();
    }
    // Whether the Properties window shows the widget.
    static bool in_properties(QWidget* control) {
        QMdiSubWindow* f = inspector_window().frame();
        // isVisibleTo asks whether the control would show if the frame did, so a control on a
        // hidden page fails while the frame itself need not be on screen. A null control gives
        // false, which lets callers pass a failed lookup straight in.
        return control != nullptr && f != nullptr && f->isAncestorOf(control) && control->isVisibleTo(f);
    }
    QAbstractButton* panel_control(int id) {
        // The button is looked up by id in the panel's Qt peer; the result is null when there is
        // no peer or when the control is not a button.
        auto* peer = static_cast<QtPanelPeer*>(RasterImageRegistrar::column_ui()->panel()->peer());
        return peer != nullptr ? qobject_cast<QAbstractButton*>(peer->control(id)) : nullptr;
    }
    static int keys_of(CNodeRasterImage* n) {
        int count = 0;
        for (KeyCell* k = n->sequence()->first_key_cell(); k != nullptr; k = k->next_key()) ++count;
        return count;
    }
    static bool alerted(const std::vector<std::string>& texts, const std::string& text) {
        for (const std::string& t : texts)
            if (t == text) return true;
        return false;
    }
};

// Files, then a ".seq" folder: readable images make the keys, bad ones are
// reported one by one, and images numbered past the end ask to lengthen.
TEST_F(NodeInterfaces, ImportImageTakesFilesAndSequenceFolders) {
    const int frames = sheet().frame_count();
    // Numbered 20 past the sheet's end: with 100 frames the file is walk120.bmp, and taking it in
    // full needs 120 frames.
    const std::string far = "walk" + std::to_string(frames + 20) + ".bmp";
    std::filesystem::create_directories(home.file("walk"));
    for (const std::string leaf : {"walk0001.bmp", "walk0002.bmp", far.c_str()}) nodeui_write_image(home.file("walk/" + leaf));
    std::filesystem::create_directories(home.file("run.seq"));
    for (const char* leaf : {"run0001.bmp", "run0002.bmp", "run0003.bmp"}) nodeui_write_image(home.file("run.seq/") + leaf);
    // The name ends like an image but the content cannot be read, so this file must raise the
    // alert, while notes.txt below must raise none.
    home.write("run.seq/bad.bmp", "BM not really");
    home.write("run.seq/notes.txt", "left alone");
    const std::string lengthen =
        RasterImageUIHooks::lengthen_question(frames + 20, 1).text.c_str();
    const std::string invalid = QORMessage("kalimage/InvalidFile", QORString(home.file("run.seq/bad.bmp").c_str())).text.c_str();

    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        // Replies to the alerts in order: 1 agrees to lengthen the sheet, 0 leaves it as it is.
        // The folder case asks nothing and so has none.
        std::deque<int> answers;
        int keys;
        int frames_after;
        // Compared as a whole list, so an extra, missing or reordered alert fails the case.
        std::vector<std::string> alerts;
    };
    // The image past the end keeps its key whichever way the question is answered, so both file
    // cases expect 3 keys and differ in length alone. The folder holds five files: three good
    // images give 3 keys, bad.bmp one alert and notes.txt nothing.
    const std::vector<Case> cases = {
        {"lengthened", {"walk/walk0001.bmp", "walk/walk0002.bmp", "walk/" + far}, {1}, 3, frames + 20, {lengthen}},
        {"left at its length", {"walk/walk0001.bmp", "walk/walk0002.bmp", "walk/" + far}, {0}, 3, frames, {lengthen}},
        {"a sequence folder", {"run.seq"}, {}, 3, frames, {invalid}},
    };
    // Each case ends by undoing its import, so the next one starts from the same graph and the
    // same sheet length.
    for (const Case& c : cases) {
        NodeUiFiles files;
        files.answers.push_back({});
        for (const std::string& leaf : c.chosen) files.answers.back().push_back(home.file(leaf));
        set_file_dialog_runner(&files);
        alerts.texts.clear();
        alerts.script = c.answers;
        const int nodes = app->current_scene()->graph()->nodes().count();
        auto* node = add_node<CNodeRasterImage>(Vector2(100, 100));
        // Put back before the first ASSERT, which may leave the test while files, a local, goes
        // out of scope.
        set_file_dialog_runner(&dialogs);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(files.titles, std::vector<std::string>{"Import Image"}) << c.name;
        EXPECT_EQ(keys_of(node), c.keys) << c.name;
        EXPECT_EQ(sheet().frame_count(), c.frames_after) << c.name;
        EXPECT_EQ(alerts.texts, c.alerts) << c.name;
        EXPECT_TRUE(undo_names("scenegraph/UndoAddNode")) << c.name;
        choose(kEditUndo);
        EXPECT_EQ(app->current_scene()->graph()->nodes().count(), nodes) << c.name;
        EXPECT_EQ(sheet().frame_count(), frames) << c.name << ": one step takes the lengthening back too";
    }

    // Cancelled: no node.
    NodeUiFiles none;
    // With no answers listed, the first dialog is already one too many and is rejected.
    set_file_dialog_runner(&none);
    EXPECT_EQ(add_node<CNodeRasterImage>(Vector2(100, 100)), nullptr);
    set_file_dialog_runner(&dialogs);
}

TEST_F(NodeInterfaces, TheRasterPanelSetsTheNodesOfTheSelectedColumns) {
    nodeui_write_image(home.file("bg0001.bmp"));
    NodeUiFiles files;
    // Adding a raster node opens a dialog of its own, so two nodes need two answers, even for the
    // same file.
    files.answers = {{home.file("bg0001.bmp")}, {home.file("bg0001.bmp")}};
    set_file_dialog_runner(&files);
    auto* a = add_node<CNodeRasterImage>(Vector2(100, 100));
    auto* b = add_node<CNodeRasterImage>(Vector2(200, 100));
    set_file_dialog_runner(&dialogs);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Set on the node directly, so that a and b differ before the panel touches them; the undo
    // check below depends on this.
    b->set_dim(true);

    select_nodes({a});
    QAbstractButton* dimmed = panel_control(RasterNodePanel::kDimmed);
    QAbstractButton* enabled = panel_control(RasterNodePanel::kEnabled);
    ASSERT_TRUE(in_properties(dimmed)) << "the column's panel is the page shown";
    EXPECT_EQ(dimmed->text().toStdString(), "Dimmed");
    EXPECT_EQ(panel_control(RasterNodePanel::kStripWhite)->text().toStdString(), "Strip White");
    EXPECT_TRUE(enabled->isChecked());
    EXPECT_FALSE(dimmed->isChecked());
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->resize(280, 260);
    update();
    inspector_window().frame()->grab().save(KALDRA_TEST_OUTPUT "/raster_node_panel.png");
#endif

    // The selection is mixed, a undimmed and b dimmed, and one click dims both. An undo that gave
    // both nodes one common value would fail on a or on b.
    select_nodes({a, b});
    dimmed->click();
    update();
    EXPECT_TRUE(a->dim() && b->dim());
    EXPECT_TRUE(undo_names("kalimage/UndoDimmed"));
    choose(kEditUndo);
    EXPECT_FALSE(a->dim());
    EXPECT_TRUE(b->dim()) << "each node back to its own value";

    panel_control(RasterNodePanel::kDisabled)->click();
    update();
    EXPECT_TRUE(a->disabled() && b->disabled());
    choose(kEditUndo);
    EXPECT_FALSE(a->disabled() || b->disabled());
}

TEST_F(NodeInterfaces, AReceiverIsTunedInOneUndoStep) {
    auto* sky = add_node<CNodeUniversalTransmitter>(Vector2(100, 200));
    auto* receiver = add_node<CNodeUniversalReceiver>(Vector2(100, 100));
    ASSERT_TRUE(sky != nullptr && receiver != nullptr);
    sky->column()->set_name(QORString("Sky"));
    select_nodes({receiver});
    auto* list = inspector_window().frame()->findChild<QListWidget*>("1001");
    ASSERT_TRUE(in_properties(list)) << "the receiver's page is shown";
    // The sample's own transmitters come first, in graph order.
    const int row = list->count() - 2;
    // The new transmitter is second to last, before "Not Connected": three entries give row 1.
    // Fewer than two entries would make the row negative and item(row) null.
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->item(row)->text().toStdString(), "Sky");
    EXPECT_EQ(list->item(row + 1)->text().toStdString(), "Not Connected");
    EXPECT_EQ(list->currentRow(), row + 1);
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->resize(280, 260);
    update();
    inspector_window().frame()->grab().save(KALDRA_TEST_OUTPUT "/receiver_page.png");
#endif

    // Choosing the row is all it takes to tune the receiver; no button confirms it.
    list->setCurrentRow(row);
    update();
    EXPECT_EQ(receiver->transmitter(), sky);
    EXPECT_TRUE(undo_names("universal/UndoTuneReceiver"));
    choose(kEditUndo);
    EXPECT_EQ(receiver->transmitter(), nullptr);
    EXPECT_EQ(list->currentRow(), row + 1) << "the page follows the undo";
    choose(kEditRedo);
    EXPECT_EQ(receiver->transmitter(), sky);
}

TEST_F(NodeInterfaces, TheNullJointIsADotInTheSceneGraphWindow) {
    SceneGraphFrame* frame = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view())->frame();
    ASSERT_NE(frame, nullptr);
    // Shown, activated and sized before the spot is worked out, since the spot is a fraction of
    // the widget's width and height.
    frame->show();
    app->main_frame()->mdi_area()->setActiveSubWindow(frame);
    frame->resize(700, 500);
    update();
    CanvasHostWidget& widget = *graph_window().widget();
    // Away from the sample's boxes: low on the right (the canvas is y-up).
    const Vector2 spot = graph_window().canvas_view().canvas_to_world(Vector2(widget.width() * 0.85, widget.height() * 0.2));
    auto* joint = add_node<CNodeNullJoint>(spot);
    ASSERT_NE(joint, nullptr);
    update();
    const QImage shot = widget.grab().toImage();
    // Taken from the joint's own position, not from the spot asked for. The image counts rows
    // downwards, so in a widget 400 high a canvas y of 80 becomes row 400 - 80 + 1 = 321.
    const Vector2 d = graph_window().canvas_view().world_to_canvas(joint->position());
    // The dot's centre sits one pixel below the node's centre on the y-up canvas.
    const QPoint at(int(std::lround(d.x)), widget.height() - int(std::lround(d.y)) + 1);
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/null_joint_dot.png");
    // A square of 25 pixels with the dot's centre in the middle, 12 on either side, enlarged ten
    // times.
    shot.copy(QRect(at - QPoint(12, 12), QSize(25, 25))).scaled(250, 250).save(KALDRA_TEST_OUTPUT "/null_joint_dot_zoom.png");
#endif
    EXPECT_EQ(shot.pixelColor(at), QColor(Qt::black)) << at.x() << "," << at.y();
    // A dot seven across reaches about three pixels from its centre, so nine to the right is well
    // clear of it. The point nine below must have the same colour, which checks the other
    // direction without naming the background colour.
    const QColor background = shot.pixelColor(at + QPoint(9, 0));
    EXPECT_NE(background, QColor(Qt::black)) << "seven units across, not a box";
    EXPECT_EQ(shot.pixelColor(at + QPoint(0, 9)), background);
}
