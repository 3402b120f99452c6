/*
 * Turns the bytes of two import formats into plain structs: a list of coloured levels with an
 * optional sound behind an eight-byte binary header, and a grid of name tokens behind a text
 * header. Both readers move one cursor forward through the text, so fields have to be read in the
 * order they are stored. A bad header yields no result, while a break further on returns what was
 * read up to there. Counts found in the data limit loops and reservations but are not trusted for
 * memory.
 */
#include "PencilTestFiles.h"

#include <algorithm>
#include <charconv>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A cursor over the text with the scanning rules of the old reader: numbers
// and tokens skip the white space before them; nothing is copied into fixed buffers.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    }
    bool at_end() {
        skip_blanks();
        return pos_ >= text_.size();
    }
    // Blanks count too, so this is an upper bound on what can still be read, which is what the
    // reservations need.
    std::size_t left() const { return text_.size() - pos_; }

    std::optional<std::string> token() {
        skip_blanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // A decimal number, with an optional sign, at the cursor after blanks.
    template <class T>
    std::optional<T> number() {
        skip_blanks();
        std::size_t at = pos_;
        if (at < text_.size() && text_[at] == '+') ++at;
        T value{};
        const char* first = text_.data() + at;
        const char* last = text_.data() + text_.size();
        // from_chars takes neither leading blanks nor a plus sign, hence the steps before it. It
        // stops at the first character that doesn't fit: "12ab" gives 12 and leaves "ab". A value
        // too large for T is an error, and the cursor then stays in front of the number.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end == first) return std::nullopt;
        pos_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }

    // The literal at the cursor (no blanks skipped).
    bool literal(std::string_view word) {
        // A remainder shorter than the word compares unequal, so a cut-off file fails here without
        // reading past the end.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Lowest byte first: 01 02 00 00 gives 0x0201, or 513. The cast to unsigned char keeps bytes above
// 127 from spreading their sign into the higher bits. The caller makes sure that four bytes exist
// at the position.
std::uint32_t word_at(std::string_view bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return w;
}

std::optional<int> colour_value(TextCursor& in) {
    const std::optional<int> v = in.number<int>();
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    return v;
}

// The smallest record: a one-letter name and four one-digit numbers, blank-separated.
constexpr std::size_t kSmallestLevelRecord = 10;

}  // namespace

std::optional<PencilTestFile> read_pencil_test(std::string_view bytes) {
    if (bytes.size() < 8 || word_at(bytes, 0) != kPencilTestMagic) return std::nullopt;
    const auto count = static_cast<std::int32_t>(word_at(bytes, 4));
    TextCursor in(bytes.substr(8));
    PencilTestFile file;
    // The count only bounds the loop; the text bounds what is kept.
    file.levels.reserve(std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0,
                                              in.left() / kSmallestLevelRecord + 1));
    for (std::int32_t k = 0; k < count; ++k) {
        PencilTestLevel level;
        std::optional<std::string> name = in.token();
        // A record that breaks off is dropped whole, and the levels before it are returned without
        // a sound.
        if (!name) return file;
        const std::optional<int> r = colour_value(in), g = colour_value(in), b = colour_value(in);
        if (!r || !g || !b || !in.number<long long>()) return file;
        level.name = std::move(*name);
        level.red = *r;
        level.green = *g;
        level.blue = *b;
        file.levels.push_back(std::move(level));
    }
    // The sound follows as a token that is skipped, the file name, the start and one more number
    // that must parse but isn't kept.
    const std::optional<std::string> ignored = in.token();
    std::optional<std::string> sound = ignored ? in.token() : std::nullopt;
    if (!sound) return file;
    const std::optional<int> start = in.number<int>();
    if (!start || !in.number<long long>()) return file;
    file.sound = PencilTestSound{std::move(*sound), *start};
    return file;
}

std::optional<NamesFile> read_names_file(std::string_view text) {
    TextCursor in(text);
    if (!in.number<long>()) return std::nullopt;
    in.skip_blanks();
    if (!in.literal("rows:")) return std::nullopt;
    const std::optional<int> rows = in.number<int>();
    if (!rows) return std::nullopt;
    in.skip_blanks();
    if (!in.literal("cols:")) return std::nullopt;
    const std::optional<int> cols = in.number<int>();
    if (!cols) return std::nullopt;
    NamesFile file;
    file.columns = std::max(*cols, 0);
    // Returning here on zero columns also keeps the division below from dividing by zero.
    if (*rows <= 0 || file.columns == 0) return file;
    // A token takes two bytes at least: the counts reserve no more than the text can fill.
    const std::size_t fit = in.left() / 2 / static_cast<std::size_t>(file.columns) + 1;
    file.rows.reserve(std::min<std::size_t>(static_cast<std::size_t>(*rows), fit));
    // The at_end test stops before an empty row is added when the text has fewer rows than
    // announced. A row that breaks off halfway is kept with the tokens it has.
    for (int r = 0; r < *rows && !in.at_end(); ++r) {
        std::vector<std::string>& row = file.rows.emplace_back();
        row.reserve(std::min<std::size_t>(static_cast<std::size_t>(file.columns), in.left() / 2 + 1));
        for (int c = 0; c < file.columns; ++c) {
            std::optional<std::string> token = in.token();
            if (!token) return file;
            row.push_back(std::move(*token));
        }
    }
    return file;
}
