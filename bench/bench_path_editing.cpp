// The write-back of a knot drag on a motion path: the curve toolkit moves one
// knot of the path editor's working copy and ends the gesture, which files
// the path's curve again and commits it as one undo step. Linear in the knots.
#include <benchmark/benchmark.h>

#include <memory>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "Column.h"
#include "CurveToolkit.h"
#include "DWEditorHost.h"
#include "DWPathEditor.h"
#include "GlyphCanvas.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "PathChanges.h"
#include "PathKeyCell.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "QORMessage.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "XSheet.h"

namespace {

// Times the end of a knot drag against the number of knots in a path. The BenchPath constructor
// installs this function as the path service, builds a sheet with one keyed curve, then attaches a
// path editor and makes a toolkit over the editor's working set. Each iteration moves the middle
// knot and finishes the edit, and a commit that reaches the host goes on to the sheet. The pieces
// point at one another, so the order of building and of teardown matters.
bool bench_path_squidge(SubColumn* path, const Squidge* curve, bool remove) {
    return file_move_path_change(dynamic_cast<NumericSubColumn*>(path), curve, remove);
}

// The two drawing updates do nothing, so no redraw enters the timing. Commit uses the sheet
// pointer without a test, so it has to be set before an edit is finished.
struct BenchPathHost : DWEditorHost {
    int frame() const override { return 1; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char* message) override { sheet->commit_changes(QORMessage(message)); }
    QORRectangle camera_rect() const override { return QORRectangle(); }
    XSheet* sheet = nullptr;
};

// A sheet whose one column holds a move column in Path mode: an open curve of
// n knots along a zigzag, with a key on a bead every 100 knots.
struct BenchPath {
    explicit BenchPath(int n) {
        KeyEditServices s;
        s.path_squidge = &bench_path_squidge;
        install_key_edit_services(s);
        sheet.set_recorder(&recorder);
        host.sheet = &sheet;
        auto* column = new Column;
        move = new MoveColumn;
        move->set_mode(MoveColumn::kPath);
        column->add_sub_column(move, nullptr);
        sheet.add_column(column, nullptr);
        auto* path = dynamic_cast<PathSubColumn*>(move->path_track());
        PathNumericColumnPolicy* policy = path->path_policy();
        auto* curve = new SetSquidge;
        for (int i = 0; i < n; ++i) {
            // Knot 3 lies at (30, 10) with its handles at x 27 and 33, so the curve runs level
            // through each knot.
            const Vector2 p(i * 10.0, (i % 2) * 10.0);
            curve->append(curve->make_knot(p, p - Vector2(3, 0), p + Vector2(3, 0)));
        }
        policy->curves()->add_squidge(curve);
        int frame = 1;
        Knot* k = curve->head();
        // The last knot of the open curve starts no segment, so the walk stops before it. With
        // 1,000 knots it places ten keys, at frames 1, 5 and so on up to 37.
        for (int i = 0; i < n - 1; ++i, k = k->next()) {
            if (i % 100 != 0) continue;
            Bead* b = k->add_bead_at(0.5);
            policy->curves()->register_ids(*policy->ids());
            auto* key = static_cast<PathKeyCell*>(path->new_key());
            key->set_data(key->make_data());
            key->set_bead_id(static_cast<SetBead*>(b)->get_id());
            path->insert_key_cell(key, frame);
            key->retime();
            policy->add_key(key);
            frame += 4;
        }
        editor.set_move_column(move);
        editor.attach(path);
        toolkit = std::make_unique<CurveToolkit>(nullptr, GlyphCanvas(), editor.working_set());
        // The knot to drag comes from the editor's working set, which the toolkit was given, and
        // not from the curve built above.
        auto* working = static_cast<SetSquidge*>(editor.working_set()->squidges().head()->object());
        knot = working->head();
        for (int i = 0; i < n / 2; ++i) knot = knot->next();
    }
    ~BenchPath() {
        // The toolkit was made on the editor's working set, so it goes first.
        toolkit.reset();
        editor.detach(editor.path_component());
        // The recorder is declared after the sheet and so dies before it; the sheet must let go of
        // it here.
        sheet.set_recorder(nullptr);
        install_key_edit_services(KeyEditServices());
    }

    XSheet sheet;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    BenchPathHost host;
    DWPathEditor editor{&host, nullptr};
    MoveColumn* move = nullptr;
    std::unique_ptr<CurveToolkit> toolkit;
    Knot* knot = nullptr;
};

void BM_PathKnotDragWriteBack(benchmark::State& state) {
    BenchPath path(static_cast<int>(state.range(0)));
    double y = 0;
    for (auto _ : state) {
        // A new height each time keeps every iteration a real move.
        y += 0.5;
        path.toolkit->move_knot(path.knot, Vector2(path.knot->point().x, y));
        path.toolkit->finish_edit("");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PathKnotDragWriteBack)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
