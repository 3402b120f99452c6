// Drops a macro whose scene folder in a temporary "Macros" has one file of
// arbitrary bytes into a host scene graph shown in a window: the first byte
// of the input chooses the file ("XSheet", "CoverSheet" or "Graph") and the
// answer to any question, the second the drop point; the rest is the file.
// The library lists the macro; the drop must merge a whole scene or nothing,
// as one step whose undo gives back the host graph, never a crash or a hang.
#include <QApplication>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CNodeUniversalMacro.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "FileUtils.h"
#include "MacroLibrary.h"
#include "ProcessEnv.h"
#include "QORScene.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphWindow.h"
#include "StandInCNode.h"
#include "fuzz_graph_nodes.h"

// Nodes that copy themselves, as pasted nodes must.
class FuzzMacroSource : public FuzzGraphNode {
    CNODE_DECLARE_CLASS(FuzzMacroSource)
public:
    FuzzMacroSource() = default;
    FuzzMacroSource(const FuzzMacroSource&) = default;
    explicit FuzzMacroSource(QORIStream& in) : FuzzGraphNode(in) {}
    QORObject* copy() const override { return new FuzzMacroSource(*this); }
};

class FuzzMacroMix : public FuzzGraphNode {
    CNODE_DECLARE_CLASS(FuzzMacroMix)
public:
    FuzzMacroMix() = default;
    FuzzMacroMix(const FuzzMacroMix&) = default;
    explicit FuzzMacroMix(QORIStream& in) : FuzzGraphNode(in) {}
    QORObject* copy() const override { return new FuzzMacroMix(*this); }
};

CNODE_DEFINE_CLASS_COMMON(FuzzMacroSource, "CNode", -1, "Source", 0, false, 0, 1, 100,
                          &fuzz_make_node<FuzzMacroSource>)
CNODE_DEFINE_CLASS_COMMON(FuzzMacroMix, "CNode", -1, "Mix", 0, false, 2, 1, 100, &fuzz_make_node<FuzzMacroMix>)

namespace {

const char* const kFiles[] = {"XSheet", "CoverSheet", "Graph"};
std::string macro;
std::string good[3];

struct Answer : AlertHandler {
    int answer = 1;
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return answer;
    }
};

struct Host {
    Host() {
        graph.set_change_recorder(&recorder);
        auto* out = new FuzzMacroMix;
        out->create_channels();
        graph.add_node(out);
        graph.set_output_node(out);
        window.set_graph(&host, &graph);
    }
    CNodeGraph graph;
    ChangeManager history{8};
    ChangeRecorder recorder{history};
    SceneGraphHost host{nullptr, nullptr};
    SceneGraphWindow window;
};

Host* host = nullptr;
Answer answers;

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(macro + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& name) {
    std::ifstream in(macro + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The font library keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char* argv[] = {"fuzz_macro_merge", nullptr};
    set_cmdline_args(1, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_macro_merge";
    static char* qt_argv[] = {name, nullptr};
    new QApplication(argc, qt_argv);
    std::string pattern = std::string(temp_directory()) + "/fuzz-macro-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string data = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    });
    std::filesystem::create_directories(data + "/Macros");
    macro = data + "/Macros/M.scene";
    {
        QORScene scene;
        auto* a = new FuzzMacroSource;
        auto* b = new FuzzMacroMix;
        a->create_channels();
        b->create_channels();
        b->set_position(Vector2(0, 80));
        scene.graph()->add_node(a);
        scene.graph()->add_node(b);
        scene.graph()->connect(a->output_channel(0), b->input_channel(1), false);
        if (!scene.store(macro.c_str())) std::abort();
    }
    for (int i = 0; i < 3; ++i) good[i] = read_file(kFiles[i]);
    current_alert_handler() = &answers;
    // The macro node's class, as the program's start-up registers it.
    if (CNodeUniversalMacro::node_descriptor() == nullptr) std::abort();
    MacroLibrary::build(nullptr, QORString(data.c_str()));
    host = new Host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const int chosen = data[0] % 3;
    answers.answer = (data[0] & 4) != 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) write_file(kFiles[i], good[i]);
    write_file(kFiles[chosen], std::string(reinterpret_cast<const char*>(data) + 2, size - 2));

    std::unique_ptr<StandInCNode> prototype =
        StandInCNode::from_drag_text(QORString(("CNodeUniversalMacro " + macro).c_str()));
    if (prototype == nullptr) __builtin_trap();
    CNodeGraph& g = host->graph;
    const int before = g.nodes().count();
    const Vector2 at(data[1] * 4.0 - 512.0, data[1] * -3.0 + 256.0);
    host->window.drop_node(prototype.get(), at);
    // Whatever came in, one step takes it all back.
    const int after = g.nodes().count();
    host->history.undo();
    if (after <= before || g.nodes().count() != before) __builtin_trap();
    host->history.clear();
    SceneGraphPasteboard::instance().clear();
    return 0;
}
