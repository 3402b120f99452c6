// Some attributes of a palette with their slot names, abilities and grid
// positions, carried to another palette; its exchange bytes travel on the
// clipboard under the type name "VisAttSelection". The selection owns a
// private palette, template and arrangement map.
#pragma once
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "PalPalette.h"

class ByteReader;
class ByteSink;

// The clipboard type name of a selection's exchange bytes.
inline constexpr const char* kVisAttSelectionType = "VisAttSelection";

class VisAttSelection {
public:
    VisAttSelection(const PalPalette& source, const PalLColSet& indices);
    explicit VisAttSelection(ByteReader& bytes);
    explicit VisAttSelection(const ByteBuffer& bytes);
    explicit VisAttSelection(const QORColour& c);
    VisAttSelection(const VisAttSelection&) = delete;
    VisAttSelection& operator=(const VisAttSelection&) = delete;
    ~VisAttSelection();

    bool write(ByteSink& sink) const;
    std::unique_ptr<ByteBuffer> to_bytes() const;
    // Copies the carried attributes onto the target's slots matched by name
    // (among the candidates) or, for groups of one name, by grid position.
    bool paste_by_name(PalPalette& target, const PalLColSet& candidates, PalLColSet& created, PalLColSet& changed,
                       bool allow_create, bool quiet);
    // Copies each carried attribute onto the target's slot at its grid position plus the offset.
    bool paste_at(PalPalette& target, PalLColSet& created, PalLColSet& changed, const IntVector2& offset,
                  bool allow_create, bool quiet);
    std::vector<IntVector2> inq_positions(const IntVector2& offset) const;
    QORString inq_names() const;
    IntRect inq_bounds() const;

    const PalPalette& palette() const { return *palette_; }
    const PalTemplate& own_template() const { return *template_; }
    const PalArrangeMap& own_map() const { return *map_; }

private:
    void copy_from(const PalPalette& source, const PalLColSet& indices);
    void read(ByteReader& bytes);
    bool is_incompatible(const PalTemplate& t, int d, int s) const;
    bool copy_attribute(PalPalette& target, int d, int s) const;
    void match_by_position(PalPalette& target, const PalLColSet& sd, const PalLColSet& ss, PalLColSet& g,
                           PalLColSet& un, PalLColSet& m) const;
    bool finish_paste(PalPalette& target, PalLColSet& m, PalLColSet& g, PalLColSet& un, PalLColSet& created,
                      PalLColSet& changed, bool allow_create, bool quiet, const IntVector2* drop_offset);
    void create_unmatched(const PalLColSet& m0, PalPalette& target, const PalLColSet& un, PalLColSet& created);
    void create_below(PalPalette& target, const PalLColSet& s, PalLColSet& created);
    void create_at(PalPalette& target, const PalLColSet& s, PalLColSet& created, const IntVector2& offset);

    std::unique_ptr<PalArrangeMap> map_;
    std::unique_ptr<PalTemplate> template_;
    std::unique_ptr<PalPalette> palette_;
};

// The built-in palette of levels whose drawings name no colour model.
PalArrangeMap* default_arrange_map();
PalPalette* default_palette(ChangeManager* cm = nullptr);
PaletteListener* default_palette_listener();
