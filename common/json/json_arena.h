#pragma once
// The memory of one JSON tree: blocks handed out from large chunks and released
// all at once when the tree goes, so that a tree costs no allocator header per
// node and leaves no scattered holes behind. Blocks are never freed one by one.

#include <cstddef>

namespace detail {

class JsonArena {
public:
    JsonArena() = default;
    ~JsonArena() { release(); }
    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;

    // `bytes` (more than 0) aligned to `alignment` (a power of two, at most 16).
    // Throws std::bad_alloc as operator new does.
    void* allocate(std::size_t bytes, std::size_t alignment);
    // Frees every block; afterwards the memory goes back to the system as far as
    // the allocator lets it.
    void release();
    // Bytes taken from the allocator and not yet released.
    std::size_t reserved() const { return reserved_; }

private:
    struct Chunk {
        Chunk* next;
        std::size_t size;  // of the whole chunk, this header included
    };

    Chunk* new_chunk(std::size_t size);

    Chunk* chunks_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t next_chunk_size_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace detail
