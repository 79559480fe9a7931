/*
 * Turns the calls the updater makes on its window into lists and a count that a test can check
 * afterwards. One mutex guards them all, and the getters return copies made under it, so a test
 * may look while a worker thread is still calling in. Each kind of call has its own list, so order
 * holds within a kind and is lost between kinds. Questions get an immediate reply, which a test
 * has to choose before the updater asks.
 */
#pragma once
// An UpdateWindow that records what the updater did with it, from any thread,
// for tests of the updater without a display.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "updater/update_window.h"

class RecordingUpdateWindow : public UpdateWindow {
public:
    void set_caption(std::string_view caption) override
    {
        std::lock_guard lock(mutex_);
        // Stored as a string of its own, because the viewed text may be gone by the time the test
        // looks.
        captions_.emplace_back(caption);
    }
    void set_label(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        labels_.emplace_back(text);
    }
    void set_progress_range(int minimum, int maximum) override
    {
        std::lock_guard lock(mutex_);
        ranges_.emplace_back(minimum, maximum);
    }
    void set_progress(int position) override
    {
        std::lock_guard lock(mutex_);
        positions_.push_back(position);
    }
    void set_received_bytes(std::uint64_t bytes) override
    {
        std::lock_guard lock(mutex_);
        received_.push_back(bytes);
    }
    void message_box(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(text);
    }
    // Answered with answer_questions' choice ("否" unless set).
    bool ask(std::string_view question) override
    {
        std::lock_guard lock(mutex_);
        questions_.emplace_back(question);
        return answer_;
    }
    void answer_questions(bool yes)
    {
        std::lock_guard lock(mutex_);
        answer_ = yes;
    }
    void end_program() override
    {
        std::lock_guard lock(mutex_);
        // A count rather than a flag, so that ending twice shows as 2.
        ++ended_;
    }

    std::vector<std::string> captions() const { return copy(captions_); }
    std::vector<std::string> labels() const { return copy(labels_); }
    std::vector<std::pair<int, int>> ranges() const { return copy(ranges_); }
    std::vector<int> positions() const { return copy(positions_); }
    std::vector<std::uint64_t> received() const { return copy(received_); }
    std::vector<std::string> messages() const { return copy(messages_); }
    std::vector<std::string> questions() const { return copy(questions_); }
    int ended() const
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    // The argument comes in by reference, so nothing is read before the lock is held, and the
    // returned copy is complete before the lock is released. The mutex is not recursive: calling
    // this with it already held would deadlock.
    template <typename T>
    T copy(const T& value) const
    {
        std::lock_guard lock(mutex_);
        return value;
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> captions_, labels_, messages_, questions_;
    std::vector<std::uint64_t> received_;
    bool answer_ = false;
    std::vector<std::pair<int, int>> ranges_;
    std::vector<int> positions_;
    int ended_ = 0;
};
