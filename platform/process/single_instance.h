#pragma once
// One running copy of a program per folder and user. The first process that
// claims a program's folder holds the claim until it ends; a later start finds
// it held and asks the holder to bring its window to the front, then ends.
// Windows: a named mutex of the user's session keyed by the case-folded folder,
// and the holder's window found by its program file. Elsewhere: a local socket
// of the abstract namespace keyed by user, folder and display (a desktop of its
// own, as a session is), on which the holder listens; it goes with the process,
// so no stale file is left behind.

#include <functional>
#include <memory>
#include <string_view>

class SingleInstance {
public:
    // Claims `program` in `folder` (a UTF-8 path) for this user.
    SingleInstance(std::string_view program, std::string_view folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this process holds the claim (also when the platform could not
    // tell: a program never refuses to start for want of the mechanism).
    bool held() const;
    // The holder: `come_forward` runs, on a thread of its own, each time a later
    // start asks where the holder itself must show its window. (Windows lets the
    // asking start bring the window forward itself, so it never runs there.)
    void on_request(std::function<void()> come_forward);
    // Not the holder: brings the holder's window to the front, or asks the
    // holder to. False when no holder could be reached.
    bool bring_holder_forward() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
