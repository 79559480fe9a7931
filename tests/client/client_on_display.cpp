#include "tests/client/client_on_display.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Bytes file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string screenshot_folder()
{
    const std::string folder = MARVOLI_SCREENSHOT_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

ClientOnDisplay::ClientOnDisplay(const std::map<std::string, std::string>& environment)
{
    if (x_.display().empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (x_.start({MARVOLI_CLIENT_PATH}) <= 0) {
        failure_ = "the client did not start";
        return;
    }
    window_ = trimmed(x_.run("xdotool search --sync --onlyvisible --classname '^marvoli$'", 60));
    window_ = window_.substr(0, window_.find('\n'));
    if (window_.empty()) {
        failure_ = "the client's window never mapped";
        return;
    }
    std::istringstream geometry(x_.run("xdotool getwindowgeometry --shell " + window_));
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("X=", 0) == 0) origin_.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) origin_.y = std::stoi(line.substr(2));
    }
}

void ClientOnDisplay::click(ScreenPoint at)
{
    x_.run("xdotool mousemove --window " + window_ + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
           " click 1");
}

RgbaImage ClientOnDisplay::screenshot(const std::string& name)
{
    const std::string path = screenshot_folder() + "/" + name + ".png";
    x_.run("import -window root " + path, 30);
    return decode_png_rgba(file_bytes(path));
}

std::string ClientOnDisplay::capture(const std::string& name, int left, int top, int width, int height)
{
    const std::string path = screenshot_folder() + "/" + name + ".png";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    x_.run("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
               std::to_string(origin_.x + left) + "+" + std::to_string(origin_.y + top) + " +repage " + path,
           30);
    return path;
}
