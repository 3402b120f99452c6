/*
 * Checks byte sources and sinks over files, fixed memory and chains of blocks, mostly by moving
 * patterned data through them and comparing the result. Sources report their end through error()
 * as -1, and only once a read asks for more than is left; file failures appear there as errno
 * values. A successful seek clears the end state. Sinks must be closed before their result is
 * examined: closing puts a file's new contents in place and trims the last block of a chain to the
 * bytes in use.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteChain.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "FileSink.h"
#include "FileSource.h"
#include "support/TempFolder.h"

namespace {

// Bytes whose value depends on their position, so that a misplaced piece shows.
std::string pattern(int n) {
    std::string s(static_cast<size_t>(n), '\0');
    // The i * 7 part alone repeats every 256 bytes; adding i / 251 shifts later stretches. Index 0
    // gives 0, while index 256 gives 1792 + 1, which is 1 after masking.
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

std::string read_all(ByteSource& source, int chunk) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    // The loop ends when a read comes up short and sets the error, so the final partial piece is
    // still appended. With "xyz" and a chunk of 2, the first read gives 2 bytes and the second
    // gives 1 and the end. A source already in error yields an empty string.
    while (source.error() == 0) {
        const int got = source.read(buffer.data(), chunk);
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    return out;
}

// Trusts each block's length, so a chain still being written must be closed first; until then the
// last length can include unused room.
std::string chain_bytes(const ChainBlock* b) {
    std::string out;
    for (; b; b = b->next) out.append(b->bytes(), static_cast<size_t>(b->length));
    return out;
}

// ---- FileSource

TEST(FileSource, MissingFile) {
    TempFolder dir;
    FileSource source(dir.file("absent").c_str());
    EXPECT_FALSE(source.is_open());
    EXPECT_EQ(source.error(), ENOENT);
    EXPECT_EQ(source.tell(), -1);
    // A failed seek on a FileSource returns 1, unlike the memory readers and writers, which return
    // -1.
    EXPECT_EQ(source.seek(0), 1);
    EXPECT_STREQ(source.name(), dir.file("absent").c_str());
    // Starts as ones so that the check below proves the failed read zeroed the bytes it could not
    // supply.
    char buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(source.read(buffer, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
}

TEST(FileSource, OneCharacterPastTheEnd) {
    TempFolder dir;
    FileSource source(dir.write("abc", "abc").c_str());
    char c = 0;
    for (char want : std::string("abc")) {
        source.get(c);
        EXPECT_EQ(c, want);
    }
    EXPECT_EQ(source.error(), 0) << "reaching the end is not yet an error";
    source.get(c);
    // The character is set to 0 at the end, which a real zero byte would also give, so callers
    // must look at error() to tell them apart.
    EXPECT_EQ(c, 0);
    EXPECT_EQ(source.error(), -1);
    // The position stays at 3 after running past the end, whereas a ByteReader reports -1 in that
    // state.
    EXPECT_EQ(source.tell(), 3);

    EXPECT_EQ(source.seek(1), 0);
    EXPECT_EQ(source.error(), 0) << "seeking back clears the end";
    source.get(c);
    EXPECT_EQ(c, 'b');
}

TEST(FileSource, ReadsAcrossTheBufferBoundary) {
    TempFolder dir;
    const std::string data = pattern(FileSource::kBufferSize * 2 + 1000);
    const std::string path = dir.write("big", data);

    // Sizes just below and just above the buffer make reads straddle its boundary at shifting
    // offsets, while 1 and 7 take many reads from one filling.
    for (int chunk : {1, 7, 4096, FileSource::kBufferSize - 1, FileSource::kBufferSize + 3, 100000}) {
        FileSource source(path.c_str());
        EXPECT_TRUE(read_all(source, chunk) == data) << chunk;
        EXPECT_EQ(source.error(), -1);
    }

    FileSource source(path.c_str());
    std::string by_get;
    char c;
    for (;;) {
        source.get(c);
        // Must come before the append, because the failing get stores a 0 that is not part of the
        // file.
        if (source.error()) break;
        by_get += c;
    }
    EXPECT_TRUE(by_get == data);
}

TEST(FileSource, TellAndSeekInsideAndOutsideTheBuffer) {
    TempFolder dir;
    const std::string data = pattern(FileSource::kBufferSize * 3);
    FileSource source(dir.write("big", data).c_str());
    char buffer[10];
    ASSERT_EQ(source.read(buffer, 10), 10);
    EXPECT_EQ(source.tell(), 10);

    // Positions inside the buffered piece, then beyond it, then back before it.
    for (int pos : {3, 32767, 0, 32768, 32769, 70000, 5, 98303}) {
        ASSERT_EQ(source.seek(pos), 0) << pos;
        EXPECT_EQ(source.tell(), pos);
        char c;
        source.get(c);
        EXPECT_EQ(c, data[static_cast<size_t>(pos)]) << pos;
        EXPECT_EQ(source.tell(), pos + 1);
    }
    EXPECT_EQ(source.seek(-1), 1);
    EXPECT_EQ(source.error(), EINVAL);
}

TEST(FileSource, ReadsAnOpenStream) {
    TempFolder dir;
    const std::string path = dir.write("open", "xyz");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    {
        FileSource source("stdin-like", f);
        EXPECT_EQ(read_all(source, 2), "xyz");
    }
    // The stream given is not closed by the source.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

TEST(FileSource, CopiesToASink) {
    TempFolder dir;
    const std::string data = pattern(10000);
    FileSource source(dir.write("copy", data).c_str());
    ChainWriter sink;
    // Copying one character returns 0 for success and -1 for failure, while copy_to returns a byte
    // count. The 10000 bytes are used up as 1 + 6000 + 3999.
    EXPECT_EQ(source.copy_char_to(sink), 0);
    EXPECT_EQ(source.copy_to(sink, 6000), 6000);
    EXPECT_EQ(source.copy_to(sink, 6000), 3999) << "only what the file still holds";
    EXPECT_EQ(source.error(), -1);
    EXPECT_EQ(source.copy_char_to(sink), -1);
    sink.close();
    EXPECT_TRUE(chain_bytes(sink.first_block()) == data);
}

// ---- FileSink

TEST(FileSink, WritesSeeksBackAndRewrites) {
    TempFolder dir;
    const std::string path = dir.file("out");
    // Larger than the sink's buffer, so seeking back to the header has to reach bytes that no
    // longer fit in the buffer with the latest ones.
    const std::string big = pattern(FileSink::kBufferSize + 500);
    {
        FileSink sink(path.c_str());
        EXPECT_STREQ(sink.name(), path.c_str());
        sink.write("@HEAD:161\n", 10);
        EXPECT_EQ(sink.tell(), 10);
        for (char c : std::string("body")) sink.put(c);
        sink.write(big.data(), static_cast<int>(big.size()));
        EXPECT_EQ(sink.tell(), 14 + static_cast<int>(big.size()));
        // Kept because seeking back moves the position; without returning here the final '!' would
        // land inside the text.
        const int end = sink.tell();
        // Offset 6 is just after "@HEAD:", so the three digits "161" are overwritten by "104" and
        // the newline stays.
        ASSERT_EQ(sink.seek(6), 0);
        sink.write("104", 3);
        ASSERT_EQ(sink.seek(end), 0);
        sink.put('!');
        sink.close();
        EXPECT_EQ(sink.error(), 0);
        EXPECT_EQ(sink.tell(), -1);
    }
    EXPECT_EQ(TempFolder::contents(path), "@HEAD:104\nbody" + big + "!");
    EXPECT_EQ(dir.entry_count(), 1) << "no temporary file is left";
}

TEST(FileSink, OldFileStaysUntilASuccessfulClose) {
    TempFolder dir;
    const std::string path = dir.write("scene", "old contents");
    ::chmod(path.c_str(), 0640);
    FileSink sink(path.c_str());
    sink.write("new", 3);
    sink.flush();
    // Flushing does not make the new bytes visible under the target name; that happens at close.
    EXPECT_EQ(TempFolder::contents(path), "old contents");
    sink.close();
    EXPECT_EQ(TempFolder::contents(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the saved file keeps the old file's permissions";
}

TEST(FileSink, FailedOrDiscardedSaveKeepsTheOldFile) {
    TempFolder dir;
    const std::string path = dir.write("scene", "old contents");
    {
        FileSink sink(path.c_str());
        sink.write("half", 4);
        // The recorded error makes close() leave the old file alone, and it is still reported
        // afterwards.
        sink.set_error_if_none(EIO);  // what a failed write leaves
        sink.close();
        EXPECT_EQ(sink.error(), EIO);
    }
    EXPECT_EQ(TempFolder::contents(path), "old contents");
    {
        FileSink sink(path.c_str());
        sink.write("other", 5);
        // A sink that goes out of scope commits what it holds, so giving up a save needs an
        // explicit discard().
        sink.discard();
    }
    EXPECT_EQ(TempFolder::contents(path), "old contents");
    EXPECT_EQ(dir.entry_count(), 1);
}

TEST(FileSink, OpenAndWriteFailuresGiveTheSystemErrorNumber) {
    TempFolder dir;
    FileSink missing_folder(dir.file("no/such/file").c_str());
    EXPECT_EQ(missing_folder.error(), ENOENT);
    missing_folder.write("x", 1);
    // A write after a failed open does not replace the first error, so the cause remains readable.
    EXPECT_EQ(missing_folder.error(), ENOENT);

    // A device is written in place; a full one reports no space left.
    FileSink full("/dev/full");
    full.write("x", 1);
    full.close();
    // Checked after close, since a single buffered byte may not reach the device before then.
    EXPECT_EQ(full.error(), ENOSPC);
}

TEST(FileSink, WritesThroughASymbolicLink) {
    TempFolder dir;
    const std::string real = dir.write("real", "old");
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    {
        FileSink sink(link.c_str());
        sink.write("new", 3);
    }  // closing commits
    struct stat st {};
    // lstat looks at the link itself; stat would follow it, and the S_ISLNK check could not
    // succeed.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(TempFolder::contents(real), "new");
}

// ---- ByteReader and ByteWriter

TEST(ByteReader, ReadsToTheEndAndSeeks) {
    ByteReader reader("hello", 5);
    EXPECT_EQ(reader.name(), nullptr);
    EXPECT_EQ(reader.size(), 5);
    char buffer[8];
    EXPECT_EQ(reader.read(buffer, 3), 3);
    EXPECT_EQ(reader.tell(), 3);
    // Asks for 8 with 2 left: the 2 are delivered and the end is flagged, after which tell() gives
    // -1 until a seek succeeds.
    EXPECT_EQ(reader.read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    EXPECT_EQ(reader.error(), -1);
    EXPECT_EQ(reader.tell(), -1);

    EXPECT_EQ(reader.seek(5), 0) << "the end itself is a position";
    EXPECT_EQ(reader.error(), 0);
    // One past the end is refused and sets the error, but the next valid seek recovers the reader.
    EXPECT_EQ(reader.seek(6), -1);
    EXPECT_EQ(reader.error(), -1);
    EXPECT_EQ(reader.seek(1), 0);
    char c;
    reader.get(c);
    EXPECT_EQ(c, 'e');
}

TEST(ByteReader, OwnedSpanAndCopies) {
    auto* owned = new ByteBuffer(4);
    std::memcpy(owned->data(), "wxyz", 4);
    ByteReader reader(owned, true);  // freed by the reader (ASan checks)
    ByteBuffer room(3);
    // The false leaves the buffer with the test, so room must outlive the writer.
    ByteWriter writer(&room, false);
    EXPECT_EQ(reader.copy_to(writer, 2), 2);
    EXPECT_EQ(reader.copy_char_to(writer), 0);
    EXPECT_EQ(std::string(room.chars(), 3), "wxy");
    EXPECT_EQ(reader.copy_char_to(writer), -1) << "the writer is full";
    // One character is still unread, but a count of 0 comes back because the writer has no room.
    EXPECT_EQ(reader.copy_to(writer, 1), 0);
}

TEST(ByteWriter, FullBufferHighWaterAndClose) {
    ByteBuffer buffer(8);
    ByteWriter writer(&buffer, false);
    EXPECT_EQ(writer.write("abcdef", 6), 6);
    EXPECT_EQ(writer.seek(2), 0);
    writer.put('C');
    EXPECT_EQ(writer.size(), 6) << "seeking back keeps what was written beyond";
    // The limit is the 6 bytes written so far, not the capacity of 8, so no gap of unwritten bytes
    // can arise.
    EXPECT_EQ(writer.seek(7), -1) << "past what was written";
    EXPECT_EQ(writer.error(), -1);
    EXPECT_EQ(writer.seek(6), 0);
    // From position 6 only 2 of the 8 bytes are free: "gh" is stored, "ij" is dropped, and the
    // short count comes with an error.
    EXPECT_EQ(writer.write("ghij", 4), 2);
    EXPECT_EQ(writer.error(), -1) << "a plain buffer cannot grow";
    EXPECT_EQ(std::string(buffer.chars(), 8), "abCdefgh");

    writer.close();
    EXPECT_EQ(writer.tell(), -1);
    EXPECT_EQ(writer.seek(0), -1);
    // The size remains available after close, although position and seeking do not.
    EXPECT_EQ(writer.size(), 8);
}

TEST(ByteWriter, WriterWithoutRoomFailsLoudly) {
    // Has no block at all, and the writer does not allocate one for it.
    ByteBuffer empty;
    ByteWriter writer(&empty, false);
    writer.put('x');
    EXPECT_EQ(writer.error(), -1);
}

TEST(ByteWriter, CopiesFromASource) {
    ByteBuffer buffer(4);
    ByteWriter writer(&buffer, false);
    ByteReader reader("pqrs", 4);
    EXPECT_EQ(writer.copy_char_from(reader), 0);
    // Asks for 10, but one of the four characters is already taken, so 3 are copied and the buffer
    // is exactly full.
    EXPECT_EQ(writer.copy_from(reader, 10), 3);
    EXPECT_EQ(std::string(buffer.chars(), 4), "pqrs");
    EXPECT_EQ(writer.copy_char_from(reader), -1) << "the source is at its end";
}

// ---- ChainWriter and ChainReader

TEST(ChainWriter, OneLargeWriteLinksOneBlock) {
    const std::string data = pattern(20000);
    ChainWriter writer(8192, 32768);
    EXPECT_EQ(writer.write(data.data(), 20000), 20000);
    EXPECT_EQ(writer.error(), 0);
    const ChainBlock* first = writer.first_block();
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->length, 8192);
    // Before close the length of the last block is its room, here 20000, although it holds just
    // 20000 - 8192 = 11808 bytes. Closing cuts it down to that number.
    EXPECT_EQ(first->next->length, 20000);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(writer.tell(), 20000);
    writer.close();
    EXPECT_EQ(first->next->length, 11808);
    EXPECT_EQ(writer.size(), 20000);

    // The false leaves the chain with the writer, which must therefore outlive this reader.
    ChainReader reader(writer.first_block(), false);
    EXPECT_EQ(reader.size(), 20000);
    EXPECT_TRUE(read_all(reader, 3000) == data);
    // The reader has already run to its end, yet contents() still returns the whole chain from its
    // start.
    auto all = reader.contents();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->owns_block()) << "several blocks are copied";
    EXPECT_EQ(std::string(all->chars(), static_cast<size_t>(all->length())), data);
}

TEST(ChainWriter, GrowthStepIsCappedAtTheLargestBlock) {
    // More than three blocks of 32768 can hold, so this one write has to link at least four
    // blocks.
    const std::string data = pattern(100000);
    ChainWriter writer(8192, 32768);
    writer.write(data.data(), static_cast<int>(data.size()));
    writer.close();
    for (const ChainBlock* b = writer.first_block(); b; b = b->next) EXPECT_LE(b->length, 32768);
    EXPECT_TRUE(chain_bytes(writer.first_block()) == data);
}

TEST(ChainWriter, SeekBackKeepsTheSize) {
    // In each case back_to + 10 stays within total, so the ten characters overwrite old data and
    // the size must not change. The tightest is 19990 + 10 = 20000.
    struct Case {
        int total;
        int piece;  // size of each write
        int back_to;
    } cases[] = {
        {1000, 1000, 100},     // one block
        {20000, 1500, 100},    // back into the first of several blocks
        {20000, 1500, 8190},   // writing on across a block boundary
        {20000, 1500, 19990},  // up to the end of the last block
        {60000, 1500, 9000},   // into a middle block
        // Two blocks, the last one partly used: writing on from the first block
        // must not count the unused rest of the last one as written.
        {20000, 20000, 8192},
        {20000, 20000, 8190},
    };
    for (const Case& c : cases) {
        std::string data = pattern(c.total);
        ChainWriter writer(8192, 32768);
        // The last piece is cut to what remains: 20000 in pieces of 1500 gives 13 full writes and
        // one of 500.
        for (size_t i = 0; i < data.size(); i += static_cast<size_t>(c.piece))
            writer.write(data.data() + i, static_cast<int>(std::min<size_t>(static_cast<size_t>(c.piece), data.size() - i)));
        ASSERT_EQ(writer.seek(c.back_to), 0) << c.back_to;
        EXPECT_EQ(writer.tell(), c.back_to);
        writer.write("0123456789", 10);
        data.replace(static_cast<size_t>(c.back_to), 10, "0123456789");
        // Checked before close and again after it, because close() trims the last block and could
        // get the size wrong on its own.
        EXPECT_EQ(writer.size(), c.total) << c.total << " back to " << c.back_to;
        writer.close();
        EXPECT_EQ(writer.size(), c.total);
        EXPECT_TRUE(chain_bytes(writer.first_block()) == data) << c.total << " back to " << c.back_to;
    }
}

TEST(ChainWriter, SeekOutOfRangeAndAfterClose) {
    ChainWriter writer;
    writer.write("abc", 3);
    EXPECT_EQ(writer.seek(4), -1);
    EXPECT_EQ(writer.error(), -1);
    EXPECT_EQ(writer.tell(), -1);
    EXPECT_EQ(writer.seek(-1), -1);
    // Position 3 is the end of what was written, so it is valid, and reaching it clears the error
    // left by the refused seeks.
    EXPECT_EQ(writer.seek(3), 0);
    EXPECT_EQ(writer.error(), 0);
    writer.close();
    EXPECT_EQ(writer.seek(0), -1);
    writer.put('z');
    EXPECT_EQ(writer.size(), 3) << "nothing is written after close";
}

TEST(ChainReader, SingleBlockContentsIsAView) {
    ChainWriter writer;
    writer.write("abc", 3);
    writer.close();
    ChainReader reader(writer.first_block(), false);
    auto all = reader.contents();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->length(), 3);
    // The same address proves nothing was copied, so the result must not be used once the chain is
    // freed.
    EXPECT_EQ(all->chars(), writer.first_block()->bytes());
}

TEST(ChainReader, SeekAndTellAcrossBlocks) {
    const std::string data = pattern(50000);
    ChainWriter writer;
    writer.write(data.data(), static_cast<int>(data.size()));
    writer.close();
    // The writer has to give up the chain before the reader takes it; with both as owners the
    // blocks would be freed twice.
    writer.set_owns_chain(false);
    ChainReader reader(writer.first_block(), true);  // takes the chain over

    // Covers both sides of the first block boundary, then the last byte, then a jump backwards,
    // which a chain linked only forwards must handle by starting again from an earlier block.
    for (int pos : {0, 8191, 8192, 8193, 30000, 49999, 100}) {
        ASSERT_EQ(reader.seek(pos), 0) << pos;
        EXPECT_EQ(reader.tell(), pos);
        char c;
        reader.get(c);
        EXPECT_EQ(c, data[static_cast<size_t>(pos)]) << pos;
    }
    EXPECT_EQ(reader.seek(50000), 0) << "the end is a position";
    char c = 'x';
    reader.get(c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(reader.error(), -1);
    EXPECT_EQ(reader.seek(50001), -1);
    EXPECT_EQ(reader.seek(-1), -1);
}

TEST(ChainReader, SkipsEmptyBlocks) {
    ChainBlock* a = ChainBlock::create(2);
    // A block of length 0 in the middle must not be taken for the end: get() has to move on to the
    // next block holding data.
    ChainBlock* empty = ChainBlock::create(0);
    ChainBlock* b = ChainBlock::create(1);
    std::memcpy(a->bytes(), "ab", 2);
    std::memcpy(b->bytes(), "c", 1);
    a->next = empty;
    empty->next = b;
    ChainReader reader(a, true);
    std::string got;
    char c;
    for (reader.get(c); reader.error() == 0; reader.get(c)) got += c;
    EXPECT_EQ(got, "abc");
}

}  // namespace
