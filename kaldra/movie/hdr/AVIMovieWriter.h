// Writes the frames of a replay into an AVI movie: one video stream of
// uncompressed 32-bit bitmaps (bottom row first, blue-green-red-alpha) and
// at most one PCM sound stream. Movies past the RIFF size limit go on in
// OpenDML "AVIX" lists with their indexes. The file appears only when the
// movie is closed whole; a failed movie leaves nothing behind.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "QORString.h"
#include "WaveFormat.h"

class QORLinkedList;
class QORPixmap;
class SoundTrack;

class AVIMovieWriter {
public:
    // The compression options the settings give (kept for their checks; the
    // frames are never compressed).
    struct Options {
        std::uint32_t stream_type = 0;
        std::uint32_t handler = 0;
        int key_frame_interval = 0;
        int quality = 0;
        std::uint32_t flags = 0;
    };
    static constexpr std::uint64_t kDefaultRiffLimit = 1ull << 30;

    AVIMovieWriter();
    ~AVIMovieWriter();
    AVIMovieWriter(const AVIMovieWriter&) = delete;
    AVIMovieWriter& operator=(const AVIMovieWriter&) = delete;

    // Opens the movie; the sample gives the frame size and is not written.
    // False, with nothing written, when the movie cannot begin.
    bool begin(const QORString& path, QORPixmap& sample, int frame_rate, const char* codec);
    // False when the movie is not open, the frame's size differs from the
    // sample's, or the write fails. The pixmap is left as it was.
    bool add_frame(QORPixmap& pixmap);
    // The sound of frames start .. end - 1 (1-based) of one track, or of the
    // tracks mixed; at most one of them, once, after the frames: each frame's
    // sound goes in front of it. The sound ends with the movie's last frame.
    // True when it was added or there was none to add; false when the movie
    // is not open, or has its sound, or the sound is refused (its format is
    // not PCM, or its size absurd: told on stderr) or could not be written,
    // and then the movie fails.
    bool add_sound(SoundTrack& track, int start, int end);
    bool add_sounds(const QORLinkedList& tracks, int start, int end);
    // Finishes the headers and indexes and puts the file in place. True when
    // the movie was written whole.
    bool close();
    void exit_library() {}

    int frame_counter() const { return frame_counter_; }
    const Options& options() const { return options_; }
    // The most bytes one RIFF list takes before the movie goes on in the next.
    void set_riff_limit(std::uint64_t bytes) { riff_limit_ = bytes; }

    // The 40-byte bitmap header and the bottom-up BGRA rows of a frame.
    static std::vector<std::uint8_t> packed_bitmap(const QORPixmap& pixmap);

private:
    struct Entry {
        std::uint64_t offset;  // of the chunk's data in the file
        std::uint32_t size;
    };
    struct Segment {
        std::uint64_t riff_start = 0;
        std::uint64_t movi_start = 0;  // the "LIST" of the movi list
        std::vector<Entry> video, audio;
    };
    // A standard index chunk of one RIFF list, for the super index.
    struct IxChunk {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t duration = 0;
    };
    struct IxPair {
        IxChunk video, audio;
    };

    void set_up_options(const char* codec);
    bool write_bytes(const void* data, std::size_t n);
    bool write_at(std::uint64_t at, const void* data, std::size_t n);
    bool write_headers();
    bool begin_segment();
    bool end_segment();
    bool add_chunk(bool audio, const std::uint8_t* data, std::uint32_t size);
    // The sound of the movie's first `frames` frames: lead silent bytes, then
    // length bytes of data, then silence.
    bool write_sound(const WaveFormat& format, std::int64_t frames, std::int64_t lead, const std::uint8_t* data,
                     std::int64_t length);
    bool interleave_sound(const WaveFormat& stored, std::int64_t n,
                          const std::function<void(std::int64_t at, std::int64_t size, std::uint8_t* out)>& fill);
    std::int64_t sound_bytes_before(const WaveFormat& f, std::int64_t frames) const;
    bool refuse_sound(const std::string& why);

    PendingSave save_;
    bool open_ = false;
    bool failed_ = false;
    int frame_counter_ = -1;
    Options options_;
    int frame_rate_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t image_size_ = 0;
    std::uint64_t riff_limit_ = kDefaultRiffLimit;
    std::uint64_t position_ = 0;
    std::vector<Segment> segments_;
    std::vector<IxPair> ix_chunks_;
    std::uint32_t riff0_size_ = 0;
    bool has_sound_ = false;
    WaveFormat sound_format_;
    std::uint64_t sound_bytes_ = 0;
    std::uint32_t largest_audio_chunk_ = 0;
    std::vector<std::uint8_t> frame_buffer_;
};
