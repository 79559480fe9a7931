// The DownloadStatusCallback object: what each of its eleven slots answers, and
// where OnProgress puts the bar.

#include <gtest/gtest.h>

#include <limits>

#include "tests/updater/recording_update_window.h"
#include "updater/download_status_callback.h"
#include "updater/update_state.h"

namespace {

// Calls the callback as a COM caller would, through the function table the object points to, with
// the object as the first argument. The table, the progress switch and the progress target are
// globals, so the fixture fills or sets them before each test and resets the switch and target
// afterwards. OnProgress reaches the recording window through that target, and the tests read back
// the positions it was given. The parameterized cases cover the arithmetic from byte counts to bar
// position.
constexpr InterfaceId iid_unknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr InterfaceId iid_bind_status_callback{
    0x79eac9c1, 0xbaf9, 0x11ce, {0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b}};
constexpr InterfaceId iid_other{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};

class CallbackTest : public ::testing::Test {
protected:
    // The table as a download leaves it.
    static DownloadStatusCallbackMethods* filled_table()
    {
        // Allocation comes first: the fill step writes through the global pointer, which is
        // dereferenced in the call.
        allocate_download_callback_methods();
        fill_download_callback_methods(*download_callback_methods);
        return download_callback_methods;
    }
    void SetUp() override
    {
        progress_enabled = true;
        progress_target = &window;
    }
    void TearDown() override
    {
        // The target points at this fixture's own window, which is destroyed after the test, so
        // the global must not keep the pointer.
        progress_enabled = false;
        progress_target = nullptr;
    }

    RecordingUpdateWindow window;
    // This initializer runs while the fixture is constructed, before SetUp, so the table is
    // complete when methods binds to it on the next line; the order of the two members matters.
    DownloadStatusCallback callback{filled_table()};
    const DownloadStatusCallbackMethods& methods = *callback.methods;
};

TEST_F(CallbackTest, QueryInterfaceRefusesEveryInterfaceWithNotImplementedAndNull)
{
    for (const InterfaceId* id : {&iid_unknown, &iid_bind_status_callback, &iid_other}) {
        // Starts as a non-null pointer, so that the null afterwards proves the call wrote it.
        void* object = &callback;
        EXPECT_EQ(methods.QueryInterface(&callback, id, &object), e_notimpl);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(CallbackTest, EverySlotAnswersAsTheTableSays)
{
    EXPECT_EQ(methods.AddRef(&callback), 0u);
    EXPECT_EQ(methods.Release(&callback), 0u);
    EXPECT_EQ(methods.OnStartBinding(&callback, 0, nullptr), e_notimpl);
    std::int32_t priority = 77;
    EXPECT_EQ(methods.GetPriority(&callback, &priority), e_notimpl);
    EXPECT_EQ(priority, 77);  // not written
    EXPECT_EQ(methods.OnLowResource(&callback, 0), e_notimpl);
    // One of two bytes is half of the 1000 steps, which gives the single position 500 checked at
    // the end.
    EXPECT_EQ(methods.OnProgress(&callback, 1, 2, bind_status_downloading_data, nullptr), s_ok);
    EXPECT_EQ(methods.OnStopBinding(&callback, 0, nullptr), e_notimpl);
    std::uint32_t flags = 99;
    EXPECT_EQ(methods.GetBindInfo(&callback, &flags, nullptr), e_notimpl);
    EXPECT_EQ(flags, 99u);  // no bind flags given
    EXPECT_EQ(methods.OnDataAvailable(&callback, 0, 0, nullptr, nullptr), e_notimpl);
    EXPECT_EQ(methods.OnObjectAvailable(&callback, &iid_other, nullptr), e_notimpl);
    // Only OnProgress touched the window.
    EXPECT_EQ(window.positions(), std::vector<int>{500});
    EXPECT_TRUE(window.labels().empty());
    EXPECT_TRUE(window.messages().empty());
}

struct ProgressCase {
    std::uint64_t progress, maximum;
    int position;
};

class OnProgress : public CallbackTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(OnProgress, MovesTheBarToTheTruncatedThousandth)
{
    // Every status code moves the bar alike, and the download goes on (until the user cancels).
    for (std::uint32_t status : {1u, bind_status_downloading_data, 6u}) {
        EXPECT_EQ(methods.OnProgress(&callback, GetParam().progress, GetParam().maximum, status, u"status"), s_ok);
    }
    // Three equal entries, one for each status: a repeated position is recorded again, not merged.
    EXPECT_EQ(window.positions(), std::vector<int>(3, GetParam().position));
}

// The position is progress * 1000 / maximum, rounded down: 2 of 3 gives 666, and 999 of 1000000
// gives 0. A maximum of zero gives 0 instead of a division. Counts of 3 and 4 thousand million do
// not both fit 32 bits yet must give 750, and the largest count over 1 must stop at the largest
// int instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Counts, OnProgress,
    ::testing::Values(ProgressCase{1, 3, 333}, ProgressCase{2, 3, 666}, ProgressCase{3, 3, 1000}, ProgressCase{0, 3, 0},
                      ProgressCase{5, 0, 0}, ProgressCase{0, 0, 0},
                      ProgressCase{6, 3, 2000},  // the bar shows it as full
                      ProgressCase{999, 1000000, 0}, ProgressCase{3000000000ull, 4000000000ull, 750},
                      ProgressCase{std::numeric_limits<BindProgressCount>::max(), 1, std::numeric_limits<int>::max()}));

TEST_F(CallbackTest, OnProgressEndsTheDownloadOnceTheUserCancelled)
{
    update_cancelled.store(true);
    EXPECT_EQ(methods.OnProgress(&callback, 1, 2, bind_status_downloading_data, nullptr), e_abort);
    update_cancelled.store(false);
    EXPECT_EQ(methods.OnProgress(&callback, 1, 2, bind_status_downloading_data, nullptr), s_ok);
}

TEST_F(CallbackTest, OnProgressLeavesTheBarAloneWhenProgressIsOff)
{
    // The same counts move the bar to 500 when progress is on, so the empty list is due to the
    // switch alone.
    progress_enabled = false;
    EXPECT_EQ(methods.OnProgress(&callback, 1, 2, bind_status_downloading_data, nullptr), s_ok);
    EXPECT_TRUE(window.positions().empty());
}

}  // namespace
