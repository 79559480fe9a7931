#pragma once
// What 图片框1 shows for each page: the page's last QR code while it can still
// be scanned, with a caption that counts its lifetime down, the manual-claim
// image fetched on that page, or the start picture. A code therefore never
// shows on another page than the one that asked for it, and never after it
// has expired there.

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "client/window/main_window.h"
#include "client/window/pages.h"
#include "platform/base/bytes.h"
#include "platform/base/steady_clock_source.h"

// How long a service's login QR code can be scanned.
inline constexpr std::chrono::seconds qr_code_lifetime{180};

class QrPictures {
public:
    explicit QrPictures(SteadyClock clock = real_steady_clock()) : clock_(std::move(clock)) {}

    // The clock the lifetimes are measured by; tests and demonstrations move it on.
    void set_clock(SteadyClock clock) { clock_ = std::move(clock); }

    // A new QR attempt on `page`: its last picture is forgotten, and the start
    // picture shows while `page` is on show.
    void begin_attempt(MainWindow& window, Page page);
    // The QR code `page` got, from now on. False (and the page left with the
    // start picture) when the bytes are no picture.
    bool show_code(MainWindow& window, Page page, const Bytes& png);
    // The manual-claim image fetched on `page`, captioned; it does not expire.
    // False when the bytes are no picture: the start picture shows instead.
    bool show_claim_image(MainWindow& window, Page page, const Bytes& png);
    // `page` comes on show: its picture if it has one that has not expired,
    // else the start picture.
    void show_page(MainWindow& window, Page page);
    // Brings the caption of a shown code up to date: the seconds it has left,
    // or, once expired, a covered code and a caption that says so.
    void tick(MainWindow& window);

    // Forgets every page's picture (the window is not touched).
    void clear();

private:
    struct Picture {
        Bytes png;
        std::optional<SteadyTime> got;  // when a QR code came; none for the claim image
    };

    void show(MainWindow& window, const Picture* picture);
    void set_caption(MainWindow& window, const std::string& caption);

    SteadyClock clock_;
    std::array<std::optional<Picture>, page_count> pictures_;
    Page on_show_ = Page::panda;
    const Picture* shown_ = nullptr;
    std::string caption_;
    bool covered_ = false;
};

// The caption of a QR code `age` old: the whole seconds it has left, or the
// note that it has expired.
std::string qr_code_caption(std::chrono::steady_clock::duration age);
