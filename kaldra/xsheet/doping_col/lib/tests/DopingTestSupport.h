// A drawing column for the cell tests: a free track that is its cells' host,
// finding drawings in a table of names, and a drawing access double.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "DopingCellData.h"
#include "DopingCellHost.h"
#include "DopingDrawingAccess.h"
#include "DopingKeyCell.h"
#include "SubColumn.h"

namespace dopingtest {

class TestDrawingColumn : public SubColumn, public DopingCellHost {
public:
    TestDrawingColumn() = default;
    int frame_count() const override { return 100; }
    bool in_editable_sheet() const override { return true; }
    KeyCell* new_key_cell(int id) override { return new DopingKeyCell(this, -1, id); }

    QORString prefix() const override { return QORString(prefix_text.c_str()); }
    bool prefix_first() const override { return first; }
    bool quiet() const override { return is_quiet; }
    bool has_level() const override { return level; }
    QORString level_path() const override { return QORString(path.c_str()); }
    void find_drawing(DopingCellData& data) override {
        ++finds;
        auto it = drawings.find(data.drawing_name().c_str());
        data.set_drawing_id(it == drawings.end() ? -1 : it->second);
    }
    bool reduced_open() const override { return reduced; }

    // A key at f whose data is made once it is linked, as on insertion.
    DopingKeyCell* insert_key(int f) {
        auto* key = static_cast<DopingKeyCell*>(new_key());
        insert_key_cell(key, f);
        key->set_data(key->make_data());
        return key;
    }
    // A key at f with the given name, its drawing looked up.
    DopingKeyCell* named_key(int f, const char* name) {
        auto* key = static_cast<DopingKeyCell*>(new_key());
        auto* data = new DopingCellData(static_cast<BaseCell*>(key));
        key->set_data(data);
        insert_key_cell(key, f);
        key->doping_data()->set_drawing_name(name);
        key->doping_data()->register_drawing();
        return key;
    }

    std::string prefix_text;
    bool first = true;
    bool is_quiet = false;
    bool level = true;
    bool reduced = false;
    std::string path = "/levels/A";
    std::map<std::string, int> drawings;
    int finds = 0;
    std::vector<int> changed_frames;

protected:
    void frames_changed(int a, int) override { changed_frames.push_back(a); }
};

class FakeDrawings : public DopingDrawingAccess {
public:
    FakeDrawings() { set_doping_drawing_access(this); }
    ~FakeDrawings() override { set_doping_drawing_access(nullptr); }
    int load_status(int id) override { return loadable.count(id) ? 1 : -1; }
    bool read_pegging(int id, double& v) override {
        if (!loadable.count(id)) return false;
        v = loadable[id];
        return true;
    }
    bool write_pegging(int id, double v) override {
        if (!loadable.count(id)) return false;
        loadable[id] = v;
        ++info_marked;
        return true;
    }
    QORString prescan_pegging(int id) override { return QORString(attributes[id].c_str()); }
    void set_prescan_pegging(int id, const QORString& t) override { attributes[id] = t.c_str(); }

    std::map<int, double> loadable;  // id -> pegging of the alignment record
    std::map<int, std::string> attributes;
    int info_marked = 0;
};

}  // namespace dopingtest
