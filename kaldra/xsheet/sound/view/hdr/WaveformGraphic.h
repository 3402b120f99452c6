// A sound track's samples as a min/max envelope: one pair of positions across
// the envelope's width per pixel along time, the sound's silence on the centre
// line. The sound column view draws it down the rows; the graphic itself lays
// the envelope along its own width.
#pragma once
#include <cstdint>
#include <vector>

#include "DisplayGraphic.h"

class SoundSubColumnView;
class SoundTrack;

struct EnvelopePair {
    float min = 0.0f;
    float max = 0.0f;
};

class WaveformGraphic : public DisplayGraphic {
public:
    // The track points back to the graphic while it lives.
    explicit WaveformGraphic(SoundTrack* track);
    ~WaveformGraphic() override;

    void draw(const QORRectangle& r) override;
    void attached() override {}

    // The raw sample of frame k in channel c (1 for the second channel);
    // false past the sample data.
    virtual bool sample(std::int64_t k, int c, std::uint32_t& raw) const;
    // False, with the alert "soundtrack/CrazyBits", above 32 bits.
    virtual bool to_signed(int bits, std::uint32_t raw, std::int32_t& value) const;
    // count pairs from first_second on the timeline (the track's offset
    // included), across width; false when the samples cannot be read as numbers.
    virtual bool envelope(double first_second, int count, double width, std::vector<EnvelopePair>& out) const;

    // The envelope along the graphic's own width, from the timeline's start;
    // alerts when it cannot be made.
    bool update_envelope();

    SoundTrack* track() const { return track_; }
    // The column view that shows it, when there is one.
    SoundSubColumnView* view() const { return view_; }
    void set_view(SoundSubColumnView* v) { view_ = v; }
    double scale() const { return scale_; }
    void set_scale(double pixels_per_second) { scale_ = pixels_per_second; }
    const std::vector<EnvelopePair>& pairs() const { return pairs_; }

private:
    SoundTrack* track_;
    SoundSubColumnView* view_ = nullptr;
    double scale_ = 1.0;
    std::vector<EnvelopePair> pairs_;
};
