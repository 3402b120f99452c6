// A drawing track over a stand-in level in a sheet on a canvas, with its
// views made through the registry, an undo history, drawings whose load
// status and pegging the test sets, and alerts answered from a script.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnTypeTestSupport.h"
#include "DopingCellData.h"
#include "DopingColumnViews.h"
#include "DopingDrawingAccess.h"
#include "DopingLevelSupport.h"
#include "QORMessage.h"

namespace drawingcols {

// Drawings by id: a load status and a pegging each; others cannot be loaded.
class StatusDrawings : public DopingDrawingAccess {
public:
    StatusDrawings() { set_doping_drawing_access(this); }
    ~StatusDrawings() override { set_doping_drawing_access(nullptr); }
    int load_status(int id) override { return status.count(id) != 0 ? status[id] : -1; }
    bool read_pegging(int id, double& v) override {
        if (status.count(id) == 0) return false;
        v = pegging[id];
        return true;
    }
    bool write_pegging(int id, double v) override {
        if (status.count(id) == 0) return false;
        pegging[id] = v;
        return true;
    }
    QORString prescan_pegging(int) override { return QORString(""); }
    void set_prescan_pegging(int, const QORString&) override {}

    std::map<int, int> status;
    std::map<int, double> pegging;
};

struct AskedAlert {
    std::string text, title, first, second;
};

// Answers from the script (1 first choice, 0 second), then with `fallback`.
class ScriptedAnswers : public AlertHandler {
public:
    ScriptedAnswers() : scope_(this) {}
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* f, const QORMessage* s,
             const QORMessage*) override {
        auto text = [](const QORMessage* q) { return q ? std::string(q->text.c_str()) : std::string(); };
        asked.push_back({text(m), text(t), text(f), text(s)});
        if (script.empty()) return fallback;
        const int next = script.front();
        script.pop_front();
        return next;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const AskedAlert& a : asked) out.push_back(a.text);
        return out;
    }
    std::deque<int> script;
    int fallback = 1;
    std::vector<AskedAlert> asked;

private:
    ScopedAlertHandler scope_;
};

inline std::string msg(const char* key) { return QORMessage(key).text.c_str(); }
inline std::string msg(const char* key, const char* p0) { return QORMessage(key, MessageText(p0)).text.c_str(); }

// A level "A" of drawings "A 1".."A n" (ids 101..) keyed on frames 1..n.
struct DrawingSheet {
    explicit DrawingSheet(int drawings, int frames = 30)
        : level(make_level(drawings)), track(new dopingtest::LevelTrack(level.get(), frames)), t(track, frames) {
        t.s.sheet.set_recorder(&recorder);
        view = dynamic_cast<DopingSubColumnView*>(t.view);
    }
    ~DrawingSheet() { t.s.sheet.set_recorder(nullptr); }

    static std::unique_ptr<dopingtest::FakeLevel> make_level(int n) {
        auto l = std::make_unique<dopingtest::FakeLevel>();
        l->number_drawings(n);
        return l;
    }
    DopingKeyCellView* cell_view(int frame) const {
        return dynamic_cast<DopingKeyCellView*>(view->find_cell_view(frame));
    }
    DopingCellData* data(int frame) const {
        KeyCell* k = track->find_key(frame);
        return k != nullptr && k->frame() == frame ? static_cast<DopingCellData*>(k->stored_data()) : nullptr;
    }
    // "frame:name" of every key in frame order.
    std::string keys() const { return keys_of(*track); }
    static std::string keys_of(const DopingSubColumn& column) {
        std::string out;
        for (KeyCell* k : column.list_key_cells()) {
            auto* d = static_cast<DopingCellData*>(k->stored_data());
            out += std::to_string(k->frame()) + ":" + d->drawing_name().c_str() + " ";
        }
        return out;
    }
    // Gives the keys on frames 1, 2, ... these drawing names.
    void rename(const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            DopingCellData* d = data(static_cast<int>(i) + 1);
            d->set_drawing_name(QORString(names[i].c_str()));
            d->register_drawing();
        }
        t.refresh();
    }
    std::string undo_name() const {
        QORMessage m(nullptr);
        m.text = QORString("%0");
        return manager.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
    }

    std::unique_ptr<dopingtest::FakeLevel> level;
    dopingtest::LengtheningServices services;
    dopingtest::LevelTrack* track;
    TrackSheet t;
    ChangeManager manager{20};
    ChangeRecorder recorder{manager};
    DopingSubColumnView* view = nullptr;
};

}  // namespace drawingcols
