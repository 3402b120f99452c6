// Growable memory streams: a ChainWriter writes into a singly linked chain of
// memory blocks that grows a block at a time (no copying as it grows), and a
// ChainReader reads such a chain back once the writer is closed.
#pragma once
#include <memory>

#include "ByteReader.h"
#include "ByteWriter.h"

// One block of a chain: the link, the length, then the bytes.
struct ChainBlock {
    ChainBlock* next = nullptr;
    int length = 0;

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }

    // A block with room for length bytes (not cleared); null when memory runs out.
    static ChainBlock* create(int length);
    static void destroy(ChainBlock* block);
    // Frees block and every block after it.
    static void destroy_chain(ChainBlock* first);
};

class ChainReader : public ByteReader {
public:
    ChainReader(ChainBlock* first, bool owns_chain);
    ~ChainReader() override;

    int tell() override;
    int seek(int pos) override;
    void next_block() override;
    const char* data() const override;
    int size() const override;

    // All the bytes in order: a view of the first block when there is only one
    // (valid while the chain lives), else a buffer holding a copy.
    std::unique_ptr<ByteBuffer> contents() const;

private:
    void enter(ChainBlock* block, int before);
    ChainBlock* first_;
    ChainBlock* current_;
    int before_ = 0;  // bytes of the blocks before current_
    bool owns_chain_;
};

class ChainWriter : public ByteWriter {
public:
    // Every caller uses blocks of 8192 bytes growing by at most 32768 at a time.
    explicit ChainWriter(int block_size = 8192, int largest_block = 32768);
    ~ChainWriter() override;

    int tell() override;
    int seek(int pos) override;
    void close() override;
    void overflow(int needed) override;
    int size() const override;

    // The chain, for a ChainReader once the writer is closed.
    ChainBlock* first_block() const { return first_; }
    // Hands the chain on (false) so that it outlives the writer.
    void set_owns_chain(bool owns) { owns_chain_ = owns; }
    bool is_chain_closed() const { return closed_; }

private:
    void enter(ChainBlock* block, int before, int high_water);
    // Bytes of the chain held in block, whose predecessors hold before bytes.
    int used_in(const ChainBlock* block, int before) const;
    ChainBlock* first_ = nullptr;
    ChainBlock* current_ = nullptr;
    int before_ = 0;  // bytes of the blocks before current_
    int block_size_;
    int largest_block_;
    bool owns_chain_ = true;
    bool closed_ = false;
    int extent_ = 0;  // the largest total size seen at a seek
};
