#pragma once
// A MainWindow that keeps every control's text in memory and records what the
// handlers did, for tests of the handlers without a display.

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/window/main_window.h"
#include "client/window/main_window_layout.h"
#include "client/window/regions.h"
#include "platform/ui/png_decode.h"

class RecordingWindow : public MainWindow {
public:
    struct Append {
        Control control;
        std::string text;
        bool operator==(const Append&) const = default;
    };
    struct Message {
        std::string text;
        std::optional<std::string> title;
        bool while_busy = false;  // shown while the busy cursor was up
    };
    // What the handlers did, in order, for checks of the order alone.
    enum class Event { append, message, picture, disable };

    RecordingWindow()
    {
        const auto& layout = main_window_layout();
        for (int i = 0; i < control_count; ++i) texts[static_cast<Control>(i)] = std::string(layout[i].text);
    }

    std::string text(Control control) const override
    {
        if (control == Control::组合框_地区_熊猫 || control == Control::组合框_地区_小猪) {
            const int index = chosen_index(control);
            if (index < 0 || index >= region_count) return {};
            return std::string(region_items()[index]);
        }
        const auto found = texts.find(control);
        return found == texts.end() ? std::string{} : found->second;
    }
    int chosen_index(Control control) const override
    {
        const auto found = chosen.find(control);
        return found == chosen.end() ? -1 : found->second;
    }
    void append_text(Control control, std::string_view text) override
    {
        appends.push_back({control, std::string(text)});
        events.push_back(Event::append);
        texts[control] += text;
    }
    void replace_text(Control control, std::string_view text) override { texts[control] = std::string(text); }
    // Stands for the start picture in `pictures`.
    inline static const Bytes start_picture = bytes_of("<the start picture>");

    bool set_picture(const Bytes& png) override
    {
        pictures.push_back(png);
        events.push_back(Event::picture);
        picture_caption.clear();
        picture_covered = false;
        return !decode_png_rgba(png).empty();
    }
    void show_start_picture() override
    {
        pictures.push_back(start_picture);
        events.push_back(Event::picture);
        picture_caption.clear();
        picture_covered = false;
    }
    void set_picture_caption(std::string_view text) override { picture_caption = std::string(text); }
    void set_picture_covered(bool covered) override { picture_covered = covered; }
    void set_checked(Control radio, bool on) override { checked[radio] = on; }
    void wait_for(const std::function<void()>& work) override { work(); }
    void disable(Control button) override
    {
        disabled.insert(button);
        events.push_back(Event::disable);
    }
    void select_page(Page page) override { pages.push_back(page); }
    void message_box(std::string_view text, std::optional<std::string_view> title) override
    {
        messages.push_back(
            {std::string(text), title ? std::optional<std::string>(*title) : std::nullopt, busy_depth > 0});
        events.push_back(Event::message);
    }
    void set_caption(std::string_view caption) override { window_caption = std::string(caption); }
    std::string caption() const override { return window_caption; }
    void show_busy(bool busy) override
    {
        busy_depth += busy ? 1 : -1;
        if (busy) ++busy_waits;
    }

    // What the user picked in a combo box before its event fires.
    void choose(Control list, int index) { chosen[list] = index; }

    std::map<Control, std::string> texts;
    std::map<Control, int> chosen;
    std::map<Control, bool> checked;  // radios the handlers turned on or off
    std::string picture_caption;
    bool picture_covered = false;
    std::vector<Append> appends;
    std::vector<Bytes> pictures;
    std::set<Control> disabled;
    std::vector<Page> pages;
    std::vector<Message> messages;
    std::vector<Event> events;
    // Read by test servers on their own threads while a request is under way.
    std::atomic<int> busy_depth{0};
    int busy_waits = 0;  // how many waits were started
    std::string window_caption{main_window_design_caption};
};
