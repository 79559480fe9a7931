#pragma once
// The temporary files a download is writing now, kept in fixed buffers so that
// they can be removed from a signal handler or at quick_exit, where no
// destructor runs. The same registry on every platform, over its own path
// characters (char on Linux, wchar_t on Windows).

#include <atomic>
#include <cstddef>
#include <string_view>

template <typename Char, std::size_t PathCapacity>
class InFlightFiles {
public:
    // Registers `path`; the slot's index, or -1 when the path does not fit or
    // every slot is taken (the file is then removed only by its owner).
    int add(std::basic_string_view<Char> path)
    {
        if (path.size() >= PathCapacity) return -1;
        for (int index = 0; index < static_cast<int>(slot_count); ++index) {
            Slot& slot = slots_[index];
            if (!slot.claimed.exchange(true)) {
                path.copy(slot.path, path.size());
                slot.path[path.size()] = Char{};
                slot.published.store(true);
                return index;
            }
        }
        return -1;
    }

    void remove(int index)
    {
        if (index < 0) return;
        slots_[index].published.store(false);
        slots_[index].claimed.store(false);
    }

    bool contains(std::basic_string_view<Char> path) const
    {
        for (const Slot& slot : slots_)
            if (slot.published.load() && path == slot.path) return true;
        return false;
    }

    // Calls `remove_file` with each registered path (a zero-ended buffer); safe
    // in a signal handler when `remove_file` is.
    template <typename RemoveFile>
    void remove_all(RemoveFile remove_file) const
    {
        for (const Slot& slot : slots_)
            if (slot.published.load()) remove_file(slot.path);
    }

private:
    static constexpr std::size_t slot_count = 8;
    struct Slot {
        std::atomic<bool> claimed{false};
        std::atomic<bool> published{false};
        Char path[PathCapacity] = {};
    };
    Slot slots_[slot_count];
};
