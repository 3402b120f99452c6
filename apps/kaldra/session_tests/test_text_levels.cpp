// Text levels in the program: "Text Vector (PS)" and "Text Vector (TT)" ask
// for their text, font and size in the "Text & Size" dialog, answered here at
// the keyboard, and the level made draws the text's pixels, in memory and
// through the render command from its saved scene.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

#include "CDataImage.h"
#include "CDataVector.h"
#include "CNodeGraph.h"
#include "CNodeVector.h"
#include "Column.h"
#include "DialogTemplate.h"
#include "Fill.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "ProgramSession.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "XSheet.h"
#include "TextFontDialog.h"
#include "VectorImageConverter.h"
#include "VectorNodeTypes.h"

namespace {

// Once the modal dialog runs, types the text and size, picks the font and presses OK.
void answer_dialog(const char* text, const char* font, const char* size, bool* listed, int tries = 200) {
    QTimer::singleShot(0, [=] {
        auto* d = dynamic_cast<RealisedDialog*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0) answer_dialog(text, font, size, listed, tries - 1);
            return;
        }
        QTest::keyClicks(d->item(TextFontDialog::kText), text);
        auto* size_edit = d->item_as<QLineEdit>(TextFontDialog::kSize);
        size_edit->selectAll();
        QTest::keyClicks(size_edit, size);
        auto* list = d->item_as<QListWidget>(TextFontDialog::kFonts);
        const auto found = list->findItems(font, Qt::MatchExactly);
        *listed = !found.isEmpty();
        if (*listed) list->setCurrentItem(found.first());
        if (const char* shot = std::getenv("TEXT_LEVEL_DIALOG_SHOT")) d->grab().save(shot);
        QTest::mouseClick(d->item_as<QPushButton>(dialog_results::kOK), Qt::LeftButton);
    });
}

// The opaque pixels of frame 1 drawn into (-200,-100)-(200,100).
int opaque_pixels(CNodeVector& node, const char* save_as) {
    CNodeVectorOp op(&node);
    CDataVector vector;
    CDataImage image;
    image.set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(IntVector2(-200, -100), IntVector2(200, 100), 0)));
    VectorImageConverter converter(&op);
    converter.convert_request_data_from(vector, image);
    op.prepare(node, vector.frame(), vector);
    converter.convert_immediate_data_to(vector, image);
    converter.convert_generated_data_to(vector, image, nullptr);
    QORPixmap* p = image.image();
    if (p == nullptr) return 0;
    int n = 0;
    QImage shot(p->width(), p->height(), QImage::Format_ARGB32);
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) {
            const unsigned char* px = p->row(y) + x * 4;
            n += px[3] == 255;
            shot.setPixelColor(x, y, QColor(255 - px[3], 255 - px[3], 255 - px[3]));
        }
    if (save_as) shot.save(save_as);
    return n;
}

class TextLevelProgram : public ProgramSession {
protected:
    CNodeVector* make_level(CNodeDescriptor* descriptor) {
        unsigned char result = 1;
        CNodeGraph* graph = app->current_scene()->graph();
        CNode* n = descriptor->make_node(graph, &result);
        if (n == nullptr) return nullptr;
        n->add_to_graph(graph);
        return dynamic_cast<CNodeVector*>(n);
    }
};

TEST_F(TextLevelProgram, DialogAnswersMakeLevelsThatDrawTheirText) {
    const struct {
        const char* what;
        CNodeDescriptor* descriptor;
        const char* font;
        const char* file;  // the font's file, skipped without it
    } cases[] = {
        {"Type 1", CNodeTextVector::node_descriptor(), "NimbusSans-Bold",
         "/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1"},
        {"TrueType", CNodeTrueTypeTextVector::node_descriptor(), "DejaVuSans",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    };
    ASSERT_TRUE(open(sample_copy()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (access(c.file, R_OK) != 0) {
            std::printf("skipped %s: %s is not installed\n", c.what, c.file);
            continue;
        }
        const size_t nodes = app->current_scene()->graph()->nodes().count();
        bool listed = false;
        answer_dialog("Hello", c.font, "40", &listed);
        CNodeVector* level = make_level(c.descriptor);
        EXPECT_TRUE(listed) << c.font << " is not in the dialog's list";
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(alerts.texts.empty()) << alerts.texts.front();
        EXPECT_EQ(app->current_scene()->graph()->nodes().count(), nodes + 1);
        EXPECT_STREQ(level->column()->name()->c_str(), "Hello");
        // One fill per glyph with ink.
        EXPECT_EQ(level->paint_track()->paint_at(1)->count(), 5);
        const int ink = opaque_pixels(*level, std::getenv("TEXT_LEVEL_SHOT"));
        // "Hello" at 40 units covers some hundreds of pixels, and far from all of them.
        EXPECT_GT(ink, 400);
        EXPECT_LT(ink, 40 * 120);
    }
}

TEST_F(TextLevelProgram, CancelMakesNoLevel) {
    ASSERT_TRUE(open(sample_copy()));
    const size_t nodes = app->current_scene()->graph()->nodes().count();
    QTimer::singleShot(0, [] {
        if (auto* d = dynamic_cast<RealisedDialog*>(QApplication::activeModalWidget()))
            QTest::mouseClick(d->item_as<QPushButton>(dialog_results::kCancel), Qt::LeftButton);
    });
    EXPECT_EQ(make_level(CNodeTextVector::node_descriptor()), nullptr);
    EXPECT_EQ(app->current_scene()->graph()->nodes().count(), nodes);
}

TEST_F(TextLevelProgram, TheRenderCommandDrawsASavedTextLevel) {
    if (access("/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1", R_OK) != 0)
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    // A scene of one frame whose output is the text level, saved.
    QORScene scene;
    scene.xsheet()->adopt_frame_count(1);
    bool listed = false;
    answer_dialog("MM", "NimbusSans-Bold", "300", &listed);
    unsigned char result = 1;
    CNode* n = CNodeTextVector::node_descriptor()->make_node(scene.graph(), &result);
    ASSERT_TRUE(listed);
    ASSERT_NE(n, nullptr);
    n->add_to_graph(scene.graph());
    scene.graph()->set_output_node(n);
    // The text is black, as the empty frame is: it is made white to be seen.
    auto* level = dynamic_cast<CNodeVector*>(n);
    ASSERT_NE(level, nullptr);
    level->paint_track()->paint_at(1)->for_each_paint([](PaintOb* p) {
        if (auto* f = dynamic_cast<Fill*>(p)) f->set_colour(ColourValue(1, 1, 1));
    });
    const std::string scene_dir = home.path + "/text.scene";
    ASSERT_TRUE(scene.store(scene_dir.c_str(), QORScene::kText));
    const std::string pattern = home.path + "/text.#.tif";
    std::ostringstream out, err;
    ASSERT_EQ(run_render_command({scene_dir, pattern}, out, err), 0) << err.str();
    QORPixmap written{QORString(frame_file_name(pattern, 1).c_str())};
    ASSERT_GT(written.width(), 0);
    if (const char* keep = std::getenv("TEXT_RENDER_KEEP")) std::system(("cp " + frame_file_name(pattern, 1) + " " + keep).c_str());
    // Some pixels are ink, most are not.
    long ink = 0, all = long(written.width()) * written.height();
    for (int y = 0; y < written.height(); ++y)
        for (int x = 0; x < written.width(); ++x) ink += written.pixel_address(x, y)[0] > 128;
    EXPECT_GT(ink, all / 100);
    EXPECT_LT(ink, all / 2);
}

}  // namespace
