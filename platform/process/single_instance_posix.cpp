#include "platform/process/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// FNV-1a: a short, stable name for a long path.
std::uint64_t name_hash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The abstract address (a leading zero byte, no file) of the claim.
sockaddr_un claim_address(std::string_view program, std::string_view folder, socklen_t& length)
{
    std::error_code ignored;
    std::string canonical = std::filesystem::weakly_canonical(std::filesystem::path(folder), ignored).string();
    // A display is a desktop of its own, as a session is on Windows.
    const char* display = std::getenv("DISPLAY");
    canonical += '\n' + std::string(display != nullptr ? display : "");
    char name[96];
    const int written =
        std::snprintf(name, sizeof name, "%.*s-%u-%016llx", static_cast<int>(program.size()), program.data(),
                      static_cast<unsigned>(::getuid()), static_cast<unsigned long long>(name_hash(canonical)));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t size =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(written, 0)), sizeof address.sun_path - 1);
    std::copy(name, name + size, address.sun_path + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return address;
}

}  // namespace

struct SingleInstance::State {
    sockaddr_un address{};
    socklen_t address_length = 0;
    int listening = -1;
    bool held = true;
    std::atomic<bool> ending{false};
    std::thread listener;
};

SingleInstance::SingleInstance(std::string_view program, std::string_view folder) : state_(std::make_unique<State>())
{
    state_->address = claim_address(program, folder, state_->address_length);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return;  // held: no mechanism, no refusal
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&state_->address), state_->address_length) != 0) {
        ::close(socket);
        state_->held = errno != EADDRINUSE;
        return;
    }
    if (::listen(socket, 4) != 0) {
        ::close(socket);
        return;
    }
    state_->listening = socket;
}

SingleInstance::~SingleInstance()
{
    state_->ending = true;
    if (state_->listening >= 0) ::shutdown(state_->listening, SHUT_RDWR);  // ends the listener's accept
    if (state_->listener.joinable()) state_->listener.join();
    if (state_->listening >= 0) ::close(state_->listening);
}

bool SingleInstance::held() const { return state_->held; }

void SingleInstance::on_request(std::function<void()> come_forward)
{
    if (state_->listening < 0 || state_->listener.joinable()) return;
    state_->listener = std::thread([state = state_.get(), come_forward = std::move(come_forward)] {
        while (!state->ending) {
            const int asking = ::accept4(state->listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (asking < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            ::close(asking);
            if (!state->ending) come_forward();
        }
    });
}

bool SingleInstance::bring_holder_forward() const
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const bool reached =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&state_->address), state_->address_length) == 0;
    ::close(socket);
    return reached;
}
