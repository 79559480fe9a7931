// A session's QR picture, in-process: made once however often it is asked
// for, and gone with the session, so that the kept pictures stay bounded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/access_store.h"

namespace {

Session star_session() { return {"star", "CODE", "1", "-1", {}, {}, {}}; }

TEST(SimSessionPicture, MadeOnceAndForgottenWithItsSession)
{
    AccessLimits limits;
    limits.max_sessions = 2;
    AccessStore store(limits);
    int made = 0;
    auto make = [&made] { return "picture " + std::to_string(++made); };

    const std::string first = store.open_session(star_session());
    std::weak_ptr<const std::string> kept = store.session_picture(first, make);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*store.session_picture(first, make), "picture 1");
    EXPECT_EQ(made, 1);
    Session found;
    ASSERT_EQ(store.find_session(first, found), SessionCheck::ok);
    EXPECT_EQ(found.picture, kept.lock());
    found = {};

    // Another session has a picture of its own.
    const std::string second = store.open_session(star_session());
    EXPECT_EQ(*store.session_picture(second, make), "picture 2");
    EXPECT_EQ(made, 2);

    // Past the cap the oldest session goes, and its picture with it.
    store.open_session(star_session());
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(store.session_picture(first, make), nullptr);
    EXPECT_EQ(store.session_picture("no such session", make), nullptr);
    EXPECT_EQ(made, 2);
}

}  // namespace
