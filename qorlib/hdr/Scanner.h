// Buffered reader for files that are not object streams: binary files whose
// integers come in a stated byte order, and line-oriented text of keywords and
// numbers with '#' comments. Counts lines, can put characters back and reports
// errors with the source's name and line. Subclasses supply the bytes.
#pragma once
#include <memory>

#include "QORString.h"

class Scanner {
public:
    static constexpr int kMaxWord = 1023;
    static constexpr int kMaxLine = 1024;

    Scanner() = default;
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Reads at most the buffer capacity into memory; the count, 0 or less at the end.
    virtual int fill(char* memory) = 0;
    virtual bool is_open() const = 0;
    // Moves the source (whence 0 start, 1 current, 2 end); the new position or -1.
    virtual int reposition(int offset, int whence) = 0;
    virtual ~Scanner();
    virtual void name(QORString& out) const = 0;

    // Capacity n; the buffer is allocated when n is above 0. Buffered bytes are
    // dropped, and the next read continues where they began.
    void set_buffer_size(int n);
    // 1: least significant byte first; anything else: most significant first.
    void set_byte_order(int order) { byte_order_ = order; }
    int byte_order() const { return byte_order_; }
    int buffer_size() const { return capacity_; }
    int line_number() const { return line_; }
    bool at_end() const { return at_end_; }

    // The source position of the next byte; -1 when it does not fit an int.
    int tell() const;
    // A target within the buffered bytes only moves the position; otherwise the
    // source is repositioned and the buffer emptied. The new position, or -1 with
    // nothing changed.
    int seek(int offset, int whence);

    // 0 to 255, or -1 at the end.
    int get_byte();
    // Puts c where the last byte read was; nothing when none was read from the
    // buffer or c is negative (the end cannot be put back).
    void unget_byte(int c);
    // 0xFFFF when a byte is missing.
    int read_u16();
    // 0 to 0xFFFFFFFF; -1 when a byte is missing.
    long read_u32();
    // Up to n bytes into memory; the number delivered.
    int read_block(int n, char* memory);

    // As get_byte; a newline counts a line.
    int get_char();
    void unget_char(int c);
    // Skips blanks and '#' comments; the first other character (consumed) or -1.
    int skip_space();
    // A decimal number without exponent; false (value unchanged) when no digit
    // was read or the number does not fit a double.
    bool read_double(double& value);
    // The first character after the blanks, then letters, digits and '_';
    // at most kMaxWord characters. Empty at the end.
    void read_word(QORString& out);
    // Up to the newline (consumed), the end, or a '#' (rest of the line
    // skipped); at most kMaxLine characters, the rest staying for the next read.
    void read_line(QORString& out);
    // Reads through the next newline; the last character read, -1 at the end.
    int skip_line();
    // "Error reading <name> line <n>: <message>." on standard output.
    void report_error(const char* message) const;

protected:
    // For a subclass's fill and reposition.
    void set_at_end(bool on) { at_end_ = on; }

private:
    int capacity_ = 0;
    std::unique_ptr<char[]> buffer_;
    int count_ = 0;
    int pos_ = 0;
    int byte_order_ = 1;
    int line_ = 1;
    bool at_end_ = false;
    // Source position of the buffer's first byte. Each fill starts where the
    // previous one (into the buffer or straight into a caller's block) ended.
    long long buffer_offset_ = 0;
    int last_fill_ = 0;

    int fill_from_source(char* memory);
    // The buffer empty at the source's current position.
    void settle_empty();
    bool put_back(int c);
};
