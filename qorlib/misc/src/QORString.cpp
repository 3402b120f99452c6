/*
 * Implements an owning, NUL-terminated string that tells a null text from an empty one, together
 * with path helpers and the stream format for strings. Text lives in one heap buffer, and
 * operations that need another size build a new buffer first and then swap it in. Case changes,
 * blanks and number formatting do not depend on the process locale. Path functions accept both "/"
 * and "\" and look at the last separator, while reading from a stream treats the stored length as
 * a claim to be checked.
 */
#include "QORString.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

#include "QORClass.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(QORString, "QORObject", -1)

namespace {

// The "C" character classes, whatever locale the process runs under.
bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_separator(char c) { return c == '\\' || c == '/'; }

// Adds the terminator itself, so src may be a piece from the middle of a longer text. The caller
// owns the new[] buffer.
char* new_text(const char* src, size_t n) {
    char* p = new char[n + 1];
    if (n > 0) std::memcpy(p, src, n);
    p[n] = '\0';
    return p;
}

char* concat(const char* a, size_t na, const char* b, size_t nb) {
    char* p = new char[na + nb + 1];
    std::memcpy(p, a, na);
    std::memcpy(p + na, b, nb);
    p[na + nb] = '\0';
    return p;
}

int last_separator(const char* t) {
    if (t == nullptr) return -1;
    for (int i = static_cast<int>(std::strlen(t)) - 1; i >= 0; --i)
        if (is_separator(t[i])) return i;
    return -1;
}

// Position of the extension's dot, or -1 when a separator (or the start) comes first.
int extension_dot(const char* t) {
    // "a/b.tar.gz" gives the dot before "gz", and "a.d/b" gives -1 because the dot belongs to the
    // folder.
    if (t == nullptr) return -1;
    for (int i = static_cast<int>(std::strlen(t)) - 1; i >= 0; --i) {
        if (t[i] == '.') return i;
        if (is_separator(t[i])) return -1;
    }
    return -1;
}

// True when the format holds at most one conversion, of a double, and nothing
// that would read a further argument or write through a pointer.
bool is_double_format(const char* f) {
    // The format is used with exactly one double. A "*" for the width, "%s", "%n" or a second
    // conversion ends in false; "%%" takes no argument and is not counted.
    int conversions = 0;
    for (const char* p = f; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == 'l') ++p;
        // strchr() also finds the terminating NUL, so a format that ends within a conversion needs
        // the second test.
        if (std::strchr("fFeEgGaA", *p) == nullptr || *p == '\0') return false;
        if (++conversions > 1) return false;
    }
    return true;
}

// Created once and kept for the life of the process. It is null if newlocale() fails, and
// format_double() then works under the current locale.
locale_t c_numeric_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// A null or unsuitable format falls back to "%f".
std::string format_double(double value, const char* format) {
    if (format == nullptr || !is_double_format(format)) format = "%f";
    // The stored texts must not change with the process locale (a decimal comma).
    locale_t c = c_numeric_locale();
    // uselocale() switches the calling thread only, and the old locale is put back before
    // returning.
    locale_t old = c != static_cast<locale_t>(nullptr) ? uselocale(c) : static_cast<locale_t>(nullptr);
    char small[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(small, sizeof small, format, value);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else if (n > 0) {
        // snprintf() returned the full length, so the second pass has room for everything plus the
        // NUL. 1e100 under "%f" needs 108 characters and comes this way.
        out.resize(static_cast<size_t>(n) + 1);
        std::snprintf(out.data(), out.size(), format, value);
        out.resize(static_cast<size_t>(n));
    }
#pragma GCC diagnostic pop
    if (old != static_cast<locale_t>(nullptr)) uselocale(old);
    return out;
}

}  // namespace

// A null pointer gives a null string, which is_empty() treats like "" but store_string() writes
// differently.
QORString::QORString(const char* text) {
    if (text != nullptr) text_ = new_text(text, std::strlen(text));
}

QORString::QORString(const QORString& other) : QORObject(other) {
    if (other.text_ != nullptr) text_ = new_text(other.text_, std::strlen(other.text_));
}

// The source is left null, so the buffer has one owner.
QORString::QORString(QORString&& other) noexcept : QORObject(other), text_(other.text_) {
    other.text_ = nullptr;
}

// Takes at most n characters: "abc" with 2 gives "ab", with 5 "abc" and with 0 an empty string. A
// negative n gives a null string.
QORString::QORString(const QORString& other, int n) {
    if (other.text_ == nullptr || n < 0) return;
    size_t len = std::strlen(other.text_);
    text_ = new_text(other.text_, static_cast<size_t>(n) < len ? static_cast<size_t>(n) : len);
}

// strnlen() looks at no more than n characters, so text needs no terminator if it is at least that
// long.
QORString::QORString(const char* text, int n) {
    if (text == nullptr || n < 0) return;
    text_ = new_text(text, strnlen(text, static_cast<size_t>(n)));
}

QORString::QORString(char c) {
    char one[1] = {c};
    text_ = new_text(one, c == '\0' ? 0 : 1);
}

// Pads with zeros on the left up to min_width: 42 with width 5 gives "00042". A number that is
// already wider is not cut.
QORString::QORString(int value, int min_width) {
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, value);
    size_t n = static_cast<size_t>(res.ptr - digits);
    size_t width = min_width > 0 ? static_cast<size_t>(min_width) : 0;
    size_t zeros = width > n ? width - n : 0;
    text_ = new char[zeros + n + 1];
    std::memset(text_, '0', zeros);
    std::memcpy(text_ + zeros, digits, n);
    text_[zeros + n] = '\0';
}

QORString::QORString(double value, const char* format) {
    std::string s = format_double(value, format);
    text_ = new_text(s.data(), s.size());
}

QORString::QORString(double value) : QORString(value, "%lf") {}

// The base class part comes first, then the text, in the order in which storer() writes them.
QORString::QORString(QORIStream& in) : QORObject(in) { read_string(in, *this); }

QORString::~QORString() { delete[] text_; }

// Frees the old text and becomes the owner of buffer, which must come from new[]. A buffer made
// from the old text has to be finished before this call.
void QORString::take(char* buffer) {
    delete[] text_;
    text_ = buffer;
}

void QORString::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, *this);
}

QORObject* QORString::copy() const { return new (std::nothrow) QORString(*this); }

// Null and empty strings both hash to 0, which fits their comparing as equal.
unsigned QORString::hash() const {
    unsigned h = 0;
    if (text_ == nullptr) return 0;
    for (const char* p = text_; *p != '\0'; ++p) {
        // Characters count as signed bytes: 0xE9 adds 0xFFFFFFE9.
        unsigned c = static_cast<unsigned>(static_cast<int>(static_cast<signed char>(*p)));
        // For "ab" h is 97 after the first character, then 3104 ^ 24 ^ 98 = 3162. Changing the
        // shifts or the sign handling changes the hash of existing texts.
        h = (h << 5) ^ (h >> 2) ^ c;
    }
    return h;
}

void QORString::print_on(QOROStream& out) const {
    qor_write_plain(out, is_empty() ? "*EmptyString*" : text_);
    qor_write_plain(out, " ");
}

// A null pointer or an object of another class fails the cast and counts as unequal.
bool QORString::is_equal(const QORObject* other) const {
    const auto* s = dynamic_cast<const QORString*>(other);
    return s != nullptr && *this == *s;
}

QORString& QORString::operator=(const QORString& other) {
    if (this != &other) assign(other.text_);
    return *this;
}

QORString& QORString::operator=(QORString&& other) noexcept {
    if (this != &other) {
        delete[] text_;
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

// The copy is finished before take() frees the old buffer, so text may point into this string.
QORString& QORString::assign(const char* text) {
    if (text == text_) return *this;
    take(text != nullptr ? new_text(text, std::strlen(text)) : nullptr);
    return *this;
}

QORString& QORString::operator+=(const QORString& other) { return append(other.text_); }

// Appending null changes nothing, while appending "" to a null string makes it an empty one.
QORString& QORString::append(const char* text) {
    if (text == nullptr) return *this;
    if (text_ == nullptr) {
        text_ = new_text(text, std::strlen(text));
        return *this;
    }
    // Built before the old buffer goes, so appending a string to itself works.
    take(concat(text_, std::strlen(text_), text, std::strlen(text)));
    return *this;
}

bool QORString::operator==(const QORString& other) const { return equals(other.text_); }

// A null pointer compares like "".
bool QORString::equals(const char* other) const {
    return std::strcmp(c_str(), other != nullptr ? other : "") == 0;
}

bool QORString::equals_ignore_case(const QORString& other) const {
    const char* a = c_str();
    const char* b = other.c_str();
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    // The loop stops at the end of the shorter text; equality holds only if both have ended.
    return *a == *b;
}

// A null string contains just another null string, whereas "" is found in any text that is not
// null.
bool QORString::contains(const QORString& other) const {
    if (text_ == nullptr || other.text_ == nullptr) return text_ == nullptr && other.text_ == nullptr;
    return std::strstr(text_, other.text_) != nullptr;
}

bool QORString::contains_ignore_case(const QORString& other) const {
    if (text_ == nullptr || other.text_ == nullptr) return text_ == nullptr && other.text_ == nullptr;
    QORString a(*this);
    QORString b(other);
    a.to_lower();
    b.to_lower();
    return a.contains(b);
}

int QORString::length() const { return text_ != nullptr ? static_cast<int>(std::strlen(text_)) : 0; }

bool QORString::is_empty() const { return text_ == nullptr || text_[0] == '\0'; }

int QORString::index_of(char c) const {
    // strchr() would find the terminator when asked for NUL and return the length as a position.
    if (text_ == nullptr || c == '\0') return -1;
    const char* p = std::strchr(text_, c);
    return p != nullptr ? static_cast<int>(p - text_) : -1;
}

int QORString::last_index_of(char c) const {
    if (text_ == nullptr || c == '\0') return -1;
    const char* p = std::strrchr(text_, c);
    return p != nullptr ? static_cast<int>(p - text_) : -1;
}

void QORString::trim() {
    if (is_empty()) return;
    // The end is trimmed first and then limits the search from the start, so a text of blanks
    // becomes empty. "  ab " gives end 4 and start 2, and two characters move to the front.
    size_t end = std::strlen(text_);
    while (end > 0 && ascii_space(text_[end - 1])) --end;
    size_t start = 0;
    while (start < end && ascii_space(text_[start])) ++start;
    // In place: the buffer is kept.
    std::memmove(text_, text_ + start, end - start);
    text_[end - start] = '\0';
}

void QORString::to_upper() {
    if (text_ == nullptr) return;
    for (char* p = text_; *p != '\0'; ++p) *p = ascii_upper(*p);
}

void QORString::to_lower() {
    if (text_ == nullptr) return;
    for (char* p = text_; *p != '\0'; ++p) *p = ascii_lower(*p);
}

// New separators follow the last one already in the path, so a path with "\" keeps its style; "/"
// is used when there is none.
char QORString::path_separator() const {
    int p = last_separator(text_);
    return p >= 0 ? text_[p] : '/';
}

QORString QORString::leaf_name() const {
    if (text_ == nullptr) return QORString();
    // Without a separator the offset is -1 + 1, which returns the whole text. "a/b/" has an empty
    // leaf.
    return QORString(text_ + (last_separator(text_) + 1));
}

// "a/b" gives "a", "/a" gives the root "/", and a text without a separator gives a null string.
QORString QORString::dir_name() const {
    int p = last_separator(text_);
    if (p < 0) return QORString();
    if (p == 0) return QORString(text_[0]);
    return QORString(text_, p);
}

QORString QORString::dir_with_separator() const {
    QORString dir = dir_name();
    // The root already ends in its separator and must not get a second one.
    if (dir == "/" || dir == "\\") return dir;
    char sep[2] = {path_separator(), '\0'};
    dir.append(sep);
    return dir;
}

// The dot is part of the result: "a/b.pal" gives ".pal". Without an extension the result is null.
QORString QORString::extension() const {
    int dot = extension_dot(text_);
    return dot >= 0 ? QORString(text_ + dot) : QORString();
}

// Replaces the last extension, or adds ext if there is none: "a.tar.gz" with ".xz" becomes
// "a.tar.xz". An empty ext just removes the old one.
void QORString::replace_extension(const QORString& ext) {
    int dot = extension_dot(text_);
    if (dot >= 0) text_[dot] = '\0';
    // Cut in place, then rebuilt at the exact length by append (or kept).
    if (ext.text_ != nullptr && ext.text_[0] != '\0') {
        append(ext.text_);
    } else if (dot >= 0) {
        take(new_text(text_, static_cast<size_t>(dot)));
    }
}

// Joins with exactly one added separator, and with none if the text already ends in one.
void QORString::add_path_component(const QORString& component) {
    if (is_empty() || !is_separator(text_[std::strlen(text_) - 1])) append_separator();
    append(component.text_);
}

void QORString::append_separator() {
    char sep[2] = {path_separator(), '\0'};
    append(sep);
}

QORString QORString::leaf_and_folder() const { return leaf_name() + "  -  " + dir_name(); }

QORString operator+(const QORString& a, const QORString& b) {
    QORString r(a);
    r += b;
    return r;
}

QORString operator+(const QORString& a, const char* b) {
    QORString r(a);
    r.append(b);
    return r;
}

QORString operator+(const char* a, const QORString& b) {
    QORString r(a);
    r += b;
    return r;
}

bool operator==(const char* a, const QORString& b) { return b.equals(a); }

int compare_strings(const QORString& a, const QORString& b) {
    int c = std::strcmp(a.c_str(), b.c_str());  // strcmp orders bytes as unsigned
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Writes the length and then the characters without a terminator. A null string is written as -1
// and an empty one as 0, so read_string() can tell them apart.
void store_string(QOROStream& out, const QORString& s) {
    if (s.is_null()) {
        out << -1;
        return;
    }
    int n = s.length();
    out << n;
    if (n > 0) out.write(s.text(), n);
}

bool read_string(QORIStream& in, QORString& s) {
    int n = -1;
    in >> n;
    if (in.error() != 0 || n < 0) {
        // A negative length stands for a null string and is a success unless the stream reports an
        // error.
        s = QORString();
        return in.error() == 0;
    }
    // The length comes from outside: grow with what actually arrives rather than
    // allocating the whole claimed length up front.
    constexpr int kChunk = 64 * 1024;
    std::string buf;
    while (static_cast<int>(buf.size()) < n) {
        int want = n - static_cast<int>(buf.size());
        if (want > kChunk) want = kChunk;
        size_t at = buf.size();
        buf.resize(at + static_cast<size_t>(want));
        int got = in.read(buf.data() + at, want);
        // A short read fails as a whole: s becomes null and the stream carries an error, so
        // callers may check either the result or the stream.
        if (got != want || in.error() != 0) {
            in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
            s = QORString();
            return false;
        }
    }
    // A NUL inside the characters would end the text early; keep what precedes it.
    s = QORString(buf.c_str());
    return true;
}

// Writes no length, so the reader has to know by other means where the text ends.
void write_chars(QOROStream& out, const QORString& s) {
    if (s.is_null()) return;
    out.write(s.text(), s.length());
}

// Reads up to a newline, which is consumed but not stored, or up to 256 characters; the rest of a
// longer line stays in the stream. On a read error s holds what arrived before it.
void read_line(QORIStream& in, QORString& s) {
    std::string line;
    while (line.size() < 256) {
        char c = '\0';
        in.get(c);
        if (in.error() != 0 || c == '\n') break;
        line.push_back(c);
    }
    s = QORString(line.c_str());
}
