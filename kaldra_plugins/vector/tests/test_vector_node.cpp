// The "Vector" node type: its column and tracks, stored form, and the frames
// its op prepares.
#include <gtest/gtest.h>

#include <memory>

#include "BuiltinPluginProvider.h"
#include "CDataVector.h"
#include "CNodeDescriptor.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "StreamRoundTrip.h"
#include "VectorColumn.h"
#include "VectorPluginLibrary.h"
#include "VectorTestSupport.h"

namespace {

using vector_test::square_level;

TEST(VectorNode, RegisteredAsAnImageSourceOfVectorData) {
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::VectorLibrary), nullptr);
    vector_plugin_start_up();
    CNodeDescriptor* d = CNodeVector::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->menu_name().c_str(), "Vector");
    EXPECT_EQ(d->category(), 30);
    EXPECT_EQ(d->input_count(), 0);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->common_type(), kDataVector);
    CDataTypeInfo* info = register_vector_data_type();
    EXPECT_EQ(register_vector_data_type(), info);
    EXPECT_EQ(find_data_type(kDataVector), info);
    EXPECT_STREQ(info->type_class_name(), "CDataVector");
    EXPECT_STREQ(info->display_name(), "Vector");
    std::unique_ptr<CData> made(create_data(kDataVector));
    auto* v = dynamic_cast<CDataVector*>(made.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->frame_set, nullptr);
}

TEST(VectorNode, NewNodeHasCurvesThenPaintAndKeepsThemThroughStreams) {
    CNodeVector node;
    ASSERT_NE(node.column(), nullptr);
    EXPECT_NE(dynamic_cast<VectorColumn*>(node.column()), nullptr);
    EXPECT_STREQ(node.column()->name()->c_str(), "Vector");
    std::vector<SubColumn*> subs = node.column()->all_sub_columns();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0], node.curves());
    EXPECT_EQ(subs[1], node.paint_track());
    EXPECT_STREQ(subs[0]->name()->c_str(), "Curves");
    EXPECT_STREQ(subs[1]->name()->c_str(), "Paint");

    CNodeVector copy(node);
    EXPECT_NE(copy.curves(), node.curves());
    EXPECT_EQ(copy.curves()->id(), node.curve_track_id());
    EXPECT_EQ(copy.paint_track()->id(), node.paint_track_id());

    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto back = roundtrip::round_trip<CNodeVector>(binary, &node);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->curve_track_id(), node.curve_track_id());
        EXPECT_EQ(back.object->paint_track_id(), node.paint_track_id());
    }
}

TEST(VectorNode, PreparedFramesAreFreshCopiesOrNothing) {
    auto node = square_level();
    CNodeVectorOp op(node.get());
    CDataVector out;
    struct Case {
        int frame;
        bool curves, paint;
    };
    // Frame 4 is a key with an empty drawing; 6 is past the last cell.
    for (const Case& c : {Case{1, true, true}, Case{2, true, true}, Case{4, false, true}, Case{6, false, false}}) {
        SCOPED_TRACE(c.frame);
        op.prepare(*node, c.frame, out);
        EXPECT_EQ(out.frame_set != nullptr, c.curves);
        EXPECT_EQ(out.paint != nullptr, c.paint);
        EXPECT_EQ(out.ordering != nullptr, c.paint);
        if (c.curves) {
            EXPECT_NE(out.frame_set, node->curves()->frame_set_at(c.frame));
        }
        if (c.frame < 4) {
            ASSERT_NE(out.paint, nullptr);
            EXPECT_EQ(out.paint->count(), 1);
            EXPECT_EQ(out.paint->frame_set(), out.frame_set);
            EXPECT_EQ(out.ordering->count(), 1);
            auto* f = dynamic_cast<Fill*>(out.paint->paint_by_label(1));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->curve(0)->set(), out.frame_set);
        } else if (c.paint) {
            // Without curves the paint is kept, naming none of another drawing's.
            ASSERT_EQ(out.paint->count(), 1);
            auto* f = dynamic_cast<Fill*>(out.paint->paint_by_label(1));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->curve_count(), 0);
        }
    }
    // The stored level is untouched by the copies' attachments.
    EXPECT_EQ(node->paint_track()->paint_at(1)->count(), 1);
    EXPECT_GT(node->extent_at(1).width(), 9.0);
}

}  // namespace
