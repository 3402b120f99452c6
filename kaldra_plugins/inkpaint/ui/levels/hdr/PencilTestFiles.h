// The two files an earlier pencil-test program leaves, read from their bytes:
// the pencil-test file (levels with their colours, then a sound track) and the
// drawing-name file ".names" (the drawing each level shows from each frame).
// Only the text is read here; the import checks names against the disk.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kPencilTestMagic = 0x82749278u;

struct PencilTestLevel {
    std::string name;
    int red = 0, green = 0, blue = 0;
};

struct PencilTestSound {
    std::string file;
    int start = 0;
};

struct PencilTestFile {
    // Every record read, in file order; a record's index is its place in the file.
    std::vector<PencilTestLevel> levels;
    std::optional<PencilTestSound> sound;
};

// None for a file shorter than its two words or with another magic word.
// Records stop at the end of the text or at one that does not parse, however
// many the count declares; the sound record is read only after all of them.
std::optional<PencilTestFile> read_pencil_test(std::string_view bytes);

struct NamesFile {
    int columns = 0;
    // One row per level, each of at most `columns` tokens; the last row is
    // short when the text ends inside it.
    std::vector<std::vector<std::string>> rows;
};

// None when the header "<number> rows:<R> cols:<C>" does not give all three
// numbers. Rows stop at the end of the text.
std::optional<NamesFile> read_names_file(std::string_view text);
