// Grey 8-bit rows held as run-length packet code, the form painted-drawing
// layers are kept and stored in. A packet's header byte selects its form by
// its two top bits (c is a pixel count):
//   00cccccc          literal: c pixels (1 to 63) follow as c bytes
//   01cccccc v        short run: c pixels (1 to 63) of value v
//   10hhhhhh l        run of 255: h x 256 + l pixels (1 to 16383)
//   11hhhhhh l v      long run: h x 256 + l pixels (1 to 16383) of value v
// 255 is the background (no ink).
#pragma once
#include <cstdint>

class ByteSink;

constexpr unsigned char RUN_LENGTH_BACKGROUND = 255;
constexpr int RUN_LENGTH_MAX_SHORT = 63;
constexpr int RUN_LENGTH_MAX_LONG = 16383;

// Packet writers. emit_run uses the 255 form for value 255 (also for one pixel),
// the short form for 1 to 63 pixels of any other value and long runs (chunks of
// at most 16383) above 63. emit_literal writes chunks of at most 63 bytes.
// Counts of 0 or less write nothing.
void emit_run(ByteSink& sink, int count, unsigned char value);
void emit_literal(ByteSink& sink, int count, const unsigned char* bytes);

// Pixels of the packet at p: its count, or 0 for a header byte alone.
inline int run_length_packet_count(const unsigned char* p) {
    return (p[0] & 0x80) ? ((p[0] & 0x3F) << 8) | p[1] : (p[0] & 0x3F);
}
// Bytes of the packet at p (header, count byte, value byte, literal bytes).
inline int run_length_packet_bytes(const unsigned char* p) {
    return 1 + ((p[0] & 0x80) ? 1 : 0) + ((p[0] & 0x40) ? 1 : 0) + ((p[0] & 0xC0) == 0 ? (p[0] & 0x3F) : 0);
}

class RunLengthRow {
public:
    // Takes the five fields. With length 0 the length is found by walking
    // packets until they cover width pixels (never past a packet whose bytes
    // would not fit in `available` bytes when available is not negative).
    RunLengthRow(int x, int width, unsigned char* bytes, bool owns, int length, int available = -1);
    // width copies of one value.
    RunLengthRow(int width, unsigned char value);
    // Encodes count pixels read step bytes apart (a negative step walks backwards).
    RunLengthRow(const unsigned char* pixels, int count, int step);
    // The half-width reduction of a two-row band (special value s counts as absent).
    RunLengthRow(const RunLengthRow& a, const RunLengthRow& b, unsigned char special);
    RunLengthRow(const RunLengthRow& other);
    RunLengthRow& operator=(const RunLengthRow&) = delete;
    ~RunLengthRow();

    // Writes width pixels at dst and advances it past them. Malformed code (a
    // packet running past length or past width) is cut short and the rest of
    // the row filled with 255, so exactly width bytes are always written.
    // Answers whether the code was well formed.
    bool decode(unsigned char*& dst) const;
    // True when the packets are well formed and cover exactly width pixels.
    bool is_well_formed() const;
    // Pixel j of the new row is old pixel j - shift when that exists, else fill.
    void shift_and_resize(int shift, int new_width, unsigned char fill);
    // Writes the length bytes of packets as one block.
    void write_to(ByteSink& sink) const;

    int x() const { return x_; }
    int width() const { return width_; }
    const unsigned char* bytes() const { return bytes_; }
    bool owns_bytes() const { return owns_bytes_; }
    int length() const { return length_; }
    // False when the row could not get memory for its packets.
    bool is_valid() const { return bytes_ != nullptr || length_ == 0; }

private:
    // Replaces the packets with an owned copy of exactly length bytes.
    void take_packets(const unsigned char* packets, int length);

    int32_t x_ = 0;
    int32_t width_ = 0;
    unsigned char* bytes_ = nullptr;
    bool owns_bytes_ = false;
    int32_t length_ = 0;
};

// Finds the packet covering a pixel; when reading pixel by pixel, offset counts
// the pixels of the current packet already read.
class RunLengthRowCursor {
public:
    explicit RunLengthRowCursor(const RunLengthRow& row);

    // Moves to the packet covering p (counted from the row's x). Past the last
    // packet the cursor stops at the end of the code (packet == end()).
    void seek(int p);
    // The next pixel when reading pixel by pixel (255 past the end).
    unsigned char next_pixel();
    // Value of pixel p (255 outside the row's packets); seeks first.
    unsigned char pixel_at(int p);

    const RunLengthRow& row() const { return *row_; }
    const unsigned char* packet() const { return packet_; }
    const unsigned char* end() const { return end_; }
    bool at_end() const { return packet_ >= end_; }
    int position() const { return position_; }
    int offset() const { return offset_; }
    // Pixels of the current packet (0 at the end or for a packet that runs past the code).
    int count() const;

private:
    bool packet_fits() const;

    const RunLengthRow* row_;
    const unsigned char* packet_;
    const unsigned char* end_;
    int position_;
    int offset_ = 0;
};
