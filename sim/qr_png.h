#pragma once
// Real QR codes as PNG images.
#include <string>

// A black-on-white QR code of the text, sized to fit a 210-pixel picture box;
// empty when the text cannot be encoded.
std::string qr_png(const std::string& text);
