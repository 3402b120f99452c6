// The universal receiver's page: the rows it lists for the graph's
// transmitters and the inspected receivers, tuning in one undo step that
// takes the old wire away first, the inert "(Multiple Selection)" row, a
// transmitter that no receiver may take, and the list following the graph.
#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <vector>

#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeNullTransform.h"
#include "CNodeUniversalTransmitter.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "MFCRecieveNodeInspector.h"
#include "NodeColumnUI.h"
#include "NodeQueries.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtTestEnv.h"
#include "ReceiverColumnUI.h"
#include "StructuralNodeLibrary.h"
#include "UniversalModuleRegistrar.h"

namespace {

std::vector<SubColumn*> receiver_listed;
std::vector<SubColumn*> receiver_listed_columns() { return receiver_listed; }

struct ReceiverScene : ::testing::Test {
    QORScene scene;
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    ReceiverColumnUI* ui = nullptr;

    void SetUp() override {
        test_app();
        structural_nodes_start_up();
        scene.graph()->set_change_recorder(&recorder);
        install_inspected_columns(&receiver_listed_columns);
        UniversalModuleRegistrar registrar;
        ui = dynamic_cast<ReceiverColumnUI*>(make_node_column_ui("CNodeUniversalReceiver"));
        ASSERT_EQ(ui, &ReceiverColumnUI::instance());
    }
    void TearDown() override {
        receiver_listed.clear();
        install_inspected_columns(nullptr);
        scene.graph()->set_change_recorder(nullptr);
    }
    template <class T>
    T* add(const char* name) {
        unsigned char result = 1;
        auto* n = static_cast<T*>(T::node_descriptor()->make_node(scene.graph(), &result));
        n->add_to_graph(scene.graph());
        if (n->column() != nullptr) n->column()->set_name(QORString(name));
        return n;
    }
    void inspect(std::vector<XSNode*> nodes) {
        receiver_listed.clear();
        for (XSNode* n : nodes) receiver_listed.push_back(n->column());
        ui->refresh_page();
    }
    QListWidget& list() { return ui->page().list(); }
    // The rows, the selected one in brackets.
    std::string rows() {
        std::string s;
        for (int i = 0; i < list().count(); ++i) {
            const std::string t = list().item(i)->text().toStdString();
            s += (s.empty() ? "" : ",") + (i == list().currentRow() ? "[" + t + "]" : t);
        }
        return s;
    }
    void choose(int row) { list().setCurrentRow(row); }
    static CNode* source_of(CNode* receiver) {
        CNodeChannel* in = receiver->input_channel(0);
        return in != nullptr && in->connection_count() > 0 ? in->connection(0)->source()->node() : nullptr;
    }
    static int wires_into(CNode* receiver) { return receiver->input_channel(0)->connection_count(); }
    std::string last_step() {
        QORMessage m("scenegraph/Path");
        return history.can_undo(&m) ? m.text.c_str() : "";
    }
};

}  // namespace

TEST_F(ReceiverScene, ListsTheTransmittersAndTheInspectedReceiversTuning) {
    auto* r1 = add<CNodeUniversalReceiver>("r1");
    auto* r2 = add<CNodeUniversalReceiver>("r2");
    inspect({r1});
    EXPECT_EQ(rows(), "[Not Connected]") << "no transmitter";

    auto* sky = add<CNodeUniversalTransmitter>("Sky");
    auto* unnamed = add<CNodeUniversalTransmitter>("");
    const std::string menu = sgraph::class_menu_name(*unnamed).c_str();
    ASSERT_FALSE(menu.empty());
    inspect({r1});
    EXPECT_EQ(rows(), "Sky," + menu + ",[Not Connected]");

    inspect({r1, r2});
    EXPECT_EQ(rows(), "Sky," + menu + ",Not Connected,[(Multiple Selection)]");
    // A click on the row changes nothing; the selection stays there.
    ui->page().selection_changed(3);
    EXPECT_EQ(rows(), "Sky," + menu + ",Not Connected,[(Multiple Selection)]");
    EXPECT_FALSE(history.can_undo());
    EXPECT_EQ(source_of(r1), nullptr);
    (void)sky;
}

TEST_F(ReceiverScene, TuningRewiresInOneStepAndUndoes) {
    auto* r1 = add<CNodeUniversalReceiver>("r1");
    auto* r2 = add<CNodeUniversalReceiver>("r2");
    auto* sky = add<CNodeUniversalTransmitter>("Sky");
    auto* ground = add<CNodeUniversalTransmitter>("Ground");

    inspect({r1});
    choose(0);
    EXPECT_EQ(source_of(r1), sky);
    EXPECT_NE(last_step().find("Tune Receiver"), std::string::npos) << last_step();
    EXPECT_EQ(rows(), "[Sky],Ground,Not Connected");

    choose(1);
    EXPECT_EQ(source_of(r1), ground);
    EXPECT_EQ(wires_into(r1), 1) << "the old wire went first";
    EXPECT_EQ(sky->output_channel(0)->connection_count(), 0);
    history.undo();
    EXPECT_EQ(source_of(r1), sky) << "one step back is the first tuning";
    EXPECT_EQ(wires_into(r1), 1);
    history.undo();
    EXPECT_EQ(source_of(r1), nullptr);
    history.redo();
    EXPECT_EQ(source_of(r1), sky);

    // Both receivers at once, then "Not Connected" for both.
    inspect({r1, r2});
    ui->page().selection_changed(1);
    EXPECT_EQ(source_of(r1), ground);
    EXPECT_EQ(source_of(r2), ground);
    ui->page().selection_changed(2);
    EXPECT_EQ(source_of(r1), nullptr);
    EXPECT_EQ(source_of(r2), nullptr);
    EXPECT_NE(last_step().find("Tune Receiver"), std::string::npos);
    history.undo();
    EXPECT_EQ(source_of(r1), ground);
    EXPECT_EQ(source_of(r2), ground);
}

// A transmitter fed by the receiver would close a loop: the receiver is left
// disconnected and the step is still taken.
TEST_F(ReceiverScene, ATransmitterNoReceiverMayTakeLeavesItDisconnected) {
    auto* r1 = add<CNodeUniversalReceiver>("r1");
    auto* fed = add<CNodeUniversalTransmitter>("Fed");
    auto* free = add<CNodeUniversalTransmitter>("Free");
    ASSERT_NE(scene.graph()->connect(r1->output_channel(0), fed->input_channel(0), false), nullptr);
    inspect({r1});
    choose(1);
    ASSERT_EQ(source_of(r1), free);
    const bool can_undo_before = history.can_undo();
    choose(0);
    EXPECT_EQ(source_of(r1), nullptr);
    EXPECT_TRUE(can_undo_before);
    EXPECT_NE(last_step().find("Tune Receiver"), std::string::npos);
    history.undo();
    EXPECT_EQ(source_of(r1), free);
}

// The page follows the graph it watches: a transmitter added shows up.
TEST_F(ReceiverScene, TheListFollowsTheGraph) {
    auto* r1 = add<CNodeUniversalReceiver>("r1");
    inspect({r1});
    ASSERT_NE(ui->watcher(), nullptr);
    EXPECT_EQ(ui->watcher()->graph(), scene.graph());
    add<CNodeUniversalTransmitter>("Late");
    scene.graph()->structure_changed();
    EXPECT_EQ(rows(), "Late,[Not Connected]");
}

// The window may grow the page before it is first shown: the group and the
// list still follow the page's edges at their design insets.
TEST_F(ReceiverScene, ThePageStretchesWithItsWindow) {
    QWidget* page = ui->page().page_widget();
    const QSize before = page->size();
    const int list_width = list().width();
    page->resize(before.width() + 120, before.height() + 80);
    page->show();
    pump_events_for(0);
    EXPECT_EQ(list().width(), list_width + 120);
    page->resize(before);
    pump_events_for(0);
    EXPECT_EQ(list().width(), list_width);
    page->hide();
}
