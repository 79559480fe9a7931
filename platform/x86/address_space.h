#pragma once
// The bookkeeping of reservations in the emulated address space: which page ranges
// are taken and where a new one fits. It maps nothing itself.

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>

namespace x86_detail {

struct PageRange {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

class AddressSpace {
public:
    // Reservations lie in [lowest, highest), both multiples of `granularity`.
    AddressSpace(std::uint32_t lowest, std::uint32_t highest, std::uint32_t page, std::uint32_t granularity);

    // The page range a reservation of `size` bytes at `address` (0: anywhere) would
    // take; std::nullopt when it does not fit.
    std::optional<PageRange> find(std::uint32_t address, std::uint32_t size) const;
    void add(PageRange range);
    // The reservation that starts exactly at `start`.
    std::optional<PageRange> at(std::uint32_t start) const;
    void remove(std::uint32_t start);
    // The bytes of all reservations together.
    std::uint64_t taken_bytes() const { return taken_bytes_; }

private:
    bool is_free(std::uint64_t start, std::uint64_t end) const;

    std::uint32_t lowest_;
    std::uint32_t highest_;
    std::uint32_t page_;
    std::uint32_t granularity_;
    std::map<std::uint32_t, std::uint32_t> taken_;  // start -> size
    std::uint64_t taken_bytes_ = 0;
};

}  // namespace x86_detail
