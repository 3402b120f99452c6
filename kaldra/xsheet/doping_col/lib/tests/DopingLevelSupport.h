// A level and a drawing track over it for the track tests: the level's
// drawings are a table of names and ids; the track's sheet length is set by
// the test; alerts and the lengthening of the sheet are recorded.
#pragma once
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "ColumnUIServices.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "InkPaintLevel.h"
#include "QORMessage.h"

namespace dopingtest {

// Stands in for a level with its drawings held in a plain vector. Positions count from 0, and the
// index queries answer an out-of-range one with -1, an empty name or false instead of failing.
class FakeLevel : public InkPaintLevel {
public:
    struct Entry {
        std::string name;
        int id;
        int orientation;  // -1: no drawing information
    };
    bool has_drawing_list() const override { return has_list; }
    QORString level_name() const override { return QORString(name.c_str()); }
    QORString level_path() const override { return QORString(path.c_str()); }
    int drawing_count() const override { return static_cast<int>(drawings.size()); }
    int drawing_id_at(int i) const override {
        return i >= 0 && i < drawing_count() ? drawings[static_cast<std::size_t>(i)].id : -1;
    }
    QORString drawing_name_at(int i) const override {
        return i >= 0 && i < drawing_count() ? QORString(drawings[static_cast<std::size_t>(i)].name.c_str())
                                             : QORString("");
    }
    bool drawing_orientation_at(int i, int& o) const override {
        // A negative orientation counts as unknown, and o is then left as the caller had it.
        if (i < 0 || i >= drawing_count() || drawings[static_cast<std::size_t>(i)].orientation < 0) return false;
        o = drawings[static_cast<std::size_t>(i)].orientation;
        return true;
    }
    // Inserts before position at, which must lie in 0..drawing_count() because nothing checks it
    // here. Ids run on from next_id, so the first drawing made gets 500, clear of the 101, 102 and
    // so on that number_drawings gives. The list created keeps the order of the calls, while
    // drawings keeps the order of positions.
    bool create_drawing(int at, const QORString& n) override {
        created.push_back(n.c_str());
        drawings.insert(drawings.begin() + at, Entry{n.c_str(), next_id++, -1});
        return true;
    }
    void unload_drawings() override { ++unloads; }

    // Drawings "A 1" .. "A n" with ids 100 + i.
    void number_drawings(int n) {
        // Appends without clearing and uses the level's name as it is now, so a later change of
        // name does not rename these drawings.
        for (int i = 1; i <= n; ++i) drawings.push_back({name + " " + std::to_string(i), 100 + i, -1});
    }

    bool has_list = true;
    std::string name = "A";
    std::string path = "/levels/A.lvl";
    std::vector<Entry> drawings;
    std::vector<std::string> created;
    int next_id = 500;
    int unloads = 0;
};

// A track over a level, in a sheet of the given length.
class LevelTrack : public DopingSubColumn {
public:
    // The level is not owned and must outlive the track; a null one gives a track without a level.
    explicit LevelTrack(FakeLevel* l = nullptr, int frames = 10, bool doped = true)
        : DopingSubColumn(doped), fake(l), frames(frames) {}
    InkPaintLevel* level() const override { return fake; }
    int frame_count() const override { return frames; }
    // Frames of the keys in order.
    std::vector<int> key_frames_list() const {
        std::vector<int> f;
        for (KeyCell* k : list_key_cells()) f.push_back(k->frame());
        return f;
    }
    std::vector<std::string> key_names() const {
        std::vector<std::string> n;
        // The cast is unchecked, so each key listed must carry DopingCellData.
        for (KeyCell* k : list_key_cells())
            n.push_back(static_cast<DopingCellData*>(k->stored_data())->drawing_name().c_str());
        return n;
    }

    FakeLevel* fake;
    int frames;
};

struct RecordedAlert {
    std::string text, title, first, second;
};

// Answers each alert with the same fixed number and keeps its texts. The scope member is declared
// last, so it is built after the list of alerts and destroyed before it.
class RecordingAlerts : public AlertHandler {
public:
    explicit RecordingAlerts(int answer = 1) : answer(answer), scope(this) {}
    int show(const QORMessage* m, const QORMessage* t, const QORMessage* f, const QORMessage* s,
             const QORMessage*) override {
        // A message that was not given is recorded as an empty string. The fifth message is
        // ignored.
        auto text = [](const QORMessage* q) { return q ? std::string(q->text.c_str()) : std::string(); };
        alerts.push_back({text(m), text(t), text(f), text(s)});
        return answer;
    }
    int answer;
    std::vector<RecordedAlert> alerts;
    ScopedAlertHandler scope;
};

// Installed for its life: lengthens the test track's sheet when asked.
class LengtheningServices : public ColumnUIServices {
public:
    // The destructor installs null rather than whatever was there before, so two of these must not
    // overlap: the end of the inner one would leave no services at all.
    LengtheningServices() { ColumnUIServices::install(this); }
    ~LengtheningServices() override { ColumnUIServices::install(nullptr); }
    bool open_palette_window(KaldraPalette&, PalPalette*, const QORFileReference*, KeyCell*, int) override {
        return false;
    }
    void close_palette_window(KaldraPalette&) override {}
    bool raise_palette_window(KaldraPalette&) override { return false; }
    // Sets the length to n outright, so a smaller n would shorten the sheet. The request is
    // recorded and answered with true even when the column is no LevelTrack.
    bool lengthen_sheet(SubColumn& column, int n) override {
        lengthened.push_back(n);
        if (auto* t = dynamic_cast<LevelTrack*>(&column)) t->frames = n;
        return true;
    }
    // Keeps the key's address only, which is valid just as long as the key lives.
    void set_new_palette(KeyCell& key, int model, int position) override {
        new_palettes.push_back({&key, model, position});
    }
    struct NewPalette {
        KeyCell* key;
        int model;
        int position;
    };
    std::vector<int> lengthened;
    std::vector<NewPalette> new_palettes;
};

inline std::string message(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace dopingtest
