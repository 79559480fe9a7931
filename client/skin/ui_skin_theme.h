#pragma once
// The skin engine's look applied to the client's windows through the toolkit
// binding's theme (platform/ui/ui_theme.h): each palette slot is the colour
// role of the same name.

#include "client/skin/skin_host.h"

// The one theme object of the program.
SkinTheme& ui_skin_theme();
