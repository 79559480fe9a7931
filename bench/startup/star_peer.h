#pragma once
// What the bare peers of the on-screen click bench share: the Star page's two
// requests (the same URLs the client asks for with a code and mode "0"), the
// members they read from the answers, and the PNG decoded by libpng's
// simplified interface and fitted to the picture box by whole pixels, as the
// client shows it. The HTTP client and the drawing are each peer's own.

#include <png.h>

#include <cstdlib>
#include <string>

#include "platform/base/base64.h"
#include "platform/ui/png_decode.h"

// The command line of a peer: ORIGIN CODE WINDOW_X WINDOW_Y BUTTON(x y w h) PICTURE(x y w h).
struct PeerLayout {
    std::string origin, code;
    int window_x = 0, window_y = 0;
    int button[4] = {}, picture[4] = {};
};

inline bool parse_peer_layout(int argc, char** argv, PeerLayout& layout)
{
    if (argc != 13) return false;
    layout.origin = argv[1];
    layout.code = argv[2];
    layout.window_x = std::atoi(argv[3]);
    layout.window_y = std::atoi(argv[4]);
    for (int i = 0; i < 4; ++i) {
        layout.button[i] = std::atoi(argv[5 + i]);
        layout.picture[i] = std::atoi(argv[9 + i]);
    }
    return true;
}

inline std::string star_login_url(const PeerLayout& layout)
{
    return layout.origin + "/api/index4/login?cdKey=" + layout.code + "&type=0&session=&proxyId=-1&cid=-1";
}

inline std::string star_qr_url(const PeerLayout& layout, const std::string& session)
{
    return layout.origin + "/api/index4/qrcode?session=" + session + "&type=0&cid=-1&logintype=0&proxyId=-1";
}

// The JSON text member that follows `"name":"` (the answers are flat and unescaped there).
inline std::string peer_member_text(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const std::size_t start = json.find(key);
    if (start == std::string::npos) return {};
    const std::size_t from = start + key.size();
    return json.substr(from, json.find('"', from) - from);
}

// The QR answer's data URL decoded to RGBA and fitted to width x height; empty on failure.
inline RgbaImage peer_qr_picture(const std::string& qr_answer, int width, int height)
{
    const std::string payload = peer_member_text(qr_answer, "qrCodeBase64");
    const std::size_t comma = payload.find(',');
    if (comma == std::string::npos) return {};
    const Bytes png = base64_decode(std::string_view(payload).substr(comma + 1));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    RgbaImage pixels;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    pixels.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.pixels.data(), 0, nullptr)) return {};
    return fit_whole_pixels(std::move(pixels), width, height);
}
