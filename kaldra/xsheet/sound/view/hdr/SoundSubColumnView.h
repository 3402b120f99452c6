// The exposure-sheet view of a sound column: the track's waveform down the
// frame rows and its phoneme marks beside it, with the waveform drag that
// moves the sound in time (one undo step) and the player the inspector drives.
#pragma once
#include <memory>
#include <vector>

#include "Rectangle.h"
#include "SoundPlayerSeam.h"
#include "SubColumnView.h"
#include "WaveformGraphic.h"

class GraphicCanvas;
class PhonemeMarkGraphic;
class QORString;
class SoundSubColumn;
class SoundTrack;

// Where the column shows in the sheet window, in sheet coordinates: x across,
// y down the rows, frame f's row from (f - 1) x row height.
struct SoundColumnLayout {
    double left = 0.0;
    double row_height = 16.0;
    int first_row = 1;     // the first visible frame row
    int visible_rows = 0;
    int sheet_frames = 0;  // marks past the sheet's frames are not painted
};

class SoundSubColumnView : public SubColumnView {
public:
    static constexpr int kWaveWidth = 50;

    explicit SoundSubColumnView(SoundSubColumn* column, SubColumnView* parent = nullptr);
    ~SoundSubColumnView() override;

    // Registers the view for the class name "SoundSubColumn".
    static bool register_view();

    // The waveform and the widest phoneme label.
    double preferred_width() const override;
    int row_height() const { return static_cast<int>(layout_.row_height); }

    // The canvas the view draws on; its graphics go onto it.
    void set_canvas(GraphicCanvas* canvas);
    void set_layout(const SoundColumnLayout& layout) { layout_ = layout; }
    const SoundColumnLayout& layout() const { return layout_; }
    void set_visible(bool v) { visible_ = v; }

    void draw(const QORRectangle& damaged);

    // Pointer heights in sheet coordinates; the first visible row as the
    // window shows it at each step.
    void begin_offset_drag(double y);
    void drag_offset(double y, int first_row);
    void end_offset_drag(double y, int first_row);
    bool dragging() const { return dragging_; }

    // A mark of the label's phoneme at the time, shown by the graphic (or a
    // new one), in the track and on the canvas.
    PhonemeMarkGraphic* insert_phoneme_mark(const QORString& label, float time, PhonemeMarkGraphic* graphic);
    PhonemeMarkGraphic* insert_mark(const QORString& symbol, const QORString& label, float time,
                                    PhonemeMarkGraphic* graphic);
    // Off the canvas and out of the view; the graphic is deleted.
    void drop_mark_graphic(PhonemeMarkGraphic* g);
    // The height of a time on the timeline, and back.
    double y_of_time(double seconds) const { return seconds * pixels_per_second(); }
    double pixels_per_second() const;
    double frames_per_second() const;
    void repaint();

    SoundSubColumn* column() const { return column_; }
    SoundTrack* sound_track() const;
    WaveformGraphic* waveform() const { return waveform_.get(); }
    SoundColumnPlayer* player() const { return player_.get(); }
    const std::vector<PhonemeMarkGraphic*>& marks() const { return marks_; }
    GraphicCanvas* canvas() const { return canvas_; }
    // The envelope drawn last, for the rows from first_row.
    const std::vector<EnvelopePair>& envelope_cache() const { return envelope_; }

private:
    void build_marks();
    void draw_envelope();
    double rows_moved(double y, int first_row) const;

    SoundSubColumn* column_;
    GraphicCanvas* canvas_ = nullptr;
    SoundColumnLayout layout_;
    bool visible_ = true;
    std::unique_ptr<WaveformGraphic> waveform_;
    std::unique_ptr<SoundColumnPlayer> player_;
    std::vector<PhonemeMarkGraphic*> marks_;  // on the canvas, which owns them
    bool marks_built_ = false;

    std::vector<EnvelopePair> envelope_;
    double cache_row_height_ = -1;
    double cache_fps_ = -1;
    int cache_first_row_ = -1;
    int cache_rows_ = -1;

    bool dragging_ = false;
    double drag_start_offset_ = 0.0;  // seconds
    double drag_press_y_ = 0.0;
    int drag_press_row_ = 0;
};
