// A new client is kept only once it has come up: started from the updater's
// offer or twice by the user, a new client that dies or stays silent before it
// comes up is undone (the previous client back byte for byte, and started with
// the update check skipped), and one that comes up keeps the update and the
// previous copy goes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/install/update_undo.h"
#include "platform/file/file_system_path.h"
#include "tests/scratch_folder.h"
#include "tests/updater/recording_update_window.h"
#include "updater/new_client_start.h"
#include "updater/update_state.h"

namespace fs = std::filesystem;

namespace {

std::string read_bytes(const std::string& path)
{
    std::ifstream in(file_system_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void copy_program(const std::string& from, const std::string& to)
{
    fs::copy_file(file_system_path(from), file_system_path(to), fs::copy_options::overwrite_existing);
}

const std::string undone_prefix = "previous:1:上次更新已撤销：新版软件";
const std::string client_file = "marvoli" + std::string(executable_suffix);

// An installation folder just after an update: the new client in place, the
// previous one kept beside it, the update pending.
class ClientUndo : public ::testing::Test {
protected:
    void install(const char* new_client)
    {
        ASSERT_FALSE(folder.path().empty());
        run_directory = folder.path();
        target_name = "marvoli";
        copy_program(new_client, target());
        copy_program(PREVIOUS_CLIENT_PATH, previous_client_path(folder.path()));
        ASSERT_TRUE(note_pending_update(folder.path(), {client_file}));
    }
    std::string target() const { return folder.path() + "/" + client_file; }

    // What a started client wrote, once one has; empty when none did within a minute.
    std::string started_client() const
    {
        const std::string path = folder.path() + "/started";
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             std::chrono::steady_clock::now() < deadline;) {
            if (const std::string text = read_bytes(path); !text.empty()) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // The previous client in place byte for byte, nothing kept, and started with the reason.
    void expect_undone(bool by_the_new_client_itself)
    {
        EXPECT_EQ(started_client().rfind(undone_prefix, 0), 0u) << started_client();
        EXPECT_TRUE(read_bytes(target()) == read_bytes(PREVIOUS_CLIENT_PATH)) << "the previous client is not back";
        std::vector<std::string> expected = {client_file, "started"};
#ifdef _WIN32
        // A new client that undid its own update ran from the file it put
        // aside, which Windows keeps until the program has ended: it goes with the next update.
        if (by_the_new_client_itself) expected.insert(expected.begin(), std::string(undone_client_stem) + ".exe");
#else
        (void)by_the_new_client_itself;
#endif
        EXPECT_EQ(folder.entries(), expected);
    }

    // The user's start: the program is waited for until it ends.
    WatchedStart start_as_the_user()
    {
        return start_watched(
            target(), {}, [] { return false; }, std::chrono::minutes(5));
    }

    ScratchFolder folder;
    RecordingUpdateWindow window;
};

TEST_F(ClientUndo, ANewClientThatComesUpFromTheOfferKeepsTheUpdate)
{
    install(NEW_CLIENT_COMES_UP_PATH);
    EXPECT_TRUE(start_new_client(window));
    EXPECT_EQ(started_client(), "came up:1");
    EXPECT_TRUE(read_bytes(target()) == read_bytes(NEW_CLIENT_COMES_UP_PATH));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{client_file, "started"}));
    EXPECT_TRUE(window.messages().empty());
}

struct DyingClient {
    const char* name;
    const char* path;
};

class NewClientThatDoesNotComeUp : public ClientUndo, public ::testing::WithParamInterface<DyingClient> {};

TEST_P(NewClientThatDoesNotComeUp, FromTheOfferIsUndoneAndThePreviousOneStarted)
{
    new_client_come_up_limit = std::chrono::seconds(3);  // the hanging one stays silent past it
    install(GetParam().path);
    EXPECT_FALSE(start_new_client(window));
    new_client_come_up_limit = come_up_limit;
    expect_undone(false);
    ASSERT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.messages()[0].rfind("上次更新已撤销：新版软件", 0), 0u);
    EXPECT_EQ(window.captions(), window.messages());
    EXPECT_EQ(window.labels(), window.messages());
}

INSTANTIATE_TEST_SUITE_P(Builds, NewClientThatDoesNotComeUp,
                         ::testing::Values(DyingClient{"crashes", NEW_CLIENT_CRASHES_PATH},
                                           DyingClient{"hangs", NEW_CLIENT_HANGS_PATH}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientUndo, ANewClientThatCrashesTwiceWhenTheUserStartsItIsUndone)
{
    install(NEW_CLIENT_CRASHES_PATH);
    EXPECT_EQ(start_as_the_user().end, WatchedStart::End::exited);
    // One failed start: the update still waits, the previous copy is kept.
    EXPECT_TRUE(read_bytes(target()) == read_bytes(NEW_CLIENT_CRASHES_PATH));
    EXPECT_TRUE(read_bytes(previous_client_path(folder.path())) == read_bytes(PREVIOUS_CLIENT_PATH));
    ASSERT_TRUE(pending_update(folder.path()));
    EXPECT_EQ(pending_update(folder.path())->failed_starts, 1);
    EXPECT_TRUE(read_bytes(folder.path() + "/started").empty());

    start_as_the_user();
    expect_undone(true);
}

TEST_F(ClientUndo, ANewClientThatComesUpWhenTheUserStartsItKeepsTheUpdate)
{
    install(NEW_CLIENT_COMES_UP_PATH);
    const WatchedStart start = start_as_the_user();
    EXPECT_EQ(start.end, WatchedStart::End::exited);
    EXPECT_EQ(start.code, 0u);
    EXPECT_EQ(started_client(), "came up:1");
    EXPECT_TRUE(read_bytes(target()) == read_bytes(NEW_CLIENT_COMES_UP_PATH));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{client_file, "started"}));
}

}  // namespace
