/*
 * Builds, searches and edits the JSON tree inside the arena. A JsonValue is a small handle, so
 * edits write through it into its block, and a container that outgrows its block is copied to a
 * larger one while the old block stays in the arena. Adding a member searches first, then grows,
 * then updates the name index, in that order. The index hangs from the object's block, so it
 * follows the members when they move and has to be refilled whenever their positions change.
 */
#include "common/json/json_value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace detail {

// Open addressing over the members' positions: slot values are position + 1,
// 0 is a free slot. At most three quarters of the slots are used.
struct JsonNameIndex {
    std::uint32_t slot_count;  // a power of two
    std::uint32_t slots[1];    // slot_count of them
};

namespace {

// Objects up to this many members are searched name by name.
constexpr std::uint32_t index_threshold = 16;
// Grown blocks hold at least 4 items. The shift also has to be above 0, because a capacity_shift
// of 0 means that the block is exactly full.
constexpr std::uint32_t smallest_grown_shift = 2;

std::uint32_t checked_count(std::size_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("JSON container or text too large");
    return static_cast<std::uint32_t>(count);
}

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

std::size_t object_block_bytes(std::uint32_t capacity)
{
    return sizeof(JsonObjectHead) + std::size_t{capacity} * sizeof(JsonMember);
}

// Linear probing that wraps at the end: with 8 slots, a hash ending in 7 tries slot 7, then 0,
// then 1. The loop stops only at a free slot, so the caller must make sure there is one. Equal
// names are not looked for.
void index_insert(JsonNameIndex& index, std::string_view name, std::uint32_t position)
{
    const std::uint32_t mask = index.slot_count - 1;
    for (std::size_t slot = name_hash(name) & mask;; slot = (slot + 1) & mask) {
        if (index.slots[slot] == 0) {
            index.slots[slot] = position + 1;
            return;
        }
    }
}

bool index_has_room(const JsonNameIndex& index, std::uint32_t members)
{
    // With 16 slots, 12 members fit (48 <= 48) and 13 do not (52 > 48). The free quarter also ends
    // the search for a name that is not there.
    return std::size_t{members} * 4 <= std::size_t{index.slot_count} * 3;
}

}  // namespace

JsonValue JsonValue::make_null()
{
    JsonValue value;
    value.kind = JsonKind::null;
    return value;
}

JsonValue JsonValue::make_boolean(bool flag)
{
    JsonValue value;
    value.kind = JsonKind::boolean;
    value.payload.boolean = flag;
    return value;
}

JsonValue JsonValue::make_number(double number)
{
    JsonValue value;
    value.kind = JsonKind::number;
    value.payload.number = number;
    return value;
}

// An empty container counts as 1 and [[1]] as 2. The walk recurses once per level, so it relies on
// the nesting limit.
int JsonValue::depth() const
{
    int deepest = 0;
    if (kind == JsonKind::array) {
        for (const JsonValue& item : items()) deepest = std::max(deepest, item.depth());
    } else if (kind == JsonKind::object) {
        for (const JsonMember& member : members()) deepest = std::max(deepest, member.value.depth());
    } else {
        return 0;
    }
    return deepest + 1;
}

void JsonTree::reset()
{
    // The root goes first because its blocks live in the arena; JsonValue copies held elsewhere
    // must not be used after this.
    root = JsonValue();
    arena_.release();
}

JsonValue JsonTree::make_text(std::string_view utf8)
{
    JsonValue value;
    value.kind = JsonKind::text;
    value.size = checked_count(utf8.size());
    if (utf8.size() <= JsonValue::inline_text_limit) {
        // An empty view may carry a null pointer, which memcpy must not be given.
        if (!utf8.empty()) std::memcpy(value.payload.inline_text, utf8.data(), utf8.size());
    } else {
        auto* bytes = static_cast<char*>(arena_.allocate(utf8.size(), 1));
        std::memcpy(bytes, utf8.data(), utf8.size());
        value.payload.text_bytes = bytes;
    }
    return value;
}

// The value still reports size 0 and capacity 0, whatever block was allocated, and the items are
// uninitialized. A caller that fills the block passes its capacity as `room` to append, or the
// first append allocates again.
JsonValue JsonTree::make_array(std::uint32_t capacity)
{
    JsonValue value;
    value.kind = JsonKind::array;
    if (capacity > 0) {
        value.payload.items =
            static_cast<JsonValue*>(arena_.allocate(std::size_t{capacity} * sizeof(JsonValue), alignof(JsonValue)));
    }
    return value;
}

JsonValue JsonTree::make_object(std::uint32_t capacity)
{
    JsonValue value;
    value.kind = JsonKind::object;
    if (capacity > 0) {
        auto* head = static_cast<JsonObjectHead*>(arena_.allocate(object_block_bytes(capacity), alignof(JsonValue)));
        // Arena memory is not initialized here, and find reads this pointer as soon as there is a
        // member. With capacity 0 there is no head at all, so the index may only be reached once a
        // block exists.
        head->index = nullptr;
        value.payload.object = head;
    }
    return value;
}

// Moves the container into a block with room for `needed` items: the next power
// of two, so that a run of appends copies each item only a few times.
void JsonTree::grow(JsonValue& container, std::uint32_t needed)
{
    // Rounds up to a power of two: needed 5 gives bit_width(4) = 3, so 8 items; 17 gives 32; 1
    // gives 0, raised to the smallest shift, so 4. Above 2^31 items the shift reaches 32 and no
    // longer fits the count.
    const std::uint32_t shift = std::max<std::uint32_t>(
        smallest_grown_shift, static_cast<std::uint32_t>(std::bit_width(std::uint64_t{needed} - 1)));
    if (shift >= 32) throw std::length_error("JSON container too large");
    const std::uint32_t capacity = std::uint32_t{1} << shift;
    if (container.kind == JsonKind::array) {
        JsonValue grown = make_array(capacity);
        if (container.size > 0) {
            std::memcpy(static_cast<void*>(grown.payload.items), container.payload.items,
                        container.size * sizeof(JsonValue));
        }
        container.payload.items = grown.payload.items;
    } else {
        JsonValue grown = make_object(capacity);
        if (container.size > 0) {
            // Positions stay the same in the new block, so the old index remains valid. An empty
            // object may have no block to read from, hence the size check.
            grown.payload.object->index = container.payload.object->index;
            std::memcpy(static_cast<void*>(grown.payload.object + 1), container.payload.object + 1,
                        container.size * sizeof(JsonMember));
        }
        container.payload.object = grown.payload.object;
    }
    container.capacity_shift = static_cast<std::uint8_t>(shift);
}

// An array read with exactly 3 items has capacity 3, so its next append moves it to a block of 4.
// The returned reference points into the current block: after a later append that grows, writes
// through it reach only the abandoned copy.
JsonValue& JsonTree::append(JsonValue& array, std::uint32_t room)
{
    const std::uint32_t needed = checked_count(std::size_t{array.size} + 1);
    if (needed > std::max(room, array.capacity())) grow(array, needed);
    JsonValue& slot = array.payload.items[array.size];
    slot = JsonValue();
    array.size = needed;
    return slot;
}

void JsonTree::insert_front(JsonValue& array, const JsonValue& item)
{
    append(array);
    // Fetched after append, which may have replaced the block.
    JsonValue* items = array.payload.items;
    std::memmove(static_cast<void*>(items + 1), items, (array.size - 1) * sizeof(JsonValue));
    items[0] = item;
}

void JsonTree::resize(JsonValue& array, std::uint32_t size)
{
    if (size > array.capacity()) grow(array, size);
    // Places past the old size hold uninitialized bytes or items left by an earlier shrink, so
    // each is cleared. When shrinking, the loop does not run.
    for (std::uint32_t i = array.size; i < size; ++i) array.payload.items[i] = JsonValue();
    array.size = size;
}

// `index` must be below the size, or the unsigned count wraps. Removing item 1 of 5 moves 3 items
// down.
void JsonTree::erase_item(JsonValue& array, std::uint32_t index)
{
    JsonValue* items = array.payload.items;
    std::memmove(static_cast<void*>(items + index), items + index + 1, (array.size - index - 1) * sizeof(JsonValue));
    array.size -= 1;
}

JsonNameIndex* JsonTree::build_index(const JsonValue& object, std::uint32_t room)
{
    // Sized for what the block can hold, and at least one member more than now. A capacity of 32
    // gives 32 * 4 / 3 + 1 = 43, rounded up to 64 slots, which serve up to 48 members.
    const std::uint64_t wanted = std::max<std::uint64_t>(std::max(room, object.capacity()), object.size + 1);
    const auto slot_count = static_cast<std::uint32_t>(std::bit_ceil(wanted * 4 / 3 + 1));
    // The struct already contains one slot, so only slot_count - 1 are added.
    auto* index = static_cast<JsonNameIndex*>(arena_.allocate(
        sizeof(JsonNameIndex) + (std::size_t{slot_count} - 1) * sizeof(std::uint32_t), alignof(JsonNameIndex)));
    index->slot_count = slot_count;
    std::memset(index->slots, 0, std::size_t{slot_count} * sizeof(std::uint32_t));
    const std::span<JsonMember> members = object.members();
    for (std::uint32_t i = 0; i < members.size(); ++i) index_insert(*index, members[i].name.text(), i);
    object.payload.object->index = index;
    return index;
}

JsonValue* JsonTree::find(const JsonValue& object, std::string_view name)
{
    const std::span<JsonMember> members = object.members();
    // An empty object may have no block, so this must come before the head is read.
    if (members.empty()) return nullptr;
    JsonNameIndex* index = object.payload.object->index;
    // Built on the first search that needs it. It is stored in the block, so copies of this value
    // find it too.
    if (index == nullptr && members.size() > index_threshold) index = build_index(object, 0);
    if (index == nullptr) {
        for (JsonMember& member : members) {
            if (member.name.text() == name) return &member.value;
        }
        return nullptr;
    }
    const std::uint32_t mask = index->slot_count - 1;
    for (std::size_t slot = name_hash(name) & mask; index->slots[slot] != 0; slot = (slot + 1) & mask) {
        JsonMember& member = members[index->slots[slot] - 1];
        // Different names can share a probe run, so the name itself decides.
        if (member.name.text() == name) return &member.value;
    }
    return nullptr;
}

JsonValue& JsonTree::member(JsonValue& object, std::string_view name, std::uint32_t room)
{
    if (JsonValue* existing = find(object, name)) return *existing;
    const JsonValue stored_name = make_text(name);
    const std::uint32_t needed = checked_count(std::size_t{object.size} + 1);
    if (needed > std::max(room, object.capacity())) grow(object, std::max(needed, room));
    JsonMember& added = reinterpret_cast<JsonMember*>(object.payload.object + 1)[object.size];
    added.name = stored_name;
    added.value = JsonValue();
    object.size = needed;
    // Read after grow, which may have moved the head. The size is already raised, so build_index
    // takes in the new member as well: the 17th member triggers the first build, and a 64-slot
    // index is replaced at the 49th.
    JsonNameIndex* index = object.payload.object->index;
    if (index != nullptr && index_has_room(*index, needed)) {
        index_insert(*index, name, needed - 1);
    } else if (index != nullptr || needed > index_threshold) {
        build_index(object, room);
    }
    return added.value;
}

// Searches in order without the index, and closes the gap so that the remaining members keep their
// order.
bool JsonTree::erase_member(JsonValue& object, std::string_view name)
{
    const std::span<JsonMember> members = object.members();
    auto found = std::find_if(members.begin(), members.end(),
                              [name](const JsonMember& member) { return member.name.text() == name; });
    if (found == members.end()) return false;
    const auto position = static_cast<std::size_t>(found - members.begin());
    std::memmove(static_cast<void*>(members.data() + position), members.data() + position + 1,
                 (members.size() - position - 1) * sizeof(JsonMember));
    object.size -= 1;
    JsonNameIndex* index = object.payload.object->index;
    if (index != nullptr) {
        // Positions moved: the index is filled again in its own place.
        std::memset(index->slots, 0, std::size_t{index->slot_count} * sizeof(std::uint32_t));
        // The block did not move, so the old span still serves, but only up to the reduced size.
        // Clearing just one slot would cut probe runs that pass over it.
        for (std::uint32_t i = 0; i < object.size; ++i) index_insert(*index, members[i].name.text(), i);
    }
    return true;
}

}  // namespace detail
