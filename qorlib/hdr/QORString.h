// The system's text type: an owned, NUL-terminated buffer that may be null.
// A null text and "" compare equal. Carries the path helpers.
#pragma once
#include "QORObject.h"

class QORString : public QORObject {
    QOR_DECLARE_CLASS(QORString)
public:
    QORString() = default;
    QORString(const char* text);  // NOLINT: implicit, like the C strings it stands for
    QORString(const QORString& other);
    QORString(QORString&& other) noexcept;
    QORString(const QORString& other, int n);  // first n characters
    QORString(const char* text, int n);        // at most n characters
    explicit QORString(char c);
    // Decimal text, with "0"s in front up to min_width (they precede a minus sign).
    QORString(int value, int min_width);
    // printf-style text of one double, always in the "C" form whatever the process
    // locale. The format may hold one floating conversion (f, e, g, a and their
    // capitals, with flags, width and precision) and "%%"; any other format gives
    // the "%f" text.
    QORString(double value, const char* format);
    explicit QORString(double value);  // "%lf"
    explicit QORString(QORIStream& in);
    ~QORString() override;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;
    unsigned hash() const override;
    void print_on(QOROStream& out) const override;
    bool is_equal(const QORObject* other) const override;

    QORString& operator=(const QORString& other);
    QORString& operator=(QORString&& other) noexcept;
    QORString& operator=(const char* text) { return assign(text); }
    QORString& assign(const char* text);
    QORString& operator+=(const QORString& other);
    QORString& operator+=(const char* text) { return append(text); }
    QORString& append(const char* text);

    bool operator==(const QORString& other) const;
    bool operator==(const char* other) const { return equals(other); }
    bool operator!=(const QORString& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !equals(other); }
    bool equals(const char* other) const;
    bool equals_ignore_case(const QORString& other) const;
    bool contains(const QORString& other) const;
    bool contains_ignore_case(const QORString& other) const;

    int length() const;
    bool is_empty() const;
    bool is_null() const { return text_ == nullptr; }
    int index_of(char c) const;
    int last_index_of(char c) const;
    void trim();
    void to_upper();
    void to_lower();

    // The text, or null.
    const char* text() const { return text_; }
    // The text, or "" when null: for printing and C calls.
    const char* c_str() const { return text_ ? text_ : ""; }

    // Path helpers: "\\" and "/" both separate when splitting; joining uses the
    // separator the path already uses (its last one; "/" when it has none).
    QORString leaf_name() const;
    QORString dir_name() const;
    QORString dir_with_separator() const;
    QORString extension() const;
    void replace_extension(const QORString& ext);
    void add_path_component(const QORString& component);
    void append_separator();
    QORString leaf_and_folder() const;
    // The separator joins use: the last "\\" or "/" in the text, "/" when none.
    char path_separator() const;

private:
    void take(char* buffer);
    char* text_ = nullptr;
};

QORString operator+(const QORString& a, const QORString& b);
QORString operator+(const QORString& a, const char* b);
QORString operator+(const char* a, const QORString& b);
bool operator==(const char* a, const QORString& b);
// -1, 0 or 1 by unsigned bytes; a null text counts as "".
int compare_strings(const QORString& a, const QORString& b);

// The string layout of streams: an int length (-1 for a null text), then the
// characters with write/read. read_string sets stream error 9997 and leaves s
// null when the characters are not all there.
void store_string(QOROStream& out, const QORString& s);
bool read_string(QORIStream& in, QORString& s);

// Writes the characters with the stream's write and no length; nothing for null.
void write_chars(QOROStream& out, const QORString& s);
// Replaces s with the characters up to a newline (not kept) or 256 characters.
void read_line(QORIStream& in, QORString& s);
