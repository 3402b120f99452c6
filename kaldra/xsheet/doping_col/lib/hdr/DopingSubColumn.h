// The drawing track of an ink-and-paint level's column: its keys name the
// level's drawings exposed from their frames on. It keeps how the names and
// the pegging are shown, the level's paper orientation, line-test colour and
// scene asset, imports the level's drawings as keys, finds each key's drawing
// and makes the drawings the keys name but the level lacks.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "DopingCellHost.h"
#include "QORColour.h"
#include "QORString.h"
#include "SubColPrefs.h"
#include "SubColumn.h"

class BaseSceneAsset;
class DopingKeyCell;
class InkPaintLevel;
class QORStringList;

// Where imported names come from: a count and the name at a position.
class DrawingNameSource {
public:
    virtual ~DrawingNameSource();
    virtual int count() const = 0;
    virtual QORString name_at(int i) const = 0;
};

// The drawing names of a level, in list order.
class LevelDrawingNames : public DrawingNameSource {
public:
    explicit LevelDrawingNames(const InkPaintLevel& level) : level_(level) {}
    int count() const override;
    QORString name_at(int i) const override;

private:
    const InkPaintLevel& level_;
};

// A string list; with first_word, each entry gives the first word after its
// first blank (empty for an entry without a blank), else the entry itself.
class StringListNames : public DrawingNameSource {
public:
    StringListNames(const QORStringList& list, bool first_word) : list_(list), first_word_(first_word) {}
    int count() const override;
    QORString name_at(int i) const override;

private:
    const QORStringList& list_;
    bool first_word_;
};

// The frame a drawing name asks for and its letter: the leading number read
// as a C-locale "%d" (leading blanks and a sign allowed), frame -1 without
// one or when it does not fit an int; the letter is the code of the first
// character after the number minus 96, 0 when that is below 96.
struct DrawingPlace {
    long long frame = -1;
    int letter = 0;
};
DrawingPlace drawing_place(const QORString& name);

class DopingSubColumn : public SubColumn, public DopingCellHost {
    QOR_DECLARE_CLASS(DopingSubColumn)
public:
    static constexpr int kVersion = 137;
    enum PeggingDisplay { kPegLetters = 0, kPegNumeric = 1, kPegNone = 2 };
    static constexpr int kNoOrientation = 4;

    explicit DopingSubColumn(bool doped = true);
    // Copies the display settings and the asset; the copy remembers the
    // source's level folder so that it can be bound again.
    DopingSubColumn(const DopingSubColumn& other);
    explicit DopingSubColumn(QORIStream& in);
    ~DopingSubColumn() override;
    void storer(QOROStream& out) const override;

    SubColumn* clone() const override { return new DopingSubColumn(*this); }
    void set_parent(SubColumn* column) override;
    int type_code() const override { return 2; }
    KeyCell* make_key_at(int f) override;
    KeyCell* new_key_cell(int id) override;
    void retime_keys(const IntBuffer& old_frames, const IntBuffer& new_frames) override;
    bool has_modified_cells() override { return false; }
    SubColPrefs* make_prefs() const override;
    void apply_prefs(const SubColPrefs& prefs) override;
    void collect_file_names(QORStringList& list, bool unique) override;
    void mark_assets_used() override;
    // Lip-sync: a held key at the frame naming the drawing.
    void set_text_at(const QORString& name, int frame) override;
    // The "PhoneMap" kept for the level folder; empty without one.
    QORString text_source() const override;

    // DopingCellHost
    QORString prefix() const override { return prefix_; }
    bool prefix_first() const override { return prefix_first_ != 0; }
    bool quiet() const override { return quiet_ != 0; }
    bool has_level() const override;
    QORString level_path() const override;
    void find_drawing(DopingCellData& data) override;
    bool reduced_open() const override;

    // The node of the parent column as a level; null without one.
    virtual InkPaintLevel* level() const;

    void set_prefix(const QORString& text);
    void set_prefix_first(bool first);
    void set_quiet(bool q) { quiet_ = q ? 1 : 0; }
    int pegging_display() const { return pegging_display_; }
    void set_pegging_display(int d) { pegging_display_ = d; }
    int pegging_units() const { return pegging_units_; }
    void set_pegging_units(int u) { pegging_units_ = u; }
    int paper_orientation() const { return paper_orientation_; }
    int asset_index() const { return asset_index_; }
    void set_asset_index(int index);
    const QORColour& colour_value() const { return colour_; }
    void set_colour(const QORColour& c);
    bool doped() const { return doped_ != 0; }
    bool relink() const { return relink_ != 0; }
    const QORString& stored_path() const { return stored_path_; }

    // Names the parent column after the level folder, takes the level's name
    // as prefix and its paper orientation, and imports a doped level's drawings.
    void bind_to_level();
    // One key per name, placed by the name's number; asks to lengthen the
    // sheet for names beyond its end, and drops those that still do not fit.
    void import_drawings(const DrawingNameSource& names);
    void remove_keys_named(const QORStringList& names);
    int frames_needed(const DrawingNameSource& names);
    // The drawing id shown at the frame; -1 for none.
    int drawing_at(int frame);
    void find_all_drawings();
    bool asset_link_intact() const;
    bool take_relink();
    void relink_level();
    // Makes the drawings that keys name but the level lacks; true when one was made.
    bool create_missing_drawings();
    void flush_drawings();
    // The natural order of drawing names (the one order of the whole system).
    static int compare_names(const QORString& a, const QORString& b);

private:
    void refresh_all_text();
    BaseSceneAsset* level_asset() const;
    void put_named_key(int frame, const QORString& name);

    QORString prefix_{""};
    unsigned char prefix_first_ = 1;
    int pegging_display_ = kPegNone;
    int pegging_units_ = 8;
    int paper_orientation_ = kNoOrientation;
    unsigned char relink_ = 0;
    QORString stored_path_;
    int asset_index_ = 0;
    QORColour colour_{0.0, 0.0, 0.0, 1.0, false};
    unsigned char doped_ = 1;
    unsigned char quiet_ = 0;
    // The colour object as read, alive while the stream may still name it.
    std::unique_ptr<QORObject> read_colour_;
    // The list position of each drawing name of the level, as last read; a
    // position is checked against the level before it is trusted, and the
    // index is read again when it misses, so keys made one by one do not
    // search the whole list each.
    std::unordered_map<std::string, int> drawing_positions_;
};

// The display settings one drawing track hands to another.
class DopingSubColPrefs : public SubColPrefs {
    QOR_DECLARE_CLASS(DopingSubColPrefs)
public:
    static constexpr int kVersion = 123;
    explicit DopingSubColPrefs(const DopingSubColumn& column);
    explicit DopingSubColPrefs(QORIStream& in);
    ~DopingSubColPrefs() override;
    void storer(QOROStream& out) const override;

    bool prefix_first() const { return prefix_first_ != 0; }
    int pegging_units() const { return pegging_units_; }
    int pegging_display() const { return pegging_display_; }

private:
    unsigned char prefix_first_ = 1;
    int pegging_units_ = 8;
    int pegging_display_ = DopingSubColumn::kPegNone;
};
