// A palette: the visual attributes of up to 256 colour indices of one colour
// model, placed on the model's grid by its arrangement map. Palettes are read
// from ".pal" files and shared process-wide by use count, edited with undo,
// and blended into in-between palettes.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "ColourConverter.h"
#include "DirtyableOb.h"
#include "NamedObjectRegistry.h"
#include "PalArrangeMap.h"
#include "PalLColSet.h"
#include "PalTemplate.h"
#include "QORFileReference.h"
#include "VisualAttribute.h"

class ChangeListener;
class ChangeManager;
class ChangeRecorder;
class PalPalette;

// Per-index edit permission and notice of added attributes.
class PaletteListener {
public:
    virtual ~PaletteListener() = default;
    virtual bool may_edit(PalPalette* palette, int index) = 0;
    virtual void attribute_added(PalPalette* palette, int index, const VisualAttribute& a) = 0;
};

class PalPalette : public DirtyableOb {
    QOR_DECLARE_CLASS(PalPalette)
public:
    enum Kind { kPrimary = 0, kSecondary = 1, kBlended = 2, kOther = 3 };

    PalPalette(PalArrangeMap* map, PalTemplate* model, ChangeManager* cm = nullptr,
               PaletteListener* listener = nullptr);
    // with_recorder: a recorder on the other's change manager when it has one.
    PalPalette(const PalPalette& other, bool with_recorder);
    PalPalette(const PalPalette& other) : PalPalette(other, true) {}
    PalPalette& operator=(const PalPalette&) = delete;
    explicit PalPalette(QORIStream& in);
    ~PalPalette() override;
    // Writes nothing: a palette file is written by save_palette.
    void storer(QOROStream& out) const override;
    void dirty_changed(bool dirty) override;

    int inq_count() const { return count_; }
    bool has_attribute(int index) const { return attributes_[index & 0xff] != nullptr; }
    // A copy; opaque black for an absent index.
    VisualAttribute inq_attribute(int index) const;
    // The stored attribute, or null.
    const VisualAttribute* find_attribute(int index) const { return attributes_[index & 0xff].get(); }
    PalTemplate* inq_template() const { return model_; }
    PalTemplate* inq_model() const { return model_; }
    PalArrangeMap* inq_arrange_map() const { return map_; }
    QORString inq_name() const;
    QORString name() const { return inq_name(); }
    ChangeManager* inq_change_manager() const;
    ChangeRecorder* recorder() const { return recorder_.get(); }
    bool is_editable() const;
    bool may_edit(int index);
    PalLColSet inq_used_indices() const;
    void changes_since(unsigned from, unsigned* to, PalLColSet& changed, bool* all);

    int kind() const { return kind_; }
    void set_kind(int k) { kind_ = k; }
    int serial() const { return serial_; }
    const QORString& colour_space() const { return colour_space_; }
    void set_colour_space(const QORString& s) { colour_space_ = s; }
    QORFileReference* file() const { return file_.get(); }
    PaletteListener* listener() const { return listener_; }

    // Raw edits, used by undo records and builders. A present index is replaced.
    bool add_attribute_raw(int index, const VisualAttribute& a);
    void set_attribute_raw(int index, const VisualAttribute& a);
    void remove_attribute_raw(int index);
    void set_name(const QORString& n);
    void set_editable(bool v);
    void set_model(PalTemplate* t) { model_ = t; }
    void set_arrange_map(PalArrangeMap* m) { map_ = m; }
    void set_listener(PaletteListener* l) { listener_ = l; }
    void set_file(const QORFileReference& ref);

    // Recorded edits.
    void add_attribute(int index, const VisualAttribute& a);
    void set_attribute(int index, const VisualAttribute& a);
    void remove_attribute(int index);
    void rename(const QORString& n);

    void bind_change_manager(ChangeManager* cm);
    // The recorder owns the client; nothing without a recorder.
    void set_recorder_client(ChangeListener* client);
    ChangeListener* inq_recorder_client() const;

private:
    friend PalPalette* blend_palettes(const PalPalette& a, const PalPalette& b, float t, bool hsv);

    std::unique_ptr<QORFileReference> file_;
    int kind_ = kOther;
    std::unique_ptr<VisualAttribute> attributes_[256];
    int count_ = 0;
    PalArrangeMap* map_ = nullptr;
    PalTemplate* model_ = nullptr;
    std::unique_ptr<ChangeRecorder> recorder_;
    PaletteListener* listener_ = nullptr;
    std::optional<unsigned> cached_from_;
    std::optional<unsigned> cached_to_;
    PalLColSet cached_changed_;
    bool cached_all_ = false;
    QORString colour_space_;
    QORString name_;
    bool editable_ = false;
    int serial_ = 0;
    // Objects read with the palette that it does not hold otherwise.
    std::vector<std::unique_ptr<QORObject>> stream_objects_;
};

// A shared palette (one use more, with one use more of its template and map), or null.
PalPalette* acquire_palette(const QORFileReference& file, ChangeManager* cm = nullptr,
                            DirtyableOb* dependant = nullptr, PaletteListener* listener = nullptr,
                            PalTemplateDelegate* delegate = nullptr);
void release_palette(const QORFileReference& file);
// Enters a palette that has a file, with one use, unless its path is registered.
void register_palette(PalPalette* palette);
int palette_use_count(const QORFileReference& file);

// Visits the registered palettes; the registry is held while it lives.
class PaletteRegistryIter {
public:
    PaletteRegistryIter();
    bool more() const { return iter_.more(); }
    void next() { iter_.next(); }
    PalPalette* palette() const { return static_cast<PalPalette*>(iter_.current()); }

private:
    NamedObjectRegistryIter iter_;
};
std::unique_ptr<PaletteRegistryIter> palette_registry_iterator();

// a and b mixed by t into a new palette of kind 2, or null when t is outside
// 0..1 or b lacks an index of a.
PalPalette* blend_palettes(const PalPalette& a, const PalPalette& b, float t, bool hsv);

PalArrangeMap* system_arrange_map();
PaletteListener* system_palette_listener();
PalPalette* make_system_palette(ChangeManager* cm, bool render);

// Writes a palette file (the newest layout) atomically; 0 or a stream error code.
int save_palette(const PalPalette& palette, const QORString& path);
