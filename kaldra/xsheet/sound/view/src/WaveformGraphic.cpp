/*
 * Turns a track's raw samples into a pair of extremes per pixel, lowest and highest, scaled about
 * a centre line. The sound column view calls envelope for the rows it shows and paints the result
 * itself. The graphic can also stand alone: update_envelope fills its own pairs from its bounds,
 * and draw strokes them left to right. Both paths need the scale, in pixels a second, to be set
 * first. Reading is limited to whole frames that were actually loaded.
 */
#include "WaveformGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AlertHandler.h"
#include "GraphicCanvasPainter.h"
#include "QORMessage.h"
#include "SoundTrack.h"

namespace {

// The signed value of a raw sample of the given byte width: unsigned bytes
// centred on 128, wider samples little-endian two's complement.
inline std::int32_t signed_of(int width, std::uint32_t raw) {
    switch (width) {
    case 1: return static_cast<std::int32_t>(raw & 0xff) - 128;
    case 2: return static_cast<std::int16_t>(raw & 0xffff);
    default: {
        // Moves the sample's sign bit up to bit 31, then shifts back to copy it down. For 3 bytes
        // the shift is 8: 0xffffff becomes 0xffffff00, then -1.
        const int shift = 32 - 8 * width;
        return static_cast<std::int32_t>(raw << shift) >> shift;
    }
    }
}

QORMessage literal(const char* text) {
    QORMessage m(nullptr);
    m.text = QORString(text);
    return m;
}

inline std::uint32_t raw_at(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

// Bytes read per sample: the track's sample size, which for more than 16 bits
// may be 3 or 4 (a 24-bit sample read as 4 bytes would take the next one's).
inline int width_of(const SoundTrack& t) {
    const int bits = t.bits_per_sample();
    if (bits <= 8) return 1;
    if (bits <= 16) return 2;
    return std::clamp(t.bytes_per_sample(), 3, 4);
}

// The frames the track's bytes hold whole; a part frame at the end is not read.
inline std::int64_t whole_frames(const SoundTrack& t) {
    const std::int64_t stride = std::int64_t{t.bytes_per_sample()} * t.channels();
    // The smaller of the declared size and the bytes read counts, so a short file is not overrun:
    // 10 bytes at 4 a frame give 2 frames.
    return stride > 0 ? std::min(t.data_size(), t.bytes_read()) / stride : 0;
}

}  // namespace

WaveformGraphic::WaveformGraphic(SoundTrack* track) : track_(track) {
    if (track_ != nullptr) track_->set_waveform_graphic(this);
}

WaveformGraphic::~WaveformGraphic() {
    // Another graphic may have registered with the track since, and its registration must stay.
    if (track_ != nullptr && track_->waveform_graphic() == this) track_->set_waveform_graphic(nullptr);
}

// Fetches one sample without sign conversion; a c of 1 picks the second channel, any other value
// the first. On false, raw is left as it was.
bool WaveformGraphic::sample(std::int64_t k, int c, std::uint32_t& raw) const {
    if (track_ == nullptr || k < 0) return false;
    const std::uint8_t* data = track_->samples();
    if (data == nullptr || k >= whole_frames(*track_)) return false;
    const int width = width_of(*track_);
    const std::int64_t bps = track_->bytes_per_sample();
    const std::int64_t stride = bps * track_->channels();
    const std::int64_t at = (c == 1 ? bps : 0) + stride * k;
    // Tests the end of the read, not just its first byte, against the last whole frame.
    if (at + width > whole_frames(*track_) * stride) return false;
    raw = raw_at(data + at, width);
    return true;
}

bool WaveformGraphic::to_signed(int bits, std::uint32_t raw, std::int32_t& value) const {
    if (bits > 32) {
        alert(QORMessage("soundtrack/CrazyBits"));
        return false;
    }
    if (bits <= 8)
        value = signed_of(1, raw);
    else if (bits <= 16)
        value = signed_of(2, raw);
    else
        value = static_cast<std::int32_t>(raw);
    return true;
}

// Fills out with count pairs, the first pixel standing for first_second on the sheet. Returns
// false only for a sample size that to_signed rejects; a missing track or data still gives true,
// with a flat line.
bool WaveformGraphic::envelope(double first_second, int count, double width, std::vector<EnvelopePair>& out) const {
    out.assign(static_cast<std::size_t>(std::max(count, 0)), EnvelopePair{});
    const float centre = static_cast<float>(width / 2);
    // Pixels that no sample reaches keep this value, so silence before and after the sound lies on
    // the centre.
    for (EnvelopePair& p : out) p.min = p.max = centre;
    if (track_ == nullptr || count <= 0 || scale_ <= 0) return true;
    const int bits = track_->bits_per_sample();
    std::int32_t probe = 0;
    // Converts a dummy value just to check the sample size, so an unsupported one raises a single
    // alert before the loops.
    if (!to_signed(bits, 0, probe)) return false;
    const std::uint8_t* data = track_->samples();
    const int channels = track_->channels();
    const std::int64_t bps = track_->bytes_per_sample();
    if (data == nullptr || channels <= 0 || bps <= 0) return true;
    const int width_bytes = width_of(*track_);
    const std::int64_t stride = bps * channels;
    // If a read would be wider than a stored sample, no frames are used and the line stays flat.
    const std::int64_t frames = width_bytes <= bps ? whole_frames(*track_) : 0;
    const bool stereo = track_->is_stereo();
    const double rate = track_->sample_rate();
    // Largest positive sample, 32767 for 16 bits, which lands exactly on the edge of the width.
    // One bit would give 0 and a division by zero, hence the special case.
    const double largest = bits <= 1 ? 1.0 : std::ldexp(1.0, bits - 1) - 1.0;
    const double k_scale = (width / 2) / largest;
    // Seconds into the sound at pixel 0, negative while the sound has yet to start.
    const double sound_start = first_second - track_->offset();

    // One pass per pixel over its frames, the sample width fixed per loop.
    auto run = [&](auto read) {
        for (int i = 0; i < count; ++i) {
            // Pixel i covers frames k0 up to but not including k1. At 1000 Hz, 100 pixels a second
            // and a start of -0.02 s, pixel 2 covers frames 0 to 9. Floor, unlike a plain cast,
            // also rounds negative times down.
            std::int64_t k0 = static_cast<std::int64_t>(std::floor((sound_start + i / scale_) * rate));
            std::int64_t k1 = static_cast<std::int64_t>(std::floor((sound_start + (i + 1) / scale_) * rate));
            if (k1 <= k0) k1 = k0 + 1;  // more pixels than samples: one sample each
            // Pixels before the sound are skipped, but the first one past its end stops the loop,
            // as later ones lie further on.
            if (k1 <= 0) continue;
            if (k0 >= frames) break;
            k0 = std::max<std::int64_t>(k0, 0);
            k1 = std::min(k1, frames);
            std::int32_t lo = std::numeric_limits<std::int32_t>::max();
            std::int32_t hi = std::numeric_limits<std::int32_t>::min();
            const std::uint8_t* p = data + k0 * stride;
            if (stereo) {
                for (std::int64_t k = k0; k < k1; ++k, p += stride) {
                    const std::int32_t a = read(p), b = read(p + bps);
                    lo = std::min(lo, std::min(a, b));
                    hi = std::max(hi, std::max(a, b));
                }
            } else {
                for (std::int64_t k = k0; k < k1; ++k, p += stride) {
                    const std::int32_t a = read(p);
                    lo = std::min(lo, a);
                    hi = std::max(hi, a);
                }
            }
            out[i].min = static_cast<float>(centre + lo * k_scale);
            out[i].max = static_cast<float>(centre + hi * k_scale);
        }
    };
    switch (width_bytes) {
    case 1: run([](const std::uint8_t* p) { return std::int32_t{*p} - 128; }); break;
    case 2:
        run([](const std::uint8_t* p) {
            std::int16_t v;
            // A copy, because the sample's address need not be aligned for 16-bit access.
            std::memcpy(&v, p, 2);
            return std::int32_t{v};
        });
        break;
    default: run([width_bytes](const std::uint8_t* p) { return signed_of(width_bytes, raw_at(p, width_bytes)); }); break;
    }
    return true;
}

// Here time runs along x from second 0 and the box height is the amplitude range. On failure the
// pairs are cleared, so draw paints nothing.
bool WaveformGraphic::update_envelope() {
    const QORRectangle box = inq_bounds_rect();
    const int count = static_cast<int>(std::ceil(box.inq_max().x - box.inq_min().x));
    if (!envelope(0.0, count, box.inq_max().y - box.inq_min().y, pairs_)) {
        pairs_.clear();
        alert2(literal("Couldn't interpret the sample"), literal("Sound Track Edit"));
        return false;
    }
    return true;
}

void WaveformGraphic::draw(const QORRectangle&) {
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr || pairs_.empty()) return;
    const Vector2 o = inq_bounds_rect().inq_min();
    p->set_grey(0.0);
    p->move_to(o.x, o.y + pairs_[0].max);
    for (std::size_t i = 1; i < pairs_.size(); ++i) p->line_to(o.x + double(i), o.y + pairs_[i].max);
    p->stroke_path();
    p->move_to(o.x, o.y + pairs_[0].min);
    for (std::size_t i = 1; i < pairs_.size(); ++i) p->line_to(o.x + double(i), o.y + pairs_[i].min);
    p->stroke_path();
}
