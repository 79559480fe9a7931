/*
 * Starts the simulator as a child process, learns its addresses from the first line it prints, and
 * gives the tests the clients to talk to it. start forks the program with stdout on a pipe and
 * stderr in a file, then fills the URL table from the ready line. stop and wait_exit collect the
 * exit status and reset pid_, which is positive only while a child is still to be reaped. http,
 * raw_exchange and read_qr keep no state between calls, so tests may use them from several threads
 * at once.
 */
#include "sim_harness.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zbar.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};
// Constructed before main runs, so curl's global setup is finished before a test starts threads
// that use it.
CurlGlobal curl_global;

// curl may call this many times for one body, so it appends. Returning anything but the full byte
// count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Follows the shell's convention for signals: a child ended by SIGKILL (9) gives 137.
int exit_status_of(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

SimProcess::~SimProcess()
{
    // Reached with a live child only when a test left early, so it is killed at once instead of
    // being asked to end.
    if (pid_ > 0) stop(SIGKILL, 5);
    if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

bool SimProcess::start(const std::vector<std::string>& args, bool wait_ready,
                       const std::map<std::string, std::string>& environment)
{
    // Everything the child needs is prepared before fork: between fork and exec
    // only async-signal-safe calls are made.
    int out[2];
    // Close-on-exec keeps these descriptors out of other children. The copies that dup2 makes on 1
    // and 2 do not inherit the flag and stay open in the program.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    stderr_path_ = scratch_.path() + "/stderr";
    // A file, unlike a pipe nobody reads, cannot fill up and block the program, and its text can
    // still be read after the exit.
    int err = ::open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string program = MARVOLI_SIM_PATH;
    // execve wants pointers to writable strings. The copies own the bytes and must not change once
    // argv points into them; the same holds for variables and envp.
    std::vector<std::string> copies = args;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // An app key set in the caller's shell would otherwise reach the program and change what the
    // tests see. A test that wants one passes it in environment, which is added afterwards.
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind("MARVOLI_APP_KEY=", 0) != 0) variables.emplace_back(*entry);
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err);
    ::close(out[1]);
    // The parent has closed its copy of the write end, so read reports the end of the file as soon
    // as the program exits, and start can return false without waiting for the timeout.
    stdout_fd_ = out[0];
    if (pid_ < 0) return false;
    if (!wait_ready) return true;

    // Reads up to the first line break; the ready line comes once all ports listen.
    std::string line;
    // The line may arrive in several pieces. Each wait has its own limit of 60 seconds.
    while (line.find('\n') == std::string::npos) {
        pollfd poller{stdout_fd_, POLLIN, 0};
        if (::poll(&poller, 1, 60000) <= 0) return false;
        char buffer[512];
        ssize_t got = ::read(stdout_fd_, buffer, sizeof buffer);
        if (got <= 0) return false;
        line.append(buffer, static_cast<size_t>(got));
    }
    ready_line_ = line.substr(0, line.find('\n'));
    std::istringstream words(ready_line_);
    std::string word;
    // Words without an equals sign are skipped; the others are split at the first one, so a value
    // may contain more of them but no spaces.
    while (words >> word)
        if (auto equals = word.find('='); equals != std::string::npos)
            urls_[word.substr(0, equals)] = word.substr(equals + 1);
    return ready_line_.rfind("marvoli-sim ready", 0) == 0;
}

int SimProcess::wait_exit(int limit_seconds)
{
    if (pid_ <= 0) return -1;
    // Checks every 50 ms, 20 times a second, so the default limit of 20 seconds means 400 rounds.
    for (int waited = 0; waited < limit_seconds * 20; ++waited) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once reaped, the process id may be given to another process, so it is forgotten here
            // and a later stop sends no signal. After a timeout it is kept, which is how stop
            // knows that the child still runs.
            pid_ = -1;
            return exit_status_of(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

int SimProcess::stop(int signal_number, int limit_seconds)
{
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal_number);
    int status = wait_exit(limit_seconds);
    // A result of -1 alone is not enough, so pid_ is checked too. The blocking waitpid after
    // SIGKILL leaves no zombie behind.
    if (status == -1 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    return status;
}

HttpResult http(const HttpRequest& request)
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
    curl_slist* resolve = nullptr;
    for (const std::string& entry : request.resolve) resolve = curl_slist_append(resolve, entry.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for timeouts, which is needed when several threads make
    // requests.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (resolve) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    if (!request.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
        // With a CA file given, the default CA directory is switched off as well, so only that
        // file can vouch for the server.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl does not copy the body, so request must stay alive until the transfer is over. The
        // explicit size below lets a body contain NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    result.curl_error = curl_easy_perform(curl);
    // Stays 0 when no response arrived; after a broken transfer it still holds the status that was
    // received.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    char* type = nullptr;
    // The string belongs to the handle, so it is copied before the cleanup.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.content_type = type;
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    curl_easy_cleanup(curl);
    return result;
}

std::string raw_exchange(const std::string& host, int port, const std::string& bytes)
{
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    std::string reply;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE and end the test program.
            ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the peer may refuse and close before reading it all
            sent += static_cast<size_t>(n);
        }
        for (;;) {
            pollfd poller{sock, POLLIN, 0};
            // The ten seconds start again with each wait, so a peer that keeps sending is read to
            // its end.
            if (::poll(&poller, 1, 10000) <= 0) break;
            char buffer[4096];
            ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(sock);
    return reply;
}

std::string read_qr(const std::string& png)
{
    using namespace zbar;  // the C interface, which zbar.h puts in a namespace under C++
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_GRAY;
    // The size depends on the format, so the format has to be set first. Gray gives one byte per
    // pixel, which is what the Y800 format below expects.
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, image.width, image.height);
    // Without a cleanup handler zbar does not take over the buffer, so pixels must outlive the
    // frame.
    zbar_image_set_data(frame, pixels.data(), pixels.size(), nullptr);
    std::string text;
    // The scanner was enabled for all symbol types, so other barcodes are filtered out here. With
    // several QR codes in the picture, the last one listed is returned.
    if (zbar_scan_image(scanner, frame) > 0)
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame); symbol; symbol = zbar_symbol_next(symbol))
            if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE) text = zbar_symbol_get_data(symbol);
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return text;
}
