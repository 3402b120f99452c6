// The raster image node's interface: the chosen names expanded (".seq"
// folders) and checked through the image readers with one alert per bad
// file, the lengthen question in both numbers and both answers, and the
// column panel's common states and edits over mixed inspected columns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "CNodeGraph.h"
#include "CNodeNullTransform.h"
#include "CNodeRasterImage.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "ImageNodeLibrary.h"
#include "NodeColumnUI.h"
#include "PanelColumnUI.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORStringSet.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "RasterImageRegistrar.h"
#include "RasterImageUIHooks.h"
#include "RasterNodePanel.h"
#include "StructuralNodeLibrary.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

// A 2 by 2 BMP file's bytes.
std::string raster_bmp() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is already open for writing.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// Stands in for the alert window: it keeps the text of each alert and answers with a preset
// button. The scope comes last among the members, so the texts and the answer exist before it is
// set up and outlive it.
struct RasterAlerts : AlertHandler {
    std::vector<std::string> texts;
    int answer = 1;
    ScopedAlertHandler scope{this};
    int show(const QORMessage* m, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        // A missing message is kept as an empty text, so the number of texts still equals the
        // number of alerts.
        texts.push_back(m != nullptr ? m->text.c_str() : "");
        return answer;
    }
};

// Reduces paths to sorted file names, so that the comparison depends neither on the temporary
// folder nor on the order in which a directory is read.
std::vector<std::string> raster_leaves(const std::vector<QORString>& paths) {
    std::vector<std::string> out;
    for (const QORString& p : paths) out.push_back(std::filesystem::path(p.c_str()).filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Good and bad images chosen alone and in sequence folders: what reaches the
// node and how many "kalimage/InvalidFile" alerts the user sees.
TEST(RasterImageChooser, ExpandsSequenceFoldersAndDropsWhatDoesNotRead) {
    image_nodes_start_up();
    TempFolder dir;
    namespace fs = std::filesystem;
    const std::string bmp = raster_bmp();
    dir.write("good.bmp", bmp);
    dir.write("noise.bmp", "not an image at all");
    // A BMP file starts with a 14-byte file header and then an information header, so 20 bytes end
    // 6 bytes into the second one.
    dir.write("short.bmp", bmp.substr(0, 20));
    dir.write("empty.gif", "");
    // The length is given because the bytes contain zeros; without it the string would stop at the
    // first zero, after three characters.
    dir.write("cut.tif", std::string("II*\0\x08\0\0\0\x0b\0", 10));
    dir.write("100%1.bmp", "BMxx");
    fs::create_directory(dir.file("shots.seq"));
    // Of the six entries made in this folder, the two numbered images are expected back and
    // bad.bmp raises the one alert. The text file, the subfolder named like an image and the
    // symbolic link are passed over without an alert.
    dir.write("shots.seq/0001.bmp", bmp);
    dir.write("shots.seq/0002.bmp", bmp);
    dir.write("shots.seq/bad.bmp", "BM");
    dir.write("shots.seq/readme.txt", "ignored");
    fs::create_directory(dir.file("shots.seq/folder.bmp"));
    fs::create_symlink(dir.file("good.bmp"), dir.file("shots.seq/link.bmp"));
    // The suffix is matched in lower case only. This folder is therefore taken for an image file,
    // fails to read and costs one alert, although the image inside it is good.
    fs::create_directory(dir.file("UP.SEQ"));
    dir.write("UP.SEQ/0001.bmp", bmp);
    // A lower-case .seq name that is not a real folder is dropped silently, even though these
    // bytes would read as an image. The linked folder below is treated the same way.
    dir.write("flat.seq", bmp);
    fs::create_directory_symlink(dir.file("shots.seq"), dir.file("linked.seq"));

    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        std::vector<std::string> images;  // leaf names, sorted
        int alerts;
    };
    const std::vector<Case> cases = {
        {"only bad files", {"noise.bmp", "short.bmp", "empty.gif", "cut.tif"}, {}, 4},
        {"a good file kept in its place", {"noise.bmp", "good.bmp"}, {"good.bmp"}, 1},
        {"a sequence folder", {"shots.seq"}, {"0001.bmp", "0002.bmp"}, 1},
        {"capital .SEQ is a file name", {"UP.SEQ"}, {}, 1},
        {".seq that is no folder", {"flat.seq"}, {}, 0},
        {"linked .seq folder", {"linked.seq"}, {}, 0},
    };
    const QORStringSet extensions = CNodeRasterImage::offered_extensions();
    for (const Case& c : cases) {
        // Made anew for each case, so the alert count starts at zero.
        RasterAlerts alerts;
        std::vector<QORString> chosen;
        for (const std::string& leaf : c.chosen) chosen.emplace_back(dir.file(leaf).c_str());
        const std::vector<QORString> images = RasterImageUIHooks::expand_and_check(chosen, extensions);
        EXPECT_EQ(raster_leaves(images), c.images) << c.name;
        EXPECT_EQ(static_cast<int>(alerts.texts.size()), c.alerts) << c.name;
        // Each alert has to name the file by its path, which begins with the temporary folder's.
        for (const std::string& t : alerts.texts) EXPECT_NE(t.find(dir.path), std::string::npos) << c.name << ": " << t;
    }

    // The name is the alert's parameter: a marker in it stays as it is.
    RasterAlerts alerts;
    EXPECT_TRUE(RasterImageUIHooks::expand_and_check({QORString(dir.file("100%1.bmp").c_str())}, extensions).empty());
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find("100%1.bmp"), std::string::npos) << alerts.texts[0];
}

// The question in the singular and the plural, and only "Lengthen" lengthens,
// as one undoable change of the sheet's recorder.
TEST(RasterImageChooser, OffersToLengthenTheScene) {
    EXPECT_EQ(std::string(RasterImageUIHooks::lengthen_question(40, 1).text.c_str()),
              "One image is numbered past the end of the scene. Lengthen the scene to 40 frames, or leave the image "
              "past the end out?");
    EXPECT_EQ(std::string(RasterImageUIHooks::lengthen_question(120, 3).text.c_str()),
              "3 images are numbered past the end of the scene. Lengthen the scene to 120 frames, or leave the images "
              "past the end out?");

    // Answer 1 is the "Lengthen" button and takes the sheet from 10 to 40 frames; answer 0 leaves
    // it at 10.
    for (const int answer : {1, 0}) {
        QORScene scene;
        ChangeManager history(20);
        ChangeRecorder recorder(history);
        scene.xsheet()->set_recorder(&recorder);
        // Sets the starting length without leaving an undoable change; otherwise can_undo() would
        // be true for answer 0 as well.
        scene.xsheet()->adopt_frame_count(10);
        RasterAlerts alerts;
        alerts.answer = answer;
        RasterImageUIHooks hooks;
        hooks.offer_lengthen(*scene.xsheet(), 40, 2);
        ASSERT_EQ(alerts.texts.size(), 1u);
        // Closes whatever the offer recorded into a named step. When nothing was recorded, no step
        // may appear.
        history.record(QORMessage("kalimage/LoadImages"));
        EXPECT_EQ(scene.xsheet()->frame_count(), answer == 1 ? 40 : 10) << answer;
        EXPECT_EQ(history.can_undo(), answer == 1) << answer;
        // For answer 0 there is nothing to undo, and the call must leave the 10 frames alone.
        history.undo();
        EXPECT_EQ(scene.xsheet()->frame_count(), 10) << answer;
        // The recorder is declared after the scene and so destroyed before it; the sheet must not
        // keep a pointer to it.
        scene.xsheet()->set_recorder(nullptr);
    }
}

namespace {

// The inspected columns are supplied through a plain function pointer, which cannot carry a
// fixture with it, so the list is a global.
std::vector<SubColumn*> raster_listed;
std::vector<SubColumn*> raster_listed_columns() { return raster_listed; }

// Two raster image columns and a null column, inspected through the column
// page the registrar makes.
struct RasterPanelScene {
    QORScene scene;
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    CNodeRasterImage* a;
    CNodeRasterImage* b;
    CNodeNullTransform* other;
    PanelColumnUI* ui;
    RasterPanelScene() {
        test_app();
        image_nodes_start_up();
        structural_nodes_start_up();
        scene.graph()->stop_type_checking();
        scene.graph()->set_change_recorder(&recorder);
        a = add(new CNodeRasterImage);
        b = add(new CNodeRasterImage);
        other = add(new CNodeNullTransform);
        // Installed before the page is made, so that the panel finds the test's list whenever it
        // asks for the inspected columns.
        install_inspected_columns(&raster_listed_columns);
        RasterImageRegistrar registrar;
        ui = dynamic_cast<PanelColumnUI*>(make_node_column_ui("CNodeRasterImage"));
    }
    // The column source and the recorder are detached while the scene is still whole. The recorder
    // is destroyed before the scene, so the graph must let go of it here.
    ~RasterPanelScene() {
        install_inspected_columns(nullptr);
        raster_listed.clear();
        scene.graph()->set_change_recorder(nullptr);
    }
    template <class T>
    T* add(T* n) {
        n->add_to_graph(scene.graph());
        return n;
    }
    // The cast relies on the page registered for raster image nodes holding this kind of panel.
    RasterNodePanel& panel() { return *static_cast<RasterNodePanel*>(ui->panel()); }
    // Gives null when the panel has no peer yet or the control is not a button, which the first
    // test asserts against before it uses one.
    QAbstractButton* button(int id) {
        auto* peer = static_cast<QtPanelPeer*>(panel().peer());
        return peer != nullptr ? qobject_cast<QAbstractButton*>(peer->control(id)) : nullptr;
    }
    // The list is replaced before the refresh, because the panel reads the columns only then.
    void inspect(std::vector<XSNode*> nodes) {
        raster_listed.clear();
        for (XSNode* n : nodes) raster_listed.push_back(n->column());
        ui->refresh_page();
    }
    // "E", "D" or "-" for the radio shown, then the two boxes: 0, 1 or "?".
    std::string shown() {
        const bool e = button(RasterNodePanel::kEnabled)->isChecked(), d = button(RasterNodePanel::kDisabled)->isChecked();
        // Two checked radios would show as "ED", which no case expects, so a group that is not
        // exclusive fails visibly. "E?0" reads as enabled, dims that differ and white stripping
        // off.
        std::string s = e && !d ? "E" : d && !e ? "D" : e && d ? "ED" : "-";
        for (int id : {RasterNodePanel::kDimmed, RasterNodePanel::kStripWhite}) {
            const TickState t = panel().tick_box_state(id);
            s += t == TickState::kTicked ? "1" : t == TickState::kUnticked ? "0" : "?";
        }
        return s;
    }
    // Name of the step that undo would take back, or empty when there is none. can_undo()
    // overwrites the message, so its first text does not matter.
    std::string last_step() {
        QORMessage m("scenegraph/Path");
        return history.can_undo(&m) ? m.text.c_str() : "";
    }
};

}  // namespace

TEST(RasterNodePanel, ShowsTheCommonStateOfTheInspectedColumns) {
    RasterPanelScene s;
    ASSERT_NE(s.ui, nullptr);
    EXPECT_EQ(s.ui, RasterImageRegistrar::column_ui()) << "one page for every raster column";
    EXPECT_EQ(RasterImageChooser::installed(), &RasterImageRegistrar::hooks());
    ASSERT_NE(s.button(RasterNodePanel::kEnabled), nullptr);
    EXPECT_EQ(s.button(RasterNodePanel::kEnabled)->text().toStdString(), "Enabled");

    // Set on the node directly, so the dimmed state is there without an undo step.
    s.b->set_dim(true);
    struct Case {
        const char* name;
        std::vector<XSNode*> nodes;
        bool b_disabled;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false, "-??"},
        {"one plain raster", {s.a}, false, "E00"},
        {"one dimmed raster", {s.b}, false, "E10"},
        {"dims that differ", {s.a, s.b}, false, "E?0"},
        {"mixed enabled and disabled", {s.a, s.b}, true, "-?0"},
        {"one disabled", {s.b}, true, "D10"},
        {"a raster and another node", {s.a, s.other}, false, "E??"},
    };
    for (const Case& c : cases) {
        // Set in every case, since the node is shared and would otherwise keep the state of the
        // case before.
        s.b->set_disabled(c.b_disabled);
        s.inspect(c.nodes);
        EXPECT_EQ(s.shown(), c.shown) << c.name;
    }
}

TEST(RasterNodePanel, EditsAreOneUndoStepAndSkipOtherNodes) {
    RasterPanelScene s;
    ASSERT_NE(s.ui, nullptr);
    s.inspect({s.a, s.other});
    // Clears the marks left by building the scene, so that a modified node afterwards can only
    // come from the click.
    for (CNode* n : {static_cast<CNode*>(s.a), static_cast<CNode*>(s.other)}) n->set_modified(false, false);
    // The null column leaves this box without a state, so the click has to switch the flag on
    // whatever state the toolkit reports.
    s.button(RasterNodePanel::kStripWhite)->click();
    EXPECT_TRUE(s.a->strip_white());
    EXPECT_TRUE(s.a->is_modified() && s.other->is_modified()) << "both columns are drawn again";
    EXPECT_EQ(s.shown(), "E??") << "the other node keeps the boxes without a state";
    EXPECT_NE(s.last_step().find("Strip White"), std::string::npos) << s.last_step();
    s.history.undo();
    EXPECT_FALSE(s.a->strip_white());

    s.inspect({s.a, s.b});
    // Both nodes are in one graph, so set_value() gathers them into one change and the single undo
    // below has to clear both.
    s.panel().set_value(RasterNodePanel::kDimmed, 1);
    EXPECT_TRUE(s.a->dim() && s.b->dim());
    EXPECT_EQ(s.shown(), "E10");
    s.history.undo();
    EXPECT_FALSE(s.a->dim() || s.b->dim()) << "one step for both";

    // Selects index 1 of the radio group, which reaches the columns through radio_selected() and
    // control_changed(). This path does not use the display flag change, yet it too must be one
    // step.
    s.button(RasterNodePanel::kDisabled)->click();
    EXPECT_TRUE(s.a->disabled() && s.b->disabled());
    EXPECT_EQ(s.shown(), "D00");
    s.history.undo();
    EXPECT_FALSE(s.a->disabled() || s.b->disabled());
}
