// Graphs holding every node class of the plug-in, as the writers store them now
// and in the older forms the readers still take, read back whole; with
// KALDRA_FUZZ_SEEDS set to the corpus folder they are also written as seeds of
// the node-graph fuzz target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CDataDrawingToImageConvertor.h"
#include "CNodeAddTone.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeIPSplit.h"
#include "CNodeInkPaint.h"
#include "CNodePalette.h"
#include "ClassManager.h"
#include "ImageLibTestSupport.h"
#include "InkPaintPlugin.h"
#include "LevelModelList.h"
#include "QORLinkedList.h"
#include "StreamRoundTrip.h"
#include "Vector.h"

namespace {

const std::vector<std::string> kPluginClasses = {"CNodeInkPaint", "CNodePalette", "CNodeAddTone", "CNodeIPSplit"};

// A level into a Palette node into an Add Tone node (its tone and character
// levels) into a split node, the output.
std::string current_graph(bool binary) {
    CNodeGraph graph;
    auto* level = new CNodeInkPaint();
    auto* palette = new CNodePalette();
    auto* tone = new CNodeAddTone();
    auto* split = new CNodeIPSplit();
    tone->set_invert(true);
    for (CNode* n : std::initializer_list<CNode*>{level, palette, tone, split}) {
        n->create_channels();
        graph.add_node(n);
    }
    graph.connect(level->output_channel(0), palette->input_channel(0), true);
    graph.connect(level->output_channel(0), tone->input_channel(CNodeAddTone::kToneLevel), true);
    graph.connect(palette->output_channel(0), tone->input_channel(CNodeAddTone::kCharacterLevel), true);
    graph.connect(tone->output_channel(0), split->input_channel(0), true);
    graph.set_output_node(split);
    return roundtrip::write_object(binary, &graph);
}

// Writes the head and tail of an old list's chain.
using ChainEnds = std::function<void(QOROStream&, const QORLinkedList&)>;

// The node records of a stream of that version (at most 101), without
// channels, in a graph of that version's form; ends, when given, writes the
// chain's ends in place of the list's own, and extra is one more element.
std::string old_graph(bool binary, int version, const ChainEnds& ends = nullptr, const QORObject* extra = nullptr) {
    auto node = [&](const char* name, std::function<void(QOROStream&)> tail) {
        return std::make_unique<roundtrip::Record>(ClassManager::instance()->inq_descriptor(name),
                                                   [version, tail](QOROStream& s) {
                                                       store_old_node_part(s, version);
                                                       if (tail) tail(s);
                                                   });
    };
    roundtrip::Record model(ModelPaletteList::descriptor(), [](QOROStream& s) {
        store_string(s, QORString("Skin"));
        s << 1;
        store_string(s, QORString("Day"));
    });
    roundtrip::Record models(LevelModelList::descriptor(),
                             [&](QOROStream& s) { s << 1 << static_cast<const QORObject*>(&model); });
    std::vector<std::unique_ptr<roundtrip::Record>> nodes;
    nodes.push_back(node("CNodeInkPaint", [version](QOROStream& s) {
        store_string(s, QORString("dropped"));
        if (version < 95) s << 7;
    }));
    nodes.push_back(node("CNodePalette", [&, version](QOROStream& s) {
        if (version < 95) s << 7;
        s << static_cast<const QORObject*>(&models);
    }));
    nodes.push_back(node("CNodeAddTone", nullptr));
    nodes.push_back(node("CNodeIPSplit", nullptr));
    QORLinkedList list(false);
    for (const auto& n : nodes) list.append(n.get());
    if (extra != nullptr) list.append(const_cast<QORObject*>(extra));
    // Lists of these versions are stored as their chain of links.
    roundtrip::Record chain(QORLinkedList::descriptor(), [&](QOROStream& s) {
        s << 0;
        if (ends) {
            ends(s, list);
            return;
        }
        s << static_cast<const QORObject*>(list.head()) << static_cast<const QORObject*>(list.tail());
    });
    roundtrip::Record graph(CNodeGraph::descriptor(), [&](QOROStream& s) {
        if (version < 92) {
            s << 0 << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr)
              << static_cast<const QORObject*>(nullptr);
            s.store(Vector2(0, 0));
        }
        s << static_cast<const QORObject*>(&chain) << static_cast<const QORObject*>(nullptr);
    });
    return roundtrip::write_object(binary, &graph, version);
}

// The class names of the graph's nodes, in its order.
std::vector<std::string> node_classes(const CNodeGraph& graph) {
    std::vector<std::string> out;
    ListWalker w(graph.nodes());
    while (w.next() != nullptr) out.push_back(static_cast<CNode*>(w.current())->class_name());
    return out;
}

TEST(GraphFuzzSeeds, PluginNodeGraphsOldAndNewReadBackWhole) {
    ink_paint_plugin_start_up();
    struct Seed {
        const char* name;
        std::string (*write)(bool binary);
        bool wired;
    } seeds[] = {
        {"plugin_nodes", &current_graph, true},
        // Older level nodes carry a text, Palette nodes a model list; before
        // 95 both an integer more.
        {"plugin_nodes_v100", [](bool binary) { return old_graph(binary, 100); }, false},
        {"plugin_nodes_v90", [](bool binary) { return old_graph(binary, 90); }, false},
    };
    const char* root = std::getenv("KALDRA_FUZZ_SEEDS");
    const std::string dir = root != nullptr ? std::string(root) + "/node_graph" : std::string();
    for (const Seed& seed : seeds) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(seed.name) + (binary ? " binary" : " text"));
            const std::string bytes = seed.write(binary);
            roundtrip::ReadBack<CNodeGraph> back = roundtrip::read_object<CNodeGraph>(bytes);
            ASSERT_EQ(back.error, 0);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(node_classes(*back.object), kPluginClasses);
            ASSERT_NE(back.object->output_node() != nullptr, !seed.wired);
            std::unique_ptr<QORLinkedList> wires(back.object->connections_of(back.object->nodes()));
            EXPECT_EQ(wires->count(), seed.wired ? 4 : 0);
            ListWalker w(back.object->nodes());
            while (w.next() != nullptr) {
                if (auto* palette = dynamic_cast<CNodePalette*>(w.current())) {
                    EXPECT_EQ(palette->legacy_models() != nullptr, !seed.wired);
                }
            }
            if (root == nullptr) continue;
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/" + seed.name + (binary ? "_binary" : "_text"), std::ios::binary) << bytes;
        }
    }
}

// Old lists are chains of links, each read inside the one before, and the
// tail a back reference to the last. Links that a damaged chain leaves outside
// it must go with the failed read (the sanitizer tree sees any left behind).
TEST(GraphFuzzSeeds, DamagedOldGraphGivesAnErrorAndLeavesNothing) {
    ink_paint_plugin_start_up();
    auto stray_link = [](QOROStream& s) {
        s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr)
          << static_cast<const QORObject*>(nullptr);
    };
    roundtrip::Record stray(QORLinkOb::descriptor(), stray_link);
    // A head link whose link before is a new link, not one read before it.
    roundtrip::Record new_before(QORLinkOb::descriptor(), [&](QOROStream& s) {
        s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(&stray)
          << static_cast<const QORObject*>(nullptr);
    });
    QORString stranger("no node");
    struct Case {
        const char* what;
        ChainEnds ends;
        const char* damaged;  // a token of the text made bad, or null
        const QORObject* extra;
    } cases[] = {
        {"a record failing in the first link's element", nullptr, "7 dropped", nullptr},
        {"a record failing after an element of another class", nullptr, "7 dropped", &stranger},
        {"a tail link of its own",
         [&](QOROStream& s, const QORLinkedList& list) {
             s << static_cast<const QORObject*>(list.head()) << static_cast<const QORObject*>(&stray);
         },
         nullptr, nullptr},
        {"a new link named as the link before",
         [&](QOROStream& s, const QORLinkedList&) {
             s << static_cast<const QORObject*>(&new_before) << static_cast<const QORObject*>(&new_before);
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        for (int version : {100, 90}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(version));
            std::string bytes = old_graph(false, version, c.ends, c.extra);
            if (c.damaged != nullptr) {
                const size_t at = bytes.find(c.damaged);
                ASSERT_NE(at, std::string::npos);
                bytes.replace(at, 1, ";");
            }
            roundtrip::ReadBack<CNodeGraph> back = roundtrip::read_object<CNodeGraph>(bytes);
            EXPECT_NE(back.error, 0);
            EXPECT_EQ(back.object, nullptr);
        }
    }
}

}  // namespace
