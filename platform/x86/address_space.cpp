/*
 * Keeps reservations in a map from start to size, ordered by address, so that a gap is found by
 * looking at neighbours. A caller asks find() for a range and records it with add(); find() itself
 * reserves nothing. Sums are done in 64 bits, so a range near the top of the 32-bit space does not
 * wrap to a low address.
 */
#include "platform/x86/address_space.h"

namespace x86_detail {

namespace {

std::uint64_t round_down(std::uint64_t value, std::uint64_t unit) { return value / unit * unit; }
std::uint64_t round_up(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

AddressSpace::AddressSpace(std::uint32_t lowest, std::uint32_t highest, std::uint32_t page, std::uint32_t granularity)
    : lowest_(lowest), highest_(highest), page_(page), granularity_(granularity)
{
}

bool AddressSpace::is_free(std::uint64_t start, std::uint64_t end) const
{
    // This also keeps `start` below highest_, so narrowing it to 32 bits for the lookup loses
    // nothing.
    if (start < lowest_ || end > highest_ || start >= end) return false;
    // The first reservation that ends after `start` must begin at or after `end`.
    auto next = taken_.lower_bound(static_cast<std::uint32_t>(start));
    // As reservations do not overlap, just the nearest one starting lower can reach past `start`.
    if (next != taken_.begin()) {
        auto previous = std::prev(next);
        if (std::uint64_t{previous->first} + previous->second > start) return false;
    }
    return next == taken_.end() || next->first >= end;
}

std::optional<PageRange> AddressSpace::find(std::uint32_t address, std::uint32_t size) const
{
    if (size == 0) return std::nullopt;
    if (address != 0) {
        std::uint64_t start = round_down(address, page_);
        // With 0x1000-byte pages, 2 bytes at 0x1FFF touch two pages: start 0x1000, end 0x3000.
        std::uint64_t end = round_up(std::uint64_t{address} + size, page_);
        if (!is_free(start, end)) return std::nullopt;
        return PageRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
    }
    std::uint64_t length = round_up(size, page_);
    // Lowest fit: try the bottom, then the first granule after each reservation.
    std::uint64_t candidate = lowest_;
    auto next = taken_.begin();
    while (candidate + length <= highest_) {
        while (next != taken_.end() && std::uint64_t{next->first} + next->second <= candidate) ++next;
        if (next == taken_.end() || next->first >= candidate + length) {
            return PageRange{static_cast<std::uint32_t>(candidate), static_cast<std::uint32_t>(length)};
        }
        // With a granularity of 0x10000, a reservation ending at 0x13000 moves the candidate to
        // 0x20000.
        candidate = round_up(std::uint64_t{next->first} + next->second, granularity_);
    }
    return std::nullopt;
}

void AddressSpace::add(PageRange range)
{
    // Overlap is not checked here. A range with a known start replaces the old one, whose size
    // leaves the total first.
    auto [at, added] = taken_.emplace(range.start, range.size);
    if (!added) {
        taken_bytes_ -= at->second;
        at->second = range.size;
    }
    taken_bytes_ += range.size;
}

std::optional<PageRange> AddressSpace::at(std::uint32_t start) const
{
    auto found = taken_.find(start);
    if (found == taken_.end()) return std::nullopt;
    return PageRange{found->first, found->second};
}

void AddressSpace::remove(std::uint32_t start)
{
    auto found = taken_.find(start);
    if (found == taken_.end()) return;
    taken_bytes_ -= found->second;
    taken_.erase(found);
}

}  // namespace x86_detail
