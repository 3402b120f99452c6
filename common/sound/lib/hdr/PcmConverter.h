// Our converter of integer PCM samples between formats: bit depth (8, 16, 24
// or 32 bits), channel count (up-mixed by repeating channels, down-mixed by
// averaging to mono or by dropping the channels past the target's) and rate
// (linear interpolation). Used to mix the sound tracks of a scene and to feed
// an audio output that plays another format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WaveFormat.h"

// Error codes of the conversion, in the numbering of the audio conversion
// service whose messages the mixer writes.
enum PcmConvertError { kPcmConvertOk = 0, kPcmConvertBadParameter = 11, kPcmConvertNotPossible = 512 };

// What a format's samples are: the tag, or for an extensible record
// (0xFFFE) the sub-format its 22-byte extension names. kOther for compressed
// formats and for an extensible record without its extension.
enum class PcmKind { kInteger, kFloat, kOther };
PcmKind pcm_kind(const WaveFormat& f);

// 0 when the source can be converted to the target, else why not.
int pcm_convert_check(const WaveFormat& from, const WaveFormat& to);

// Converts whole source blocks into at most out_size bytes; returns the bytes
// written (whole target blocks). Formats must pass pcm_convert_check. Every
// target frame whose place lies inside the source is written.
std::uint64_t pcm_convert(const WaveFormat& from, const std::uint8_t* in, std::uint64_t in_size,
                          const WaveFormat& to, std::uint8_t* out, std::uint64_t out_size);

// A conversion given its source in pieces of any size: the part of a sample
// frame that ends a piece waits for the next, and the rate conversion goes on
// across pieces, so the pieces' output joined with finish's is pcm_convert's
// of the whole. Formats must pass pcm_convert_check.
class PcmStream {
public:
    PcmStream(const WaveFormat& from, const WaveFormat& to);

    // Converts n more source bytes into out; the bytes written (whole target
    // frames). Given less than room_for(n), the stream ends where out is full.
    std::uint64_t convert(const std::uint8_t* in, std::uint64_t n, std::uint8_t* out, std::uint64_t out_size);
    // The frames held back for the source's end; the stream is over.
    std::uint64_t finish(std::uint8_t* out, std::uint64_t out_size);
    // Room enough for what convert gives for n more bytes, or finish for 0.
    std::uint64_t room_for(std::uint64_t n) const;

private:
    // Converts m whole source frames; at the end the last one is held no more.
    std::uint64_t frames(const std::uint8_t* in, std::uint64_t m, bool at_end, std::uint8_t* out,
                         std::uint64_t out_size);
    template <bool kSame16>
    std::uint64_t resample(const std::uint8_t* in, std::uint64_t m, bool at_end, std::uint8_t* out,
                           std::uint64_t out_frames);

    int bin_, bout_, cin_, cout_;
    std::uint64_t ain_, aout_;
    std::uint64_t rin_, rout_, whole_, part_;
    bool copy_;    // one format: frames are copied
    bool same16_;  // 16 bits and one channel count on both sides
    std::vector<std::uint8_t> pending_;  // the start of a source frame
    std::vector<std::uint8_t> last_;     // the last whole source frame
    std::uint64_t seen_ = 0;             // whole source frames taken
    std::uint64_t i_ = 0, frac_ = 0;     // the next target frame's place: i_ + frac_ / rout_
    bool ended_ = false;
    std::vector<std::int32_t> raw_, a_, b_;
};

// The text the mixer writes for a conversion error code.
const char* pcm_convert_error_text(int code);
