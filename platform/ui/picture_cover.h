#pragma once
// The covered look of a picture: grey, blurred and faded, so that it still
// shows where the picture was while a code in it can no longer be read.

#include "platform/ui/png_decode.h"

// The same size as `picture`; empty for an empty one.
RgbaImage covered_picture(const RgbaImage& picture);
