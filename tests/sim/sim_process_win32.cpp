// SimProcess for Windows test programs under wine: the Linux marvoli-sim
// runs under a /bin/sh that records its process id, its output and, once it
// ends, its exit status in files of the scratch folder. Signals go through
// /bin/kill.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/sim/sim_harness.h"
#include "tests/sim/wine_unix.h"

namespace {

// Controls a Linux process that this Windows program cannot wait for directly, using files in the
// scratch folder as the channel. start() writes and launches a shell script, then polls for the
// process id and, if asked, the ready line; wait_exit() polls for the exit status, and stop()
// sends a signal before doing the same. A positive pid_ means the end has not been collected yet,
// and it turns to -1 once it has or once stop() gives up.
bool is_windows_path(const std::string& text)
{
    // At least three characters are needed: "C:/x" is a Windows path, while "C:", "/tmp" and
    // options such as "--threads" are passed on unchanged.
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

SimProcess::~SimProcess()
{
    // Signal 9 cannot be ignored, and the wait is kept short. After a collected end pid_ is -1 and
    // nothing is sent.
    if (pid_ > 0) stop(9, 5);
}

bool SimProcess::start(const std::vector<std::string>& args, bool wait_ready,
                       const std::map<std::string, std::string>& environment)
{
    folder_ = unix_path(scratch_.path());
    if (folder_.empty()) return false;
    stderr_path_ = scratch_.path() + "/stderr";

    // The inherited variable is removed first, so the simulator sees it only when the test passes
    // it in environment.
    std::string command = "env -u MARVOLI_APP_KEY";
    for (const auto& [name, value] : environment) command += " " + shell_quoted(name + "=" + value);
    command += " " + shell_quoted(MARVOLI_LINUX_SIM);
    for (const std::string& arg : args) command += " " + shell_quoted(is_windows_path(arg) ? unix_path(arg) : arg);
    // The shell waits for the simulator to record how it ended.
    std::ofstream(scratch_.path() + "/run.sh", std::ios::binary) << "cd " << shell_quoted(folder_) << " || exit 1\n"
                                                                 << command << " >stdout 2>stderr </dev/null &\n"
                                                                 << "sim=$!\n"
                                                                 << "echo $sim >pid.tmp && mv pid.tmp pid\n"
                                                                 << "wait $sim\n"
                                                                 << "echo $? >status.tmp && mv status.tmp status\n";
    // The stream above was a temporary, closed at the end of its statement, so the script is
    // complete before the shell reads it.
    if (!start_unix_shell(scratch_.path() + "/run.sh")) return false;

    const std::string pid_file = scratch_.path() + "/pid", stdout_file = scratch_.path() + "/stdout";
    // One deadline covers both the wait for the process id and the wait for the ready line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exists(pid_file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The id file was renamed into place, so it is never seen half written. env replaces itself
    // with the simulator, so this id is the simulator's own and signals reach it.
    pid_ = std::atoll(read_file(pid_file).c_str());
    if (!wait_ready) return true;

    // The ready line comes once all ports listen; an ended program sends none.
    std::string output;
    while ((output = read_file(stdout_file)).find('\n') == std::string::npos) {
        // The output is read again after the status appears, because the program may have written
        // its line and ended since the first read.
        if (exists(scratch_.path() + "/status") && read_file(stdout_file).find('\n') == std::string::npos) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ready_line_ = output.substr(0, output.find('\n'));
    std::istringstream words(ready_line_);
    std::string word;
    while (words >> word)
        if (auto equals = word.find('='); equals != std::string::npos)
            urls_[word.substr(0, equals)] = word.substr(equals + 1);
    for (const char* file : {"ca", "conf"})
        if (urls_.count(file)) urls_[file] = windows_path(urls_[file]);
    return ready_line_.rfind("marvoli-sim ready", 0) == 0;
}

// Returns -1 both when there is nothing to wait for and when time runs out. A timeout leaves pid_
// set, so stop() can still kill the process.
int SimProcess::wait_exit(int limit_seconds)
{
    if (pid_ <= 0) return -1;
    const std::string status_file = scratch_.path() + "/status";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    while (!exists(status_file)) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Cleared so that a later stop() cannot signal a process that has since been given the same
    // number.
    pid_ = -1;
    return std::atoi(read_file(status_file).c_str());
}

int SimProcess::stop(int signal_number, int limit_seconds)
{
    if (pid_ <= 0) return -1;
    const std::string pid = std::to_string(pid_);
    run_unix_command("kill -" + std::to_string(signal_number) + " " + pid + " 2>/dev/null");
    int status = wait_exit(limit_seconds);
    // A process that outlasts the limit is killed, but the result stays -1, so callers can tell
    // this from an end by the signal they asked for.
    if (status == -1 && pid_ > 0) {
        run_unix_command("kill -KILL " + pid + " 2>/dev/null");
        wait_exit(5);
        pid_ = -1;
    }
    return status;
}
