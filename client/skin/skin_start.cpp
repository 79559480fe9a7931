#include "client/skin/skin.h"
#include "client/skin/skin_binding.h"
#include "client/skin/ui_skin_theme.h"

void start_skin(bool load_engine)
{
    if (!load_engine) return;
    set_skin_theme(&ui_skin_theme());
    load_skin_engine();
}
