#pragma once
// Real QR codes as PNG images, and the base64 text that carries them in JSON.
#include <string>

// A black-on-white QR code of the text, sized to fit a 210-pixel picture box;
// empty when the text cannot be encoded.
std::string qr_png(const std::string& text);
std::string base64_text(const std::string& bytes);
