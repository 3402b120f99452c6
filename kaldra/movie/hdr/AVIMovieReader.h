// Our reader of the AVI movies the writer makes: the RIFF lists, the stream
// headers and formats, the chunks of every movi list and the indexes, each
// size checked against the file. Used to check movies and by the fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WaveFormat.h"

struct AVIMovieInfo {
    int width = 0;
    int height = 0;
    int bit_count = 0;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::uint32_t video_rate = 0;
    std::uint32_t video_scale = 0;
    std::uint32_t video_length = 0;  // from the video stream header
    std::uint32_t total_frames = 0;  // from the OpenDML header
    bool has_audio = false;
    WaveFormat audio_format;  // with its extra bytes
    std::uint32_t audio_format_size = 0;  // of the "strf" chunk
    std::uint32_t audio_rate = 0;
    std::uint32_t audio_scale = 0;
    std::uint32_t audio_sample_size = 0;
    std::uint32_t audio_length = 0;
    int riff_count = 0;  // "AVI " and "AVIX" lists
    struct Chunk {
        std::uint64_t offset;
        std::uint32_t size;
    };
    std::vector<Chunk> frames;  // video chunks in file order
    std::vector<Chunk> sound;   // audio chunks in file order
    std::uint64_t sound_bytes = 0;
    int old_index_entries = 0;    // "idx1"
    int super_index_entries = 0;  // of the video stream's "indx"
    int standard_index_frames = 0;  // frames the "ix00" chunks list
};

// An empty string when the bytes read as a movie; else what is wrong.
std::string read_avi_movie(const std::uint8_t* bytes, std::size_t size, AVIMovieInfo& info);
std::string read_avi_file(const char* path, AVIMovieInfo& info, std::vector<std::uint8_t>& bytes);
