#include "tests/client/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

pid_t spawn(const std::vector<std::string>& argv, int keep_fd = -1, const std::string& error_file = {})
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Child: its own process group, so that stopping it stops its helpers too.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (!error_file.empty()) {
        const int errors = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors >= 0) ::dup2(errors, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd && fd != 2) ::close(fd);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

}  // namespace

void stop_process(pid_t pid)
{
    // kill() takes -1 as every process it may signal and 0 as the caller's own group, so the
    // initial xvfb_ of -1 must end here.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno == ECHILD)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

XSession::XSession()
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    // -noreset: with its last client gone the server would reset, and refuse
    // connections meanwhile; a program that hands over to another (the client
    // to the updater) ends before the next one connects.
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset"},
                  pipe_fds[1]);
    ::close(pipe_fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd waiting{pipe_fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && ::poll(&waiting, 1, 200) >= 0) {
        if (!(waiting.revents & (POLLIN | POLLHUP))) continue;
        char c;
        if (::read(pipe_fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

XSession::~XSession()
{
    for (pid_t pid : programs_) stop_process(pid);
    stop_process(xvfb_);
}

void XSession::stop(pid_t pid)
{
    std::erase(programs_, pid);
    stop_process(pid);
}

pid_t XSession::start(const std::vector<std::string>& argv, const std::string& error_file)
{
    if (display_.empty()) return -1;
    ::setenv("DISPLAY", display_.c_str(), 1);
    const pid_t pid = spawn(argv, -1, error_file);
    if (pid > 0) programs_.push_back(pid);
    return pid;
}

std::optional<int> XSession::wait_for_end(pid_t pid, std::chrono::milliseconds limit)
{
    if (std::find(programs_.begin(), programs_.end(), pid) == programs_.end()) return std::nullopt;
    for (const auto deadline = std::chrono::steady_clock::now() + limit;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::erase(programs_, pid);
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string XSession::run(const std::string& command, int seconds) const
{
    const std::string line =
        "DISPLAY=" + display_ + " timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), got);
        ::pclose(pipe);
    }
    return output;
}
