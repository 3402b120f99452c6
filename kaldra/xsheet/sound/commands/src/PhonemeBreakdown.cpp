/*
 * Lays a track's phoneme durations over whole frames and writes the resulting keys into a drawing
 * column. apply_phoneme_breakdown fills a Walk with durations, table indices and drawing names,
 * checks the frames they reach, removes the old keys of the range, then goes through the phonemes
 * once. Whole frames go straight to Walk::expose; a frame split between phonemes is first awarded
 * to one of them. expose advances the current frame on each call and writes only inside the range,
 * so the calls must come in time order.
 */
#include "PhonemeBreakdown.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "AlertHandler.h"

#include "LipSyncColumn.h"
#include "PhoneToKeyMap.h"
#include "PhonemeTables.h"
#include "QORMessage.h"
#include "SoundTrack.h"

namespace {

// One run of the walk: the phonemes with a terminal entry, the range, and
// what the last write left.
class Walk {
public:
    Walk(LipSyncColumn& column, int first, int last) : column_(column), first_(first), last_(last) {}

    void add(double ms, int index, const QORString& drawing) {
        durations.push_back(ms);
        indices.push_back(index);
        drawings.push_back(drawing);
    }

    // Phoneme j for step frames from the current frame.
    void expose(int j, std::int64_t step) {
        // A run that begins before the range still shows at its first frame: from frame 3 for 4
        // frames with first_ at 5, it covers 3 to 6 and the key goes on 5.
        const std::int64_t c = current;
        const int held = held_flag(j);
        if (c < first_) {
            if (c + step > first_) {
                write(j, first_, held, held);
                if (c + step > last_) write(j, last_, 1, held);
            }
        } else if (c <= last_) {
            if (held != last_held_ || drawings[j] != last_drawing_) {
                write(j, static_cast<int>(c), held, held);
                // A run that reaches the end also gets a key on last_, with flag 1. When it stops
                // one frame short of last_, a different next phoneme overwrites that key.
                if (!(c + step < last_ || c == last_)) write(j, last_, 1, held);
            }
        }
        // Advances outside the range too, or later phonemes would land on the wrong frames.
        current += step;
    }

    // The one phoneme of i - 1, i, i + 1 that shows a frame they share.
    int resolve_shared(int i, double s0, double s1, double s2) const {
        const int p[3] = {i - 1, i, i + 1};
        const double s[3] = {s0, s1, s2};
        const int q[3] = {indices[p[0]], indices[p[1]], indices[p[2]]};
        // The second of a pair in the cyclic order (i - 1, i, i + 1, i - 1).
        auto second_of = [](int a, int b) { return (a == 0 && b == 2) || (a == 2 && b == 0) ? 0 : std::max(a, b); };
        auto higher = [&](int a, int b) { return q[a] == q[b] ? second_of(a, b) : q[a] > q[b] ? a : b; };
        // Three equal shares: the highest table index wins; of two such the second in cyclic
        // order, of three the middle phoneme.
        if (s[0] == s[1] && s[1] == s[2]) {
            const int top = std::max({q[0], q[1], q[2]});
            int at[3], n = 0;
            for (int k = 0; k < 3; ++k)
                if (q[k] == top) at[n++] = k;
            return p[n == 2 ? second_of(at[0], at[1]) : n == 3 ? 1 : at[0]];
        }
        // The longest share wins, and a tie for longest goes to the higher index. Shares of 15, 10
        // and 15 ms with equal indices go to i - 1, which follows i + 1 in the cyclic order.
        int big = 0;
        for (int k = 1; k < 3; ++k)
            if (s[k] > s[big]) big = k;
        for (int k = 0; k < 3; ++k)
            if (k != big && s[k] == s[big]) return p[higher(std::min(k, big), std::max(k, big))];
        return p[big];
    }

    void set_last(int last) { last_ = last; }

    std::vector<double> durations;
    std::vector<int> indices;
    std::vector<QORString> drawings;
    // 64 bits: a step may take it past the range before the range ends it.
    std::int64_t current = 1;

private:
    // 0 when phoneme j closes (index 10..27) onto an opening one (33..51).
    int held_flag(int j) const {
        if (j + 1 >= static_cast<int>(indices.size())) return 1;
        const int a = indices[j], b = indices[j + 1];
        return a >= 10 && a <= 27 && b >= 33 && b <= 51 ? 0 : 1;
    }

    // On the closing key, flag is 1 while remembered is the phoneme's own flag, so expose compares
    // the next phoneme with this one and not with the closing key.
    void write(int j, int frame, int flag, int remembered) {
        column_.set_key_drawing(frame, drawings[j], flag);
        last_drawing_ = drawings[j];
        last_held_ = remembered;
    }

    LipSyncColumn& column_;
    int first_, last_;
    QORString last_drawing_;
    // Starting at 0 makes a first phoneme with flag 1 count as a change whatever its drawing.
    int last_held_ = 0;
};

}  // namespace

bool lip_sync_frame_in_range(double frame) {
    constexpr double kLast = std::numeric_limits<int>::max();
    // The limits are symmetric, so the lowest int is refused; NaN fails the comparison and is
    // refused as well.
    if (std::fabs(frame) <= kLast) return true;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", frame);
    alert(QORMessage("soundtrack/LipSyncFrameOutOfRange", MessageText(text),
                     MessageText(std::to_string(-std::numeric_limits<int>::max()).c_str()),
                     MessageText(std::to_string(std::numeric_limits<int>::max()).c_str())));
    return false;
}

bool apply_phoneme_breakdown(SoundTrack* track, LipSyncColumn& column, const PhoneToKeyMap& map, int first, int last,
                             double fps) {
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (track == nullptr || !(fps > 0)) return false;
    if (track->phoneme_file_name().is_empty()) {
        std::fputs("No phoneme file.\n", stderr);
        return false;
    }
    const QORString path = track->folder() + track->phoneme_file_name();
    std::vector<PhonemePair> pairs;
    if (!read_phoneme_pairs(path, pairs)) {
        std::fprintf(stderr, "Couldn't open %s\n", path.c_str());
        return false;
    }
    first = std::max(first, 1);
    Walk walk(column, first, last);
    // Every frame the walk reaches is checked before anything is written.
    const double start = std::trunc(fps * track->offset()) + 1;
    if (!lip_sync_frame_in_range(start)) return false;
    walk.current = static_cast<std::int64_t>(start);
    double total = track->offset() * 1000.0;
    for (const PhonemePair& pair : pairs) {
        // A symbol the table does not know takes group 0 (silence).
        const int index = std::max(phonemes::lipsync_index(pair.symbol.c_str()), 0);
        walk.add(pair.milliseconds, index, map.key_name(phonemes::lipsync_entry(index).group));
        total += pair.milliseconds;
        if (!lip_sync_frame_in_range(1 + std::trunc(fps * total / 1000.0))) return false;
    }
    // A silent end entry, not counted in n, gives resolve_shared a valid i + 1 at the last
    // phoneme. It can win that frame: with 40 ms frames and shares of 5, 5 and 30 ms, the empty
    // drawing is written.
    walk.add(0.0, 0, QORString(""));
    const int n = static_cast<int>(pairs.size());

    const int sound_end = 1 + static_cast<int>(fps * total / 1000.0);
    last = std::min({last, sound_end, column.frame_count()});
    walk.set_last(last);
    // Old keys go first, so none is left standing between the new ones, which are written only
    // where something changes.
    for (int f : column.key_frames())
        if (f >= first && f <= last) column.remove_key(f);

    const double ms_per_frame = 1000.0 / fps;
    double carry = 0.0;
    auto& d = walk.durations;
    for (int i = 0; i < n; ++i) {
        if (carry != 0.0) {
            // carry is the time of phoneme i - 1 that already lies in the current frame, and t is
            // what the frame still needs.
            const double t = ms_per_frame - carry;
            if (t > d[i]) {
                walk.expose(walk.resolve_shared(i, carry, d[i], t - d[i]), 1);
                // The next phoneme fills the rest of the frame and gives up that time before its
                // own whole frames are counted below.
                if (i != n - 1) d[i + 1] -= t - d[i];
                if (++i >= n) break;
            } else {
                // Two phonemes share the frame: the longer share wins, then the higher index, then
                // the later one. At 25 frames per second, 100 ms gives two frames and a carry of
                // 20, so t is 20 too and the indices decide.
                const int pick = t < carry ? i - 1 : t > carry ? i : walk.indices[i - 1] > walk.indices[i] ? i - 1 : i;
                walk.expose(pick, 1);
                d[i] -= t;
            }
        }
        const auto step = static_cast<std::int64_t>(fps * d[i] * 0.001);
        carry = d[i] - step * 1000.0 / fps;
        // Rounding leaves crumbs of a millisecond that share no frame.
        if (carry > -1e-9 && carry < 1e-9) carry = 0.0;
        if (step > 0) walk.expose(i, step);
    }
    return true;
}
