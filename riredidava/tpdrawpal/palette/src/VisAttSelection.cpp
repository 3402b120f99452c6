#include "VisAttSelection.h"

#include <cmath>

#include "ByteChain.h"
#include "ByteReader.h"
#include "ColourCodes.h"
#include "ProgramError.h"
#include "TypeDecTextNoSpc.h"
#include "TypeEncTextNoSpc.h"

namespace {

constexpr const char* kSource = "riredidava\\tpdrawpal\\palette\\src\\VisAttSelection";

class DefaultListener : public PaletteListener {
public:
    bool may_edit(PalPalette*, int) override { return true; }
    void attribute_added(PalPalette*, int, const VisualAttribute&) override {}
};

bool finite_all(std::initializer_list<float> v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

VisAttSelection::VisAttSelection(const PalPalette& source, const PalLColSet& indices)
    : map_(std::make_unique<PalArrangeMap>(source.inq_arrange_map() ? source.inq_arrange_map()->inq_columns() : 10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    copy_from(source, indices);
}

VisAttSelection::VisAttSelection(ByteReader& bytes)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    read(bytes);
}

VisAttSelection::VisAttSelection(const ByteBuffer& bytes)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    ByteReader reader(bytes.data(), bytes.size());
    read(reader);
}

VisAttSelection::VisAttSelection(const QORColour& c)
    : map_(std::make_unique<PalArrangeMap>(10)),
      template_(std::make_unique<PalTemplate>()),
      palette_(std::make_unique<PalPalette>(map_.get(), template_.get())) {
    template_->put_info(0, PalLColInfo("", VisAttAbility(true, true)));
    map_->put_position(0, IntVector2(0, 0));
    palette_->add_attribute_raw(0, VisualAttribute(c));
}

VisAttSelection::~VisAttSelection() = default;

void VisAttSelection::copy_from(const PalPalette& source, const PalLColSet& indices) {
    for (PalLColSetIterator it(indices); it.valid(); it.next()) {
        const int i = it.index();
        if (source.inq_template()) template_->put_info(i, source.inq_template()->inq_info(i));
        const PalArrangeMap* m = source.inq_arrange_map();
        if (m && m->is_placed(i)) {
            map_->put_position(i, m->inq_position(i));
            palette_->add_attribute_raw(i, source.inq_attribute(i));
        }
    }
}

void VisAttSelection::read(ByteReader& bytes) {
    TypeDecTextSpaced in(&bytes);
    int zero = 0;
    int n = 0;
    in >> zero >> n;
    if (in.error() != 0) return;
    int attempted = 0;
    bool ok = true;
    while (ok && attempted < n && in.error() == 0) {
        ++attempted;
        ok = false;
        int x = 0, y = 0, length = 0;
        in >> x >> y >> length;
        // The name must fit in what is left; the own template holds at most 256 slots.
        if (in.error() != 0 || length < 0 || length > bytes.available() + in.lookahead_count()) break;
        QORString name("");
        std::string chars;
        chars.reserve(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            char c = 0;
            in.get(c);
            chars.push_back(c);
        }
        name = QORString(chars.c_str(), length);
        char separator = 0;
        in.get(separator);
        int code = 0;
        in >> code;
        const bool valid = x >= 0 && y >= 0 && code >= 0 && code <= 3;
        if (!valid || in.error() != 0) break;
        const int d = template_->inq_free_slot();
        if (d < 0) break;
        int kind = 0;
        in >> kind;
        if (in.error() != 0) break;
        VisualAttribute a;
        if (kind == 0 || kind == 2) {
            float r = 0, g = 0, b = 0, al = 0;
            in >> r >> g >> b >> al;
            if (kind == 0) {
                if (in.error() != 0 || !finite_all({r, g, b, al})) break;
                a = VisualAttribute(QORColour(r, g, b, al, false));
            } else {
                float w = 0, s = 0;
                in >> w >> s;
                if (in.error() != 0 || !finite_all({r, g, b, al, w, s})) break;
                a = VisualAttribute(QORColour(r, g, b, al, false), w, s);
            }
        } else if (kind == 1) {
            float v = 0;
            in >> v;
            if (in.error() != 0 || !finite_all({v})) break;
            a = VisualAttribute(v);
        } else {
            break;
        }
        if (x >= map_->inq_columns()) map_->put_columns(x + 1);
        map_->put_position(d, IntVector2(x, y));
        template_->put_info(d, PalLColInfo(name, VisAttAbility(code > 1, (code & 1) != 0)));
        palette_->add_attribute_raw(d, a);
        ok = true;
    }
    if (ok && attempted == n) return;
    if (palette_->inq_count() == 0)
        program_error_stream(kSource, __LINE__) << "No attributes available.\n";
    else
        program_error_stream(kSource, __LINE__)
            << "Construction incomplete only " << attempted << " attributes available.\n";
}

bool VisAttSelection::write(ByteSink& sink) const {
    TypeEncTextSpaced out(&sink);
    const PalLColSet used = palette_->inq_used_indices();
    out << 0 << palette_->inq_count();
    for (PalLColSetIterator it(used); it.valid(); it.next()) {
        const int i = it.index();
        const IntVector2 p = map_->inq_position(i);
        const PalLColInfo& info = template_->inq_info(i);
        out << p.x << p.y << info.name().length();
        for (const char* c = info.name().c_str(); *c; ++c) out.put(*c);
        out.put(' ');
        const VisualAttribute a = palette_->inq_attribute(i);
        out << info.ability().code() << a.inq_kind();
        const VisAttData& data = a.data();
        if (const VisAttBlendData* b = data.inq_blend_data()) {
            out << b->value();
        } else {
            const QORColour c = data.inq_colour();
            out << c.red() << c.green() << c.blue() << c.alpha();
            if (const VisAttThickData* t = data.inq_thick_data()) out << t->width() << t->sharpness();
        }
    }
    out.flush();
    return out.error() == 0 && sink.error() == 0;
}

std::unique_ptr<ByteBuffer> VisAttSelection::to_bytes() const {
    ChainWriter writer(8192, 32768);
    const bool ok = write(writer);
    writer.close();
    if (!ok) return nullptr;
    const int size = writer.size();
    auto bytes = std::make_unique<ByteBuffer>();
    if (!bytes->resize(size)) return nullptr;
    ChainReader reader(writer.first_block(), false);
    if (reader.read(bytes->chars(), size) != size) return nullptr;
    return bytes;
}

std::vector<IntVector2> VisAttSelection::inq_positions(const IntVector2& offset) const {
    std::vector<IntVector2> out;
    const PalLColSet used = palette_->inq_used_indices();
    for (PalLColSetIterator it(used); it.valid(); it.next()) out.push_back(map_->inq_position(it.index()) + offset);
    return out;
}

QORString VisAttSelection::inq_names() const { return slot_names_text(palette_->inq_used_indices(), *template_); }

IntRect VisAttSelection::inq_bounds() const {
    if (!palette_) return IntRect();
    return map_->inq_bounds(palette_->inq_used_indices());
}

PalArrangeMap* default_arrange_map() {
    static PalArrangeMap* m = [] {
        auto* map = new PalArrangeMap(1, nullptr);
        map->put_position(255, IntVector2(0, 0));
        return map;
    }();
    return m;
}

PaletteListener* default_palette_listener() {
    static DefaultListener l;
    return &l;
}

PalPalette* default_palette(ChangeManager* cm) {
    static PalPalette* p = [cm] {
        auto* pal = new PalPalette(default_arrange_map(), default_ink_template(cm), cm, default_palette_listener());
        pal->rename("[Default Palette]");
        pal->set_editable(false);
        pal->add_attribute_raw(255, VisualAttribute(QORColour(0.0, 0.0, 0.0, 1.0, false)));
        return pal;
    }();
    return p;
}
