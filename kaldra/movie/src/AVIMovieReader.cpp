/*
 * Fills an AVIMovieInfo with what the headers, chunks and indexes of a movie held in memory say.
 * read_avi_movie goes through the top-level RIFF lists and hands their chunks to one Reader, whose
 * walk and list call each other to go down into nested lists. The stream kind a "strh" sets stays
 * in the Reader and decides how the "strf" and "indx" after it are read, so file order matters.
 * Errors travel up as text, an empty string meaning success, and the first one ends the reading.
 */
#include "AVIMovieReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RiffBytes.h"

namespace {

using riff::get16;
using riff::get32;
using riff::is_code;

struct Reader {
    const std::uint8_t* p;
    std::size_t size;
    AVIMovieInfo& info;
    int stream_kind = 0;  // of the strl being read: 1 video, 2 audio
    // How many lists are open around the one being read.
    int depth = 0;

    // The chunks of [begin, end), each handed to f(id, body, body size);
    // an error text when a chunk runs past end.
    template <class F>
    std::string walk(std::size_t begin, std::size_t end, F&& f) {
        // Callers must pass begin <= end <= size; neither is checked against the buffer here.
        std::size_t at = begin;
        // at never passes end, so the subtraction cannot wrap. A tail of fewer than 8 bytes cannot
        // hold a chunk header and is ignored.
        while (end - at >= 8) {
            const std::uint32_t n = get32(p + at + 4);
            // Compared with the room left, as at + 8 + n might overflow. After this test f may
            // read n bytes of the body without looking at the list's end.
            if (n > end - at - 8) return "chunk past the end of its list";
            std::string e = f(p + at, at + 8, n);
            if (!e.empty()) return e;
            // Chunks start on even offsets: a body of 5 bytes takes 8 + 5 + 1 = 14. The last chunk
            // may lack its pad byte, hence the clamp that follows.
            at += 8 + std::size_t{n} + (n & 1u);
            if (at > end) at = end;
        }
        return "";
    }

    std::string stream_header(std::size_t body, std::uint32_t n) {
        // The last field read is the four bytes at 44, so 48 are enough.
        if (n < 48) return "short stream header";
        const std::uint8_t* h = p + body;
        if (is_code(h, "vids")) {
            stream_kind = 1;
            info.video_scale = get32(h + 20);
            info.video_rate = get32(h + 24);
            info.video_length = get32(h + 32);
        } else if (is_code(h, "auds")) {
            stream_kind = 2;
            info.has_audio = true;
            info.audio_scale = get32(h + 20);
            info.audio_rate = get32(h + 24);
            info.audio_length = get32(h + 32);
            info.audio_sample_size = get32(h + 44);
        } else {
            stream_kind = 0;
        }
        return "";
    }

    std::string stream_format(std::size_t body, std::uint32_t n) {
        const std::uint8_t* f = p + body;
        if (stream_kind == 1) {
            if (n < 40) return "short bitmap header";
            info.width = static_cast<int>(get32(f + 4));
            info.height = static_cast<int>(get32(f + 8));
            info.bit_count = get16(f + 14);
            info.compression = get32(f + 16);
            info.image_size = get32(f + 20);
        } else if (stream_kind == 2) {
            if (n < 16) return "short wave format";
            WaveFormat& w = info.audio_format;
            w.format_tag = get16(f);
            w.channels = get16(f + 2);
            w.samples_per_second = get32(f + 4);
            w.average_bytes_per_second = get32(f + 8);
            w.block_align = get16(f + 12);
            w.bits_per_sample = get16(f + 14);
            info.audio_format_size = n;
            // A record of 16 or 17 bytes has no count of extra bytes. Then extra is 0 and n - 18
            // wraps to a huge number, so the test passes. With n = 20 and a count of 4, 4 > 2 is
            // refused.
            const std::uint32_t extra = n >= 18 ? get16(f + 16) : 0;
            if (extra > n - 18) return "wave format's extra bytes past its chunk";
            w.extra.assign(f + 18, f + 18 + extra);
        }
        return "";
    }

    std::string list(const std::uint8_t* chunk, std::size_t body, std::uint32_t n) {
        if (!is_code(chunk, "LIST")) return other(chunk, body, n);
        if (n < 4) return "short list";
        // Bounds the recursion, and so the stack, whatever the file nests. The test comes before
        // the movi branch and holds for that list too.
        if (depth >= 8) return "lists nested too deep";
        const std::uint8_t* type = p + body;
        const std::size_t end = body + n;
        if (is_code(type, "movi")) {
            return walk(body + 4, end, [&](const std::uint8_t* c, std::size_t b, std::uint32_t m) {
                // The ids carry the stream number: video is looked for in stream 0 and sound in
                // stream 1 only. Lists inside the movi list are not entered.
                if (is_code(c, "00db") || is_code(c, "00dc")) {
                    info.frames.push_back({b, m});
                } else if (is_code(c, "01wb")) {
                    info.sound.push_back({b, m});
                    info.sound_bytes += m;
                } else if (is_code(c, "ix00")) {
                    if (m < 24) return std::string("short standard index");
                    const std::uint32_t entries = get32(p + b + 4);
                    // Dividing the room avoids overflow in entries * 8. A chunk of 48 bytes has
                    // room for (48 - 24) / 8 = 3 entries.
                    if (entries > (m - 24) / 8) return std::string("standard index past its chunk");
                    info.standard_index_frames += static_cast<int>(entries);
                }
                return std::string();
            });
        }
        // Forgets the stream before, so that a format standing ahead of its own header is not read
        // as that stream's.
        if (is_code(type, "strl")) stream_kind = 0;
        ++depth;
        std::string e = walk(body + 4, end, [&](const std::uint8_t* c, std::size_t b, std::uint32_t m) { return list(c, b, m); });
        --depth;
        return e;
    }

    std::string other(const std::uint8_t* chunk, std::size_t body, std::uint32_t n) {
        if (is_code(chunk, "strh")) return stream_header(body, n);
        if (is_code(chunk, "strf")) return stream_format(body, n);
        if (is_code(chunk, "dmlh")) {
            if (n < 4) return "short OpenDML header";
            info.total_frames = get32(p + body);
        } else if (is_code(chunk, "idx1")) {
            info.old_index_entries += static_cast<int>(n / 16);
        } else if (is_code(chunk, "indx") && stream_kind == 1) {
            if (n < 24) return "short super index";
            const std::uint32_t entries = get32(p + body + 4);
            if (entries > (n - 24) / 16) return "super index past its chunk";
            info.super_index_entries = static_cast<int>(entries);
        }
        return "";
    }
};

}  // namespace

std::string read_avi_movie(const std::uint8_t* bytes, std::size_t size, AVIMovieInfo& info) {
    // Starts afresh, as counts and lists are added to. After an error info keeps what was read up
    // to it.
    info = AVIMovieInfo();
    Reader r{bytes, size, info};
    std::size_t at = 0;
    while (size - at >= 12) {
        if (!is_code(bytes + at, "RIFF")) return "not a RIFF list";
        const std::uint32_t n = get32(bytes + at + 4);
        // n counts the four-byte list type, so less than 4 would put the start of the walk behind
        // its end.
        if (n < 4 || n > size - at - 8) return "RIFF list past the end of the file";
        const bool first = info.riff_count == 0;
        if (!is_code(bytes + at + 8, first ? "AVI " : "AVIX")) return first ? "not an AVI file" : "not an AVIX list";
        ++info.riff_count;
        std::string e = r.walk(at + 12, at + 8 + n, [&](const std::uint8_t* c, std::size_t b, std::uint32_t m) {
            return r.list(c, b, m);
        });
        if (!e.empty()) return e;
        at += 8 + std::size_t{n} + (n & 1u);
        if (at > size) at = size;
    }
    // Reached with no list when the input is shorter than 12 bytes, empty input included.
    if (info.riff_count == 0) return "not a RIFF list";
    if (info.width <= 0 || info.bit_count == 0) return "no video stream";
    return "";
}

std::string read_avi_file(const char* path, AVIMovieInfo& info, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open";
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return "cannot open";
    }
    // The size is taken once. A file that shrinks meanwhile ends the loop early and gives "cannot
    // read"; bytes added later are not seen.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size()) return "cannot read";
    return read_avi_movie(bytes.data(), bytes.size(), info);
}
