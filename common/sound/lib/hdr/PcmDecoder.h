// Turns the samples of WAV files coded other than as integers (32- and 64-bit
// floating point, A-law and mu-law, plain or in the extensible form) into
// integer PCM, so that everything that plays, draws, mixes or writes a track
// reads them as such.
#pragma once
#include <cstdint>
#include <memory>

#include "WaveFormat.h"

// Whether the format's samples are coded in a way decode_to_pcm turns into
// integer PCM (floats of 32 or 64 bits, laws of 8 bits).
bool is_decodable(const WaveFormat& format);

// Decodes size bytes of whole frames in place, or into a new buffer when they
// grow; format and size become those of the PCM (floats give 32 bits, laws
// 16; the extensible form keeps its channel mask). The buffer keeps one byte
// more than the data. False, leaving all as it was, when memory cannot be had.
// Formats that are not decodable are left as they are.
bool decode_to_pcm(WaveFormat& format, std::unique_ptr<std::uint8_t[]>& data, std::uint64_t& size);
