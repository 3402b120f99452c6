// A painted drawing in memory: the members of its drawing directory X.drw,
// each read on first use and kept until the drawing object provider unloads
// it; a missing member is an ordinary state answered with defaults, while one
// that is there but cannot be read is reported as an unreadable drawing. What
// was changed is written back, member by member, by save.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DrawingAnnotations.h"
#include "DrawingLayers.h"
#include "IntRect.h"
#include "ProvidedDrawing.h"
#include "QORFileReference.h"

class AlignInfo;
class BitmapAlignment;
class ChangeManager;
class ChangeRecorder;
class ColModMap;
class ColourIndexSet;
class DrawFillRLERunArray;
class DrawOneBitRLERunArray;
class DrawRegInfo;
class DrawRegionLColourMap;
class DrawSpanSink;
class DrawingInfo;
class FillLayerView;
class GrayscaleHandle;
class GrayscaleLayer;
class HeaderIStream;
class NoteContainer;
class DrawRefs;
class PalTemplateTable;
class QORStreamErrManager;
class RegInfoArray;
class RegionLyrContainer;
class ScanRecord;
class UCharLookUpTable;
struct GrayRowTable;

class Drawing : public ProvidedDrawing, public DrawingLayers {
public:
    // Takes the reference; nothing is read. The recorder is made on the
    // manager when one is given.
    Drawing(QORFileReference* path, ChangeManager* manager, const AlignInfo* align = nullptr,
            const UCharLookUpTable* default_tone_table = nullptr);
    // From a scan: the record is taken (the caller's pointer is cleared); the
    // grey layer is built from it with the complement of the tone table (of
    // the identity when null), and the drawing is modified. Without a record,
    // as above.
    Drawing(ScanRecord*& scan, QORFileReference* path, ChangeManager* manager, const UCharLookUpTable* tone_table);
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    ~Drawing() override;
    ClassDescriptor* class_descriptor() const override;

    // Loading; each true when the member is held afterwards (or, for the
    // grayscale, when entry index exists).
    bool load_line_layer();
    bool load_fill_layers();
    bool load_info();
    bool load_grayscale(int level, int index);
    bool load_reg_info(bool rebuild);
    bool load_reg_array(bool rebuild);
    ColModMap* load_colour_model_map();
    QORObject* load_vector();
    bool load_clamps();
    void load_all();

    // 2 painted, 1 inked, 0 grayscale only, -1 nothing to show.
    int load_status();
    bool inq_fill_exists();
    bool inq_painted();
    int inq_unpainted_count();
    bool has_changes() const;
    bool inq_unloadable() const;
    bool is_modified() const { return modified_; }

    int inq_width();
    int inq_height();
    const BitmapAlignment* inq_alignment();
    void set_alignment(const BitmapAlignment& alignment);
    DrawingInfo* inq_info();
    DrawingInfo* inq_or_make_info();

    RegInfoArray* inq_reg_array();
    DrawRegInfo* inq_reg_info();

    const PalTemplateTable* inq_models() const { return models_; }
    // Returns the previous table (the caller's, when it was not owned; null
    // when it was owned and so deleted).
    const PalTemplateTable* set_models(const PalTemplateTable* table, bool owned);
    bool model_slot_used(int slot);
    void set_used_model_slots(const std::uint8_t bits[32]);
    void rebuild_used_model_slots();
    const std::uint8_t* used_model_slots() const { return used_model_slots_; }
    // The two bytes read in front of the line layer (180 and 254 until read).
    const std::uint8_t* line_header() const { return line_header_; }
    std::unique_ptr<ColourIndexSet> used_colour_set();

    QORString inq_name();
    void set_name(const QORString& name);
    QORString inq_path() const { return path_->local_path(); }
    QORFileReference& file_reference() { return *path_; }

    // The view of the fill layer, or the empty view of the drawing's size.
    std::unique_ptr<FillLayerView> layer_view(int index);
    IntRect bounding_rect(const ColourIndexSet& selection);
    DrawRegionLColourMap* fill_colour_map(int index);
    DrawFillRLERunArray* fill_layer(int index);
    bool has_fill_layer(int index);
    DrawOneBitRLERunArray* line_layer();
    RegionLyrContainer* fill_layers() const { return fill_layers_.get(); }
    // Each replaces (and deletes) what was held.
    void set_line_layer(std::unique_ptr<DrawOneBitRLERunArray> layer);
    void set_fill_layers(std::unique_ptr<RegionLyrContainer> layers);
    void set_reg_info(std::unique_ptr<DrawRegInfo> info);
    void set_reg_array(std::unique_ptr<RegInfoArray> array);
    void set_colour_model_map(std::unique_ptr<ColModMap> map);
    void set_vector(std::unique_ptr<QORObject> vector);
    void set_info(std::unique_ptr<DrawingInfo> info);
    // Nothing while the drawing has changes, unless forced.
    void replace_colour(int old_colour, int colour0, int colour1, bool force, bool record);
    void reset_colours(bool force);
    ChangeRecorder* recorder() const { return recorder_.get(); }

    int grayscale_count() const { return static_cast<int>(grayscale_.size()); }
    GrayscaleHandle* grayscale(int index) const;
    // Entry 0 becomes the handle (the others go); the drawing is modified.
    void set_own_grayscale(std::unique_ptr<GrayscaleHandle> handle);
    const UCharLookUpTable* grayscale_clamps(int index);
    int best_level(int level, int index);
    const GrayRowTable* level_image(int level, int index);
    int level_memory(int level, int index);
    void render_grayscale(DrawSpanSink& sink, int level, int index, const DrawOneBitRLERunArray* mask,
                          bool only_reg_under);

    // The notes (".mkp") and reference (".ref") members.
    DrawingAnnotations& annotations() { return annotations_; }
    NoteContainer* inq_notes();
    NoteContainer* inq_notes_creating();
    DrawRefs* inq_draw_refs();

    // Loads every member and marks it dirty, so that save writes it at path.
    void relocate(const QORString& path);
    // Renumbers the regions of a dirty fill container, then saves.
    bool commit_fill();
    void unload();
    void unload_all();
    // Removes the ".lin" and ".fil" members and drops both layers; true when
    // nothing of them is left on disk.
    bool clear_line_and_fill();
    // That, and the ".gra", ".rgi" and ".inf" members with their objects.
    bool erase();

    // Writes every dirty member in its newest form, each replacing its file
    // only once written whole; the directory is made when missing. False when
    // a member could not be written (what was on disk for it stays, and it
    // stays dirty).
    virtual bool save();

    // ProvidedDrawing.
    void unload_layers() override { unload(); }
    bool can_unload_layers() const override { return inq_unloadable(); }
    void set_provider_entry(ProviderEntry* entry) override;
    QORString drawing_path() const override { return inq_path(); }
    void add_reference_flags(int flags) override { path_->set_kind(path_->kind() | flags); }
    const PalTemplateTable* model_table() const override { return models_; }
    int width() const override;
    int height() const override;
    Vector2 alignment_origin() const override;
    double alignment_resolution() const override;

    // DrawingLayers.
    double resolution() const override { return alignment_resolution(); }
    int fill_layer_count() const override;
    bool has_line_layer() const override;
    int grey_layer_count() const override;
    int grey_level(int layer, int halvings) const override;
    const std::uint8_t* clamp_table(int layer) const override;
    std::unique_ptr<ColourIndexSet> used_colours() const override;
    std::unique_ptr<ColourIndexSet> used_colours(int fill_layer, const IntRect& r) const override;
    IntRect bounds_of(const ColourIndexSet& codes) const override;
    void walk_fill(int fill_layer, FlatSpanScaler& s) const override;
    void walk_matte(int k, FlatSpanScaler& s) const override;
    void render_grey(int k, GreySpanScaler& s, int level, const DrawOneBitRLERunArray* mask,
                     bool first_pass) const override;
    void walk_blend_paint(int code, const IntRect& area, double width, bool grouped,
                          FlatSpanScaler& s) const override;

    // The drawing's member path for the extension.
    QORString member(const char* extension) const;

private:
    // The renderer's questions are const; answering them may read members.
    Drawing& self() const { return const_cast<Drawing&>(*this); }
    void depend_on(VDirtyableOb* member);
    void drop_grey_links();
    // Grey entries 1 and up become the layers of the registration links.
    void link_grey_layers();
    bool write_members();

    // A member's stream, or null: silently when the member is absent or was
    // found damaged before, after a report when it is there but cannot be opened.
    std::unique_ptr<HeaderIStream> open_member(const char* extension);
    bool member_damaged(const char* extension) const;
    // Whether reading the member failed: a stream error, or no object where one
    // belongs. A failure is reported and the member is not opened again until
    // the drawing is wholly unloaded.
    bool read_failed(HeaderIStream& in, const char* extension, bool object_read);
    void report_damaged(const char* extension, HeaderIStream* in);
    // Reports the first grey layer that is there but could not be read.
    void check_grey_layers();

    unsigned damaged_members_ = 0;
    bool damage_reported_ = false;
    bool grey_damage_reported_ = false;

    bool modified_ = false;
    std::unique_ptr<DrawOneBitRLERunArray> line_layer_;
    std::vector<std::unique_ptr<GrayscaleHandle>> grayscale_;
    std::unique_ptr<RegionLyrContainer> fill_layers_;
    std::unique_ptr<ChangeRecorder> recorder_;
    std::unique_ptr<DrawRegInfo> reg_info_;
    std::unique_ptr<RegInfoArray> reg_array_;
    const PalTemplateTable* models_ = nullptr;
    bool models_owned_ = false;
    const UCharLookUpTable* default_tone_table_ = nullptr;
    std::unique_ptr<QORStreamErrManager> stream_errors_;
    std::uint8_t used_model_slots_[32] = {};
    std::uint8_t line_header_[2] = {180, 254};
    std::unique_ptr<ColModMap> colour_model_map_;
    bool cmm_tried_ = false;
    std::unique_ptr<QORObject> vector_;
    bool vector_tried_ = false;
    bool vector_replaced_ = false;
    std::unique_ptr<DrawingInfo> info_;
    const AlignInfo* align_info_ = nullptr;
    bool painted_ = false;
    bool painted_known_ = false;
    bool fill_exists_ = false;
    bool fill_checked_ = false;
    bool reg_info_tried_ = false;
    bool reg_array_tried_ = false;
    unsigned char clamp_low_ = 0;
    unsigned char clamp_high_ = 255;
    bool clamps_known_ = false;
    bool clamps_tried_ = false;
    // Set when the grey layer was made in memory or moved: save writes ".gra".
    bool grey_unwritten_ = false;
    std::unique_ptr<QORFileReference> path_;
    ProviderEntry* provider_entry_ = nullptr;
    DrawingAnnotations annotations_;
};

// Drawings of different threads may share a change history: their recorders
// join it, leave it and record into it under this lock.
std::mutex& drawing_recorder_lock();

// Writes level 0 of the grey layer as a ".gra" member at path (the reader
// halves the coarser levels from it), replacing the file only once it is
// written whole. 0 or an errno value (EINVAL when there is no level 0).
int write_grayscale_member(const QORString& path, GrayscaleHandle& handle);
