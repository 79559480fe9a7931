#include "common/json/json_arena.h"

#include <cstdint>
#include <new>

#include "platform/process/freed_memory.h"

namespace detail {

namespace {

constexpr std::size_t first_chunk_size = 4096;
constexpr std::size_t largest_chunk_size = 1024 * 1024;
// A block larger than this share of the next chunk's size gets a chunk of its
// own, so that the tail a chunk leaves unused stays under 1/16 of the chunk.
constexpr std::size_t own_chunk_divisor = 32;
// After releasing this much, freed memory is handed back to the system at once.
constexpr std::size_t trim_after_bytes = 1024 * 1024;

constexpr std::size_t header_size = 16;  // keeps the blocks of a chunk 16-byte aligned

char* align_up(char* at, std::size_t alignment)
{
    auto address = reinterpret_cast<std::uintptr_t>(at);
    address = (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    return reinterpret_cast<char*>(address);
}

}  // namespace

JsonArena::Chunk* JsonArena::new_chunk(std::size_t size)
{
    auto* chunk = static_cast<Chunk*>(::operator new(size));
    chunk->next = chunks_;
    chunk->size = size;
    chunks_ = chunk;
    reserved_ += size;
    return chunk;
}

void* JsonArena::allocate(std::size_t bytes, std::size_t alignment)
{
    char* at = align_up(cursor_, alignment);
    if (cursor_ != nullptr && at <= limit_ && static_cast<std::size_t>(limit_ - at) >= bytes) {
        cursor_ = at + bytes;
        return at;
    }
    if (next_chunk_size_ == 0) next_chunk_size_ = first_chunk_size;
    if (bytes > next_chunk_size_ / own_chunk_divisor) {
        // A chunk of its own, linked in but never bumped into.
        Chunk* chunk = new_chunk(header_size + bytes);
        return reinterpret_cast<char*>(chunk) + header_size;
    }
    Chunk* chunk = new_chunk(next_chunk_size_);
    if (next_chunk_size_ < largest_chunk_size) next_chunk_size_ *= 2;
    cursor_ = reinterpret_cast<char*>(chunk) + header_size;
    limit_ = reinterpret_cast<char*>(chunk) + chunk->size;
    at = cursor_;
    cursor_ += bytes;
    return at;
}

void JsonArena::release()
{
    const std::size_t released = reserved_;
    while (chunks_ != nullptr) {
        Chunk* next = chunks_->next;
        ::operator delete(chunks_);
        chunks_ = next;
    }
    cursor_ = limit_ = nullptr;
    next_chunk_size_ = 0;
    reserved_ = 0;
    // Freed chunks may stay held by the process's allocator; a large tree gives them back.
    if (released >= trim_after_bytes) return_freed_memory();
}

}  // namespace detail
