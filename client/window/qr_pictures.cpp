#include "client/window/qr_pictures.h"

namespace {

constexpr std::string_view claim_image_caption = "扫码领取权限码";
constexpr std::string_view expired_caption = "二维码已过期，请重新获取";

}  // namespace

std::string qr_code_caption(std::chrono::steady_clock::duration age)
{
    if (age >= qr_code_lifetime) return std::string(expired_caption);
    // Counted down in whole seconds from the full lifetime: 180 at first, 1 in its last second.
    const auto left = qr_code_lifetime - std::chrono::duration_cast<std::chrono::seconds>(age);
    return "有效期剩余 " + std::to_string(left.count()) + " 秒";
}

void QrPictures::begin_attempt(MainWindow& window, Page page)
{
    // Its button is on the page, so the page is on show.
    on_show_ = page;
    pictures_[index_of(page)].reset();
    show(window, nullptr);
}

bool QrPictures::show_code(MainWindow& window, Page page, const Bytes& png)
{
    pictures_[index_of(page)] = Picture{png, clock_()};
    if (page != on_show_) return true;
    show(window, &*pictures_[index_of(page)]);
    if (shown_ != nullptr) return true;
    // Not a picture: nothing worth keeping.
    pictures_[index_of(page)].reset();
    return false;
}

bool QrPictures::show_claim_image(MainWindow& window, Page page, const Bytes& png)
{
    on_show_ = page;  // fetched with a button on that page
    pictures_[index_of(page)] = Picture{png, std::nullopt};
    show(window, &*pictures_[index_of(page)]);
    if (shown_ != nullptr) return true;
    pictures_[index_of(page)].reset();
    return false;
}

void QrPictures::show_page(MainWindow& window, Page page)
{
    on_show_ = page;
    const std::optional<Picture>& picture = pictures_[index_of(page)];
    const bool expired = picture && picture->got && clock_() - *picture->got >= qr_code_lifetime;
    show(window, picture && !expired ? &*picture : nullptr);
}

void QrPictures::tick(MainWindow& window)
{
    if (shown_ == nullptr || !shown_->got) return;
    const auto age = clock_() - *shown_->got;
    set_caption(window, qr_code_caption(age));
    const bool expired = age >= qr_code_lifetime;
    if (expired != covered_) {
        window.set_picture_covered(expired);
        covered_ = expired;
    }
}

void QrPictures::clear()
{
    for (auto& picture : pictures_) picture.reset();
    on_show_ = Page::panda;
    shown_ = nullptr;
    caption_.clear();
    covered_ = false;
}

void QrPictures::show(MainWindow& window, const Picture* picture)
{
    // A new picture comes without caption and uncovered.
    caption_.clear();
    covered_ = false;
    shown_ = nullptr;
    if (picture == nullptr || picture->png.empty() || !window.set_picture(picture->png)) {
        window.show_start_picture();
        return;
    }
    shown_ = picture;
    if (picture->got)
        tick(window);
    else
        set_caption(window, std::string(claim_image_caption));
}

void QrPictures::set_caption(MainWindow& window, const std::string& caption)
{
    if (caption == caption_) return;
    window.set_picture_caption(caption);
    caption_ = caption;
}
