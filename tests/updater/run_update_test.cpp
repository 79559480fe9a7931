// The update worker against a loopback app-init endpoint and update file: the
// outcomes the window shows, and the file in the run directory afterwards,
// which is either the whole new program or the old one byte for byte.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/net/download.h"
#include "tests/updater/run_update_fixture.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/update_state.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that children get
// the test's own environment.
extern char** environ;

namespace {

constexpr const char* server_address = "127.0.21.1";

// The full path with a good answer and a whole file. The window answers no to the success
// question, and the worker still has to end the program once.
TEST_F(RunUpdateTest, SuccessReplacesTheProgramMovesTheBarAndEnds)
{
    offer(FileServing::whole);
    run_update(window);

    expect_success();
    EXPECT_EQ(server.last_app_init_body(), std::string("safecode=") + test_key);
    // The worker leaves the address it found in this global.
    EXPECT_EQ(update_url, server.file_url());
    // The answer carries the notice in UTF-8; the label has to receive it converted to GBK.
    EXPECT_EQ(window.labels(), std::vector<std::string>{notice_gbk});
    // The mode of the replaced file, which SetUp wrote as 0755.
    EXPECT_EQ(file_mode(target()), 0755u);
    EXPECT_EQ(download_status.load(), 0);

    EXPECT_EQ(window.ranges(), (std::vector<std::pair<int, int>>{{0, 1000}}));
    const std::vector<int> positions = window.positions();
    // Three is the least that can hold empty, something between and full. The assertion also keeps
    // front() and back() off an empty vector.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 1000);
    // Equal neighbours count as sorted, so the bar may stand still but may not move back.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 1000; }))
        << "the bar never stood between empty and full";
    // The megabytes shown beside the percentage follow the bytes received.
    const std::vector<std::uint64_t> received = window.received();
    // Fatal, because back() below needs at least one entry.
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), new_program.size());
}

TEST_F(RunUpdateTest, NewProgramWithoutAnOldOneIsExecutable)
{
    std::remove(target().c_str());
    offer(FileServing::whole);
    run_update(window);
    expect_success(std::nullopt);
    EXPECT_EQ(file_mode(target()) & 0111, 0111u);
}

// The label is set once, to an empty text, rather than left as it was. An answer holding nothing
// but the address is enough for an update.
TEST_F(RunUpdateTest, MissingNoticeEmptiesTheLabelAndTheDownloadGoesOn)
{
    server.set_file(new_program);
    server.set_app_init_answer(answer_with(member("updateurl", server.file_url())));
    run_update(window);
    EXPECT_EQ(window.labels(), std::vector<std::string>{""});
    expect_success();
}

TEST_F(RunUpdateTest, NameWithChineseCharactersBecomesTheFileName)
{
    // The name is given in GBK and the file appears under its UTF-8 bytes. The old client is
    // called marvoli, so it is not replaced and stays beside the new one; expect_success, which
    // looks for a lone marvoli, does not fit here.
    target_name = "新版";
    offer(FileServing::whole);
    run_update(window);
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_EQ(read_whole_file(folder.path() + "/\xe6\x96\xb0\xe7\x89\x88"), new_program);
    EXPECT_EQ(read_whole_file(target()), old_program);
}

struct NoAddressCase {
    const char* name;
    std::string answer;  // empty: the endpoint is not there at all
};

// GoogleTest finds this by its argument type and uses it to print the parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const NoAddressCase& c, std::ostream* out) { *out << c.name; }

class NoDownloadAddress : public RunUpdateTest, public ::testing::WithParamInterface<NoAddressCase> {};

// Here the label shows the failure itself instead of a notice, and the bar's range is never set,
// since no download begins. The offer to open the old client still comes.
TEST_P(NoDownloadAddress, ShowsTheFailureInLabelAndBoxAndWritesNothing)
{
    server.set_file(new_program);
    if (GetParam().answer.empty()) {
        // The fixture's server listens on a port of its own; nothing is expected to answer on this
        // one, so the request itself fails.
        app_init_url = std::string("http://") + server_address + ":9/api/app/appinit/";
    } else {
        server.set_app_init_answer(GetParam().answer);
    }
    run_update(window);

    EXPECT_EQ(window.labels(), std::vector<std::string>{"获取下载链接失败！"});
    EXPECT_EQ(window.messages(), std::vector<std::string>{"获取下载链接失败！"});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(window.ended(), 0);
    EXPECT_TRUE(window.ranges().empty());
    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
}

// Four answers arrive but yield no address, and one never arrives; all of them have to end alike.
// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, NoDownloadAddress,
    ::testing::Values(NoAddressCase{"no_updateurl", answer_with(member("notice", "n") + "," + member("version", "3"))},
                      NoAddressCase{"empty_updateurl", answer_with(member("updateurl", ""))},
                      NoAddressCase{"not_json", "<html>maintenance</html>"},
                      NoAddressCase{"refusal", R"({"code":0,"msg":"bad key"})"}, NoAddressCase{"no_answer", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The transfer breaks after part of the file has come, so a partial download exists that must
// neither replace the old client nor stay in the folder. The status is 0 after a success and
// anything else here.
TEST_F(RunUpdateTest, ServerFailureMidDownloadKeepsTheOldProgram)
{
    offer(FileServing::cut_halfway);
    run_update(window);
    expect_failure_with_old_file_intact();
    EXPECT_NE(download_status.load(), 0);
}

TEST_F(RunUpdateTest, ServerErrorPageIsNoProgram)
{
    offer(FileServing::refused);
    run_update(window);
    expect_failure_with_old_file_intact();
}

// One way for the updater's process to end during a download, and what it may leave behind.
struct AbruptEnd {
    const char* name;
    int signal;            // sent to the updater halfway through the download
    bool leaves_its_file;  // only a kill that cannot be handled leaves the temporary file
};

void PrintTo(const AbruptEnd& c, std::ostream* out) { *out << c.name; }

class EndedMidDownload : public RunUpdateTest, public ::testing::WithParamInterface<AbruptEnd> {};

// The updater ended halfway through the download: the program in place is the
// old one, and the temporary file is gone at once, or (after SIGKILL) at the
// start of the next run.
TEST_P(EndedMidDownload, KeepsTheOldProgramAndLeavesNoTemporaryFile)
{
    // The server stops halfway and holds the connection, so the signal lands while the temporary
    // file is incomplete, however fast the machine is.
    offer(FileServing::held_halfway);
    std::string program = RUN_UPDATE_PROBE_PATH;
    // Copies, because argv needs writable character pointers that stay valid during the spawn.
    // Their order is the one the probe reads: URL, key, run directory, target name.
    std::string url = app_init_url, key = app_key, directory = folder.path(), name = target_name;
    char* argv[] = {program.data(), url.data(), key.data(), directory.data(), name.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Kept for later instead of asserted at once: returning here would leave the child running. It
    // is killed and reaped first, then the result is checked.
    const bool held = server.wait_until_held(60);
    ::kill(child, GetParam().signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(held) << "the download never got halfway";
    if (GetParam().signal == SIGUSR1) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // quick_exit, as a closed window
    } else {
        // The parent has to see death by the very signal sent. For SIGTERM and SIGHUP that means
        // the temporary file is removed and the process still does not turn the signal into a
        // normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    }

    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(file_mode(target()), 0755u);
    std::vector<std::string> entries = folder.entries();
    if (GetParam().leaves_its_file) {
        ASSERT_EQ(entries.size(), 2u);
        // The entries come sorted, so marvoli is first and the longer name second. The prefix
        // carries the child's process id: for id 4711 the file starts with "marvoli.part4711-".
        // rfind from position 0 tests just the start of the name.
        EXPECT_EQ(entries[1].rfind("marvoli.part" + std::to_string(child) + "-", 0), 0u) << entries[1];
        // The child has been reaped above, so the id in the file's name belongs to an ended
        // process.
        remove_stale_download_files(folder.path());  // what the next run does first
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedMidDownload,
                         ::testing::Values(AbruptEnd{"window_closed", SIGUSR1, false},
                                           AbruptEnd{"terminated", SIGTERM, false}, AbruptEnd{"hung_up", SIGHUP, false},
                                           AbruptEnd{"killed", SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the staged downloads of ended processes go: a staging folder of theirs
// with its staged file in it. A file of the user's that merely has the name
// of a staging folder stays, and so does anything else put into one.
TEST(StaleDownloadFiles, OnlyThoseOfEndedProcessesAreRemoved)
{
    ScratchFolder folder;
    pid_t ended = -1;
    char true_program[] = "/bin/true";
    char* argv[] = {true_program, nullptr};
    ASSERT_EQ(::posix_spawn(&ended, argv[0], nullptr, nullptr, argv, environ), 0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(ended);
    const std::vector<std::string> kept_files = {"marvoli",
                                                 "marvoli.part1-0",
                                                 "marvoli.partial",
                                                 "notes.part" + gone,
                                                 "notes.part" + gone + "-",
                                                 "x.part" + gone + "-3x",
                                                 ".part" + gone + "-1",
                                                 "marvoli.part-" + gone + "-1",
                                                 "marvoli.part" + gone + "-0",
                                                 "新版.part" + gone + "-12"};
    for (const auto& name : kept_files) write_whole_file(folder.path() + "/" + name, "keep");
    const auto staging = [&](const std::string& name, const std::vector<std::string>& files) {
        std::filesystem::create_directory(folder.path() + "/" + name);
        for (const auto& file : files) write_whole_file(folder.path() + "/" + name + "/" + file, "x");
    };
    staging("marvoli.part" + gone + "-1", {"staged-download"});
    staging("新版.part" + gone + "-13", {"staged-download"});
    staging("dir.part" + gone + "-0", {"notes.txt"});                      // no staged file: not ours
    staging("mixed.part" + gone + "-2", {"staged-download", "mine.txt"});  // the user's file stays
    staging("marvoli.part1-5", {"staged-download"});                       // its process still runs

    remove_stale_download_files(folder.path());

    std::vector<std::string> expected = kept_files;
    for (const char* name : {"dir.part", "mixed.part"})
        expected.push_back(name + gone + (name[0] == 'd' ? "-0" : "-2"));
    expected.push_back("marvoli.part1-5");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
    for (const auto& name : kept_files) EXPECT_EQ(read_whole_file(folder.path() + "/" + name), "keep") << name;
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/dir.part" + gone + "-0/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/mixed.part" + gone + "-2/mine.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/mixed.part" + gone + "-2/staged-download"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/marvoli.part1-5/staged-download"));
}

TEST_F(RunUpdateTest, MatchingSha256IsAccepted)
{
    std::string digest = sha256_hex(new_program);
    // Sent in capitals, so the comparison has to ignore case. The cast keeps toupper within the
    // range it is defined for.
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    offer(FileServing::whole, "," + member("sha256", digest));
    run_update(window);
    expect_success();
}

TEST_F(RunUpdateTest, Sha256MismatchFailsAndKeepsTheOldProgram)
{
    // A well-formed digest, but of the program with one byte more, so the failure comes from the
    // comparison and not from the format.
    offer(FileServing::whole, "," + member("sha256", sha256_hex(new_program + "x")));
    run_update(window);
    expect_failure_with_old_file_intact();
}

// With a public key, the publisher signs a statement of the name, version,
// length and digest; the updater holds each field against the download and
// the answer. Every refused case keeps the old client byte for byte.
struct StatementCase {
    const char* name = "";
    bool key_set = true;
    bool signed_by_publisher = true;  // else by another key
    bool sent = true;                 // data.statement and its signature in the answer
    std::string announced_version = "2.03";
    std::string stated_name = "marvoli";
    std::string stated_version = "2.03";
    long length_change = 0;        // added to the file's length in the statement
    bool digest_of_other = false;  // the statement's digest is another file's
    bool crlf_lines = false;
    std::string refusal = "";  // empty: installed
};

void PrintTo(const StatementCase& c, std::ostream* out) { *out << c.name; }

std::string refused_with(const std::string& reason) { return "更新失败！" + reason + "，已保留原来的软件。"; }

class Statement : public RunUpdateTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(Statement, IsSignedAndMatchesTheDownloadAndTheAnswer)
{
    const StatementCase& c = GetParam();
    const SigningKey publisher = new_signing_key();
    const SigningKey stranger = new_signing_key();
    if (c.key_set) update_public_key = publisher.public_key_base64;
    const std::string end = c.crlf_lines ? "\r\n" : "\n";
    const std::string statement = "marvoli update statement 1" + end + "name " + c.stated_name + end + "version " +
                                  c.stated_version + end + "length " +
                                  std::to_string(static_cast<long>(new_program.size()) + c.length_change) + end +
                                  "sha256 " + sha256_hex(c.digest_of_other ? new_program + "x" : new_program) + end;
    std::string members = member("version", c.announced_version) + "," + member("name", "marvoli") + "," +
                          member("notice", notice_utf8) + "," + member("updateurl", server.file_url());
    if (c.sent) {
        members +=
            "," + member("statement", base64_of(statement)) + "," +
            member("statement_signature", signature_base64(c.signed_by_publisher ? publisher : stranger, statement));
    } else {
        // Only the form of older releases: a signature over the file alone.
        members += "," + member("signature", signature_base64(publisher, new_program));
    }
    server.set_file(new_program);
    server.set_app_init_answer(answer_with(members));
    run_update(window);
    if (c.refusal.empty()) {
        expect_success();
        return;
    }
    EXPECT_EQ(window.messages(), std::vector<std::string>{refused_with(c.refusal)});
    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
}

const StatementCase statement_cases[] = {
    {.name = "correct"},
    {.name = "for_the_same_version", .announced_version = "2.02", .stated_version = "2.02"},
    {.name = "no_key_needs_none", .key_set = false, .sent = false},
    {.name = "file_signature_only", .sent = false, .refusal = "新版软件没有有效的签名声明"},
    {.name = "by_another_key", .signed_by_publisher = false, .refusal = "新版软件没有有效的签名声明"},
    {.name = "downgrade",
     .announced_version = "1.99",
     .stated_version = "1.99",
     .refusal = "不允许降级（no downgrade）：新版本低于当前版本 2.02"},
    {.name = "another_name", .stated_name = "marvoli-beta", .refusal = "签名声明的文件名与本次更新不符"},
    {.name = "another_length", .length_change = 1, .refusal = "签名声明的长度与下载的文件不符"},
    {.name = "another_file", .digest_of_other = true, .refusal = "签名声明的校验值与下载的文件不符"},
    {.name = "version_not_announced", .stated_version = "2.04", .refusal = "签名声明的版本与服务器公布的版本不符"},
    {.name = "crlf_lines", .crlf_lines = true, .refusal = "新版软件的签名声明格式不对"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Statement, ::testing::ValuesIn(statement_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The publisher's way in the README: the key, the statement and its signature
// made with the openssl command line alone.
TEST_F(RunUpdateTest, AStatementSignedWithTheOpensslCommandLineInstalls)
{
    ScratchFolder publisher;
    write_whole_file(publisher.path() + "/new-build", new_program);
    const std::string script = "cd '" + publisher.path() + "' && " + R"sh(
        openssl genpkey -algorithm ed25519 -out publisher.pem &&
        openssl pkey -in publisher.pem -pubout -outform DER | tail -c 32 | openssl base64 -A > public_key &&
        printf 'marvoli update statement 1\nname %s\nversion %s\nlength %s\nsha256 %s\n' marvoli 2.03 \
          "$(wc -c < new-build)" "$(openssl dgst -sha256 -r new-build | cut -d' ' -f1)" > statement.txt &&
        openssl base64 -A -in statement.txt > statement &&
        openssl pkeyutl -sign -inkey publisher.pem -rawin -in statement.txt | openssl base64 -A > statement_signature)sh";
    ASSERT_EQ(std::system(script.c_str()), 0);
    update_public_key = read_whole_file(publisher.path() + "/public_key");
    offer(FileServing::whole,
          "," + member("statement", read_whole_file(publisher.path() + "/statement")) + "," +
              member("statement_signature", read_whole_file(publisher.path() + "/statement_signature")));
    run_update(window);
    expect_success();
}

TEST_F(RunUpdateTest, PublicKeyThatIsNoKeyRefusesEveryDownload)
{
    const SigningKey publisher = new_signing_key();
    update_public_key = publisher.public_key_base64.substr(0, 40);
    const std::string statement = "marvoli update statement 1\nname marvoli\nversion 2.03\nlength " +
                                  std::to_string(new_program.size()) + "\nsha256 " + sha256_hex(new_program) + "\n";
    offer(FileServing::whole, "," + member("statement", base64_of(statement)) + "," +
                                  member("statement_signature", signature_base64(publisher, statement)));
    run_update(window);
    EXPECT_EQ(window.messages(), std::vector<std::string>{refused_with("新版软件没有有效的签名声明")});
    EXPECT_EQ(read_whole_file(target()), old_program);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
}

}  // namespace
