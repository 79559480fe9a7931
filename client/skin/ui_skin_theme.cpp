/*
 * Passes the skin engine's scheme, font and colour settings on to the toolkit's theme. Colours go
 * through a table that turns a slot number into a colour role.
 */
#include "client/skin/ui_skin_theme.h"

#include <array>

#include "platform/ui/ui_theme.h"

namespace {

// Indexed by skin_color_slot.
constexpr std::array<UiColorRole, SKIN_COLOR_SLOT_COUNT> slot_roles{
    UiColorRole::window_background,
    UiColorRole::window_text,
    UiColorRole::button_face,
    UiColorRole::button_text,
    UiColorRole::selected_button_face,
    UiColorRole::selected_button_text,
    UiColorRole::edit_background,
    UiColorRole::edit_text,
    UiColorRole::selection,
    UiColorRole::accent,
    UiColorRole::frame,
    UiColorRole::status_background,
    UiColorRole::status_text,
};
// Stops the build when slots and roles differ in number; their order must be kept right by hand.
static_assert(SKIN_COLOR_SLOT_COUNT == ui_color_role_count);

class UiSkinTheme : public SkinTheme {
public:
    void set_scheme(std::string_view name) override { ui_set_scheme(name); }
    void set_font(std::string_view face, int pixel_size) override { ui_set_font(face, pixel_size); }
    void set_color(skin_color_slot slot, std::uint32_t rgb) override
    {
        // The array does not check its index, so a slot outside the table is dropped here.
        if (slot >= 0 && slot < SKIN_COLOR_SLOT_COUNT) ui_set_color(slot_roles[slot], rgb);
    }
};

}  // namespace

SkinTheme& ui_skin_theme()
{
    static UiSkinTheme theme;
    return theme;
}
