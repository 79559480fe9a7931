/*
 * Parses a skin description, a text of "key = value" lines, into a struct skin_description.
 * skin_parse_description cuts the text into lines, read_line splits each at its first equals sign,
 * find_rule turns the key into a value kind and a bit, and read_value passes the value to the
 * reader for that kind. The bits gathered in seen make a repeated key fail at once and a missing
 * one fail at the end. A failed parse can leave the output partly filled, so it is meaningful only
 * after a return of 1.
 */
#include "client/skin/engine/skin_description.h"

enum value_kind {
    VALUE_IGNORED,
    VALUE_SCHEME,
    VALUE_FACE,
    VALUE_FONT_SIZE,
    VALUE_COLOR,
    VALUE_TINT_COLOR,
    VALUE_TINT_STEP,
    VALUE_TINT_SLOTS
};

struct key_rule {
    const char* key;
    enum value_kind kind;
    unsigned slot; /* VALUE_COLOR only */
};

/* Indexed by slot number, so the order of the entries is free, but each slot below the count needs
   a name: a gap would be a null pointer that span_equals reads through. */
static const char* const slot_names[SKIN_COLOR_SLOT_COUNT] = {
    [SKIN_WINDOW_BACKGROUND] = "window_background",
    [SKIN_WINDOW_TEXT] = "window_text",
    [SKIN_BUTTON_FACE] = "button_face",
    [SKIN_BUTTON_TEXT] = "button_text",
    [SKIN_SELECTED_BUTTON_FACE] = "selected_button_face",
    [SKIN_SELECTED_BUTTON_TEXT] = "selected_button_text",
    [SKIN_EDIT_BACKGROUND] = "edit_background",
    [SKIN_EDIT_TEXT] = "edit_text",
    [SKIN_SELECTION] = "selection",
    [SKIN_ACCENT] = "accent",
    [SKIN_FRAME] = "frame",
    [SKIN_STATUS_BACKGROUND] = "status_background",
    [SKIN_STATUS_TEXT] = "status_text",
};

/* Keys other than color.<slot>, which are matched through slot_names. */
static const struct key_rule plain_keys[] = {
    {"name", VALUE_IGNORED, 0},          {"scheme", VALUE_SCHEME, 0},         {"font.face", VALUE_FACE, 0},
    {"font.size", VALUE_FONT_SIZE, 0},   {"tint.color", VALUE_TINT_COLOR, 0}, {"tint.step", VALUE_TINT_STEP, 0},
    {"tint.slots", VALUE_TINT_SLOTS, 0},
};
#define PLAIN_KEY_COUNT (sizeof plain_keys / sizeof plain_keys[0])

/* One bit a key: the plain keys first, then the colour slots. */
#define KEY_BIT_COUNT (PLAIN_KEY_COUNT + SKIN_COLOR_SLOT_COUNT)
/* Every key's bit except bit 0, which belongs to "name" and makes that key optional; "name" must
   therefore stay first in plain_keys. The shift requires fewer than 64 keys in all. */
#define REQUIRED_KEYS ((((unsigned long long)1 << KEY_BIT_COUNT) - 1) & ~(unsigned long long)1)

/* A piece of the caller's text, not null-terminated and valid only as long as that text. */
struct span {
    const char* start;
    unsigned length;
};

static int is_blank(char c) { return c == ' ' || c == '\t'; }

static struct span trimmed(const char* start, const char* end)
{
    while (start < end && is_blank(*start)) ++start;
    while (end > start && is_blank(end[-1])) --end;
    struct span result = {start, (unsigned)(end - start)};
    return result;
}

/* Both must end together: "font.sizes" fails against "font.size" at the word's terminator inside
   the loop, and "font" fails at the final test. */
static int span_equals(struct span text, const char* word)
{
    unsigned i = 0;
    for (; i < text.length; ++i) {
        if (word[i] == '\0' || word[i] != text.start[i]) return 0;
    }
    return word[i] == '\0';
}

/* Matches "prefix" + a slot name; gives the slot or SKIN_COLOR_SLOT_COUNT. */
static unsigned slot_after_prefix(struct span text, const char* prefix)
{
    unsigned skip = 0;
    while (prefix[skip] != '\0') {
        if (skip >= text.length || text.start[skip] != prefix[skip]) return SKIN_COLOR_SLOT_COUNT;
        ++skip;
    }
    /* For "color.frame" after "color." skip is 6 and the rest is "frame"; an empty prefix leaves
       the whole text to compare. */
    struct span rest = {text.start + skip, text.length - skip};
    for (unsigned slot = 0; slot < SKIN_COLOR_SLOT_COUNT; ++slot) {
        if (span_equals(rest, slot_names[slot])) return slot;
    }
    return SKIN_COLOR_SLOT_COUNT;
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Accepts exactly "#" and six hex digits, the first pair ending up highest: "#102030" gives
   0x102030. The output is written only on success. */
static int read_color(struct span value, unsigned* out)
{
    if (value.length != 7 || value.start[0] != '#') return 0;
    unsigned color = 0;
    for (unsigned i = 1; i < 7; ++i) {
        const int digit = hex_digit(value.start[i]);
        if (digit < 0) return 0;
        color = (color << 4) | (unsigned)digit;
    }
    *out = color;
    return 1;
}

static int read_number(struct span value, unsigned low, unsigned high, unsigned* out)
{
    /* Three digits at most keep the number at 999 or below, so it cannot overflow before the range
       test; leading zeros pass, "012" being 12. */
    if (value.length == 0 || value.length > 3) return 0;
    unsigned number = 0;
    for (unsigned i = 0; i < value.length; ++i) {
        const char c = value.start[i];
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (unsigned)(c - '0');
    }
    if (number < low || number > high) return 0;
    *out = number;
    return 1;
}

static int read_scheme(struct span value, char* out)
{
    /* A length equal to the capacity is refused too, because the terminator needs the last place. */
    if (value.length == 0 || value.length >= SKIN_SCHEME_CAPACITY) return 0;
    for (unsigned i = 0; i < value.length; ++i) {
        const char c = value.start[i];
        const int allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+';
        if (!allowed) return 0;
        out[i] = c;
    }
    out[value.length] = '\0';
    return 1;
}

static int read_face(struct span value, char* out)
{
    if (value.length == 0 || value.length >= SKIN_FACE_CAPACITY) return 0;
    for (unsigned i = 0; i < value.length; ++i) {
        /* The cast keeps bytes from 0x80 up, which are negative where char is signed, from being
           refused as control characters. */
        if ((unsigned char)value.start[i] < 0x20) return 0;
        out[i] = value.start[i];
    }
    out[value.length] = '\0';
    return 1;
}

/* Collects blank-separated slot names into a bit mask. An empty list is valid and gives 0, a
   repeated name changes nothing, and one unknown name fails the whole list with the output
   untouched. */
static int read_slot_list(struct span value, unsigned* out)
{
    unsigned slots = 0;
    const char* at = value.start;
    const char* const end = value.start + value.length;
    while (at < end) {
        while (at < end && is_blank(*at)) ++at;
        const char* word_end = at;
        while (word_end < end && !is_blank(*word_end)) ++word_end;
        if (word_end == at) break;
        const struct span word = {at, (unsigned)(word_end - at)};
        const unsigned slot = slot_after_prefix(word, "");
        if (slot == SKIN_COLOR_SLOT_COUNT) return 0;
        /* One bit per slot in an unsigned, so slot numbers must stay below 32. */
        slots |= 1u << slot;
        at = word_end;
    }
    *out = slots;
    return 1;
}

static int read_value(const struct key_rule* rule, struct span value, struct skin_description* out)
{
    switch (rule->kind) {
    case VALUE_IGNORED: return 1;
    case VALUE_SCHEME: return read_scheme(value, out->scheme);
    case VALUE_FACE: return read_face(value, out->font_face);
    case VALUE_FONT_SIZE: return read_number(value, 6, 72, &out->font_size);
    case VALUE_COLOR: return read_color(value, &out->colors[rule->slot]);
    case VALUE_TINT_COLOR: return read_color(value, &out->tint_color);
    case VALUE_TINT_STEP: return read_number(value, 0, 255, &out->tint_step);
    case VALUE_TINT_SLOTS: return read_slot_list(value, &out->tint_slots);
    }
    return 0;
}

/* Finds the rule for a key and its bit among the keys; 0 when the key is unknown. */
static int find_rule(struct span key, struct key_rule* rule, unsigned* bit)
{
    for (unsigned i = 0; i < PLAIN_KEY_COUNT; ++i) {
        if (span_equals(key, plain_keys[i].key)) {
            *rule = plain_keys[i];
            *bit = i;
            return 1;
        }
    }
    const unsigned slot = slot_after_prefix(key, "color.");
    if (slot == SKIN_COLOR_SLOT_COUNT) return 0;
    rule->key = slot_names[slot];
    rule->kind = VALUE_COLOR;
    rule->slot = slot;
    *bit = PLAIN_KEY_COUNT + slot;
    return 1;
}

static int read_line(struct span line, struct skin_description* out, unsigned long long* seen)
{
    /* Empty lines and comments succeed without marking a key. "#" begins a comment only at the
       start of a line, since colour values contain it; text after a value is part of that value. */
    if (line.length == 0 || line.start[0] == '#') return 1;
    const char* equals = line.start;
    const char* const end = line.start + line.length;
    while (equals < end && *equals != '=') ++equals;
    if (equals == end) return 0;

    struct key_rule rule;
    unsigned bit = 0;
    if (!find_rule(trimmed(line.start, equals), &rule, &bit)) return 0;
    const unsigned long long mask = (unsigned long long)1 << bit;
    /* A second occurrence fails even when both values agree. */
    if (*seen & mask) return 0;
    *seen |= mask;
    /* Only the first equals sign separates, so later ones stay in the value; an empty value is
       left for the reader to judge. */
    return read_value(&rule, trimmed(equals + 1, end), out);
}

const char* skin_slot_name(unsigned slot) { return slot < SKIN_COLOR_SLOT_COUNT ? slot_names[slot] : ""; }

int skin_parse_description(const char* text, unsigned length, struct skin_description* out)
{
    unsigned long long seen = 0;
    const char* at = text;
    const char* const end = text + length;
    while (at < end) {
        const char* line_end = at;
        while (line_end < end && *line_end != '\n') {
            /* The length alone bounds the text, so a null byte within it is an error and not an
               early end. */
            if (*line_end == '\0') return 0;
            ++line_end;
        }
        const char* content_end = line_end;
        /* Removed before trimming because is_blank does not count a carriage return; both line
           endings thus work, and only one is dropped. */
        if (content_end > at && content_end[-1] == '\r') --content_end;
        if (!read_line(trimmed(at, content_end), out, &seen)) return 0;
        /* The last line may lack its newline; at then becomes end and the loop stops. */
        at = line_end < end ? line_end + 1 : end;
    }
    /* An empty text arrives here with no bits set and fails. */
    return (seen & REQUIRED_KEYS) == REQUIRED_KEYS;
}
