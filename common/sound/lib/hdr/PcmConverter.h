// Our converter of integer PCM samples between formats: bit depth (8, 16, 24
// or 32 bits), channel count (up-mixed by repeating channels, down-mixed by
// averaging to mono or by dropping the channels past the target's) and rate
// (linear interpolation). Used to mix the sound tracks of a scene.
#pragma once
#include <cstddef>
#include <cstdint>

#include "WaveFormat.h"

// Error codes of the conversion, in the numbering of the audio conversion
// service whose messages the mixer writes.
enum PcmConvertError { kPcmConvertOk = 0, kPcmConvertBadParameter = 11, kPcmConvertNotPossible = 512 };

// 0 when the source can be converted to the target, else why not.
int pcm_convert_check(const WaveFormat& from, const WaveFormat& to);

// Converts whole source blocks into at most out_size bytes; returns the bytes
// written (whole target blocks). Formats must pass pcm_convert_check.
std::uint64_t pcm_convert(const WaveFormat& from, const std::uint8_t* in, std::uint64_t in_size,
                          const WaveFormat& to, std::uint8_t* out, std::uint64_t out_size);

// The text the mixer writes for a conversion error code.
const char* pcm_convert_error_text(int code);
