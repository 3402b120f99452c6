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
    std::vector<IntVector2> inq_positions(const IntVector2& offset) const;
    QORString inq_names() const;
    IntRect inq_bounds() const;

    const PalPalette& palette() const { return *palette_; }
    const PalTemplate& own_template() const { return *template_; }
    const PalArrangeMap& own_map() const { return *map_; }

private:
    void copy_from(const PalPalette& source, const PalLColSet& indices);
    void read(ByteReader& bytes);

    std::unique_ptr<PalArrangeMap> map_;
    std::unique_ptr<PalTemplate> template_;
    std::unique_ptr<PalPalette> palette_;
};

// The built-in palette of levels whose drawings name no colour model.
PalArrangeMap* default_arrange_map();
PalPalette* default_palette(ChangeManager* cm = nullptr);
PaletteListener* default_palette_listener();
