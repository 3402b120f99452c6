/*
 * Reads and writes a byte stream spread over a singly linked chain of blocks. Reader and writer
 * hand one block at a time to their ByteReader or ByteWriter base through attach_range, and
 * before_ counts the bytes in earlier blocks, so a position is before_ plus the base's own. The
 * writer adds blocks on overflow and trims the last one to its written length at close. Either
 * side frees the chain if it owns it.
 */
#include "ByteChain.h"

#include <algorithm>
#include <cstring>
#include <new>

ChainBlock* ChainBlock::create(int length) {
    length = std::max(length, 0);
    // Header and data share one allocation, so the block is built with placement new, and destroy
    // must run the destructor by hand before freeing the memory.
    void* memory = ::operator new(sizeof(ChainBlock) + static_cast<size_t>(length), std::nothrow);
    if (!memory) return nullptr;
    ChainBlock* block = ::new (memory) ChainBlock;
    block->length = length;
    return block;
}

void ChainBlock::destroy(ChainBlock* block) {
    if (!block) return;
    block->~ChainBlock();
    ::operator delete(static_cast<void*>(block));
}

void ChainBlock::destroy_chain(ChainBlock* first) {
    while (first) {
        ChainBlock* next = first->next;
        destroy(first);
        first = next;
    }
}

// ---- ChainReader

ChainReader::ChainReader(ChainBlock* first, bool owns_chain)
    : first_(first), current_(first), owns_chain_(owns_chain) {
    enter(first, 0);
}

ChainReader::~ChainReader() {
    if (owns_chain_) ChainBlock::destroy_chain(first_);
}

void ChainReader::enter(ChainBlock* block, int before) {
    current_ = block;
    before_ = before;
    if (block)
        attach_range(block->bytes(), block->length);
    else
        attach_range(nullptr, 0);
}

void ChainReader::next_block() {
    if (current_ && current_->next) enter(current_->next, before_ + current_->length);
}

int ChainReader::tell() {
    if (error() != 0) return -1;
    return before_ + ByteReader::tell();
}

int ChainReader::seek(int pos) {
    if (pos < 0) {
        set_error(STREAM_END_OF_FILE_ERROR);
        return -1;
    }
    int remaining = pos;
    int before = 0;
    ChainBlock* block = first_;
    // A position at a block's end stays in that block: with two blocks of 10 bytes, 10 is the end
    // of the first and 11 is offset 1 in the second. Past 20 the walk runs out of blocks.
    while (block && block->length < remaining) {
        remaining -= block->length;
        before += block->length;
        block = block->next;
    }
    if (!block) {
        set_error(STREAM_END_OF_FILE_ERROR);
        return -1;
    }
    enter(block, before);
    return ByteReader::seek(remaining);
}

const char* ChainReader::data() const { return first_ ? first_->bytes() : nullptr; }

int ChainReader::size() const {
    // Summed in 64 bits, so the total of a long chain is capped at the int maximum instead of
    // overflowing.
    long long total = 0;
    for (const ChainBlock* b = first_; b; b = b->next) total += b->length;
    return static_cast<int>(std::min<long long>(total, 0x7fffffff));
}

std::unique_ptr<ByteBuffer> ChainReader::contents() const {
    if (!first_ || !first_->next) {
        if (!first_) return std::unique_ptr<ByteBuffer>(new (std::nothrow) ByteBuffer());
        return std::unique_ptr<ByteBuffer>(new (std::nothrow) ByteBuffer(first_->bytes(), first_->length));
    }
    std::unique_ptr<ByteBuffer> copy(new (std::nothrow) ByteBuffer());
    if (!copy || !copy->resize(size())) return nullptr;
    char* out = copy->chars();
    for (const ChainBlock* b = first_; b; b = b->next) {
        std::memcpy(out, b->bytes(), static_cast<size_t>(b->length));
        out += b->length;
    }
    return copy;
}

// ---- ChainWriter

ChainWriter::ChainWriter(int block_size, int largest_block)
    : block_size_(std::max(block_size, 1)), largest_block_(std::max(largest_block, 1)) {
    first_ = ChainBlock::create(block_size_);
    enter(first_, 0, 0);
}

ChainWriter::~ChainWriter() {
    close();
    if (owns_chain_) ChainBlock::destroy_chain(first_);
}

void ChainWriter::enter(ChainBlock* block, int before, int high_water) {
    current_ = block;
    before_ = before;
    if (block)
        attach_range(block->bytes(), block->length, high_water);
    else
        attach_range(nullptr, 0, 0);
}

int ChainWriter::used_in(const ChainBlock* block, int before) const {
    if (block == current_) return used();
    // Blocks other than the current one are measured from extent_: with 25 bytes written, a block
    // of 10 starting at 20 holds 5.
    return std::clamp(extent_ - before, 0, block->length);
}

void ChainWriter::overflow(int needed) {
    if (!current_ || closed_) return;
    const int before = before_ + current_->length;
    if (ChainBlock* next = current_->next) {
        // Written before a seek back: only what the chain held there counts as written.
        enter(next, before, used_in(next, before));
        return;
    }
    // A block size of 100 with 50 needed asks for 150 bytes, cut to largest_block_ if that is
    // smaller.
    const long long want =
        std::clamp<long long>(static_cast<long long>(block_size_) + std::max(needed, 0), 1, largest_block_);
    ChainBlock* block = ChainBlock::create(static_cast<int>(want));
    if (!block) return;  // error -1 stays: out of memory
    current_->next = block;
    enter(block, before, 0);
}

int ChainWriter::size() const { return std::max(extent_, before_ + used()); }

int ChainWriter::tell() {
    if (error() != 0 || is_closed()) return -1;
    return before_ + ByteWriter::tell();
}

int ChainWriter::seek(int pos) {
    if (is_closed()) return -1;
    const int total = size();
    if (pos < 0 || pos > total) {
        set_error(STREAM_END_OF_FILE_ERROR);
        return -1;
    }
    // Must come before enter, which replaces the position that total was worked out from.
    extent_ = std::max(extent_, total);
    int remaining = pos;
    int before = 0;
    ChainBlock* block = first_;
    // A position at a block's end stays in that block.
    while (block && block->length < remaining) {
        remaining -= block->length;
        before += block->length;
        block = block->next;
    }
    if (!block) {
        set_error(STREAM_END_OF_FILE_ERROR);
        return -1;
    }
    // This is total less the bytes before the block, capped at its length: 25 bytes in blocks of
    // 10 and a seek to 22 give 25 - 22 + 2 = 5.
    const int high_water = std::min(block->length, total - pos + remaining);
    enter(block, before, high_water);
    return ByteWriter::seek(remaining);
}

void ChainWriter::close() {
    if (closed_) return;
    closed_ = true;
    if (first_) {
        ChainBlock* last = first_;
        int before_last = 0;
        while (last->next) {
            before_last += last->length;
            last = last->next;
        }
        // ChainReader takes length as the amount of data, so the unused tail is cut off. If a seek
        // left another block current, extent_ tells how far the last one was filled.
        last->length = last == current_ ? used() : std::clamp(extent_ - before_last, 0, last->length);
    }
    ByteWriter::close();
}
