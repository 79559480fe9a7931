#include "tests/updater/update_server.h"

#include <chrono>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;

}  // namespace

UpdateServer::UpdateServer(const std::string& address) : address_(address)
{
    server_.set_tcp_nodelay(true);
    server_.Post("/api/app/appinit/", [this](const httplib::Request& request, httplib::Response& response) {
        ++app_init_requests_;
        std::lock_guard lock(mutex_);
        last_app_init_body_ = request.body;
        response.set_content(app_init_answer_, "application/json; charset=utf-8");
    });
    server_.Get("/update/file", [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        const FileServing serving = serving_;
        const std::string file = file_;
        lock.unlock();
        if (serving == FileServing::refused) {
            response.status = 500;
            response.set_content("<html>server error</html>", "text/html");
            return;
        }
        response.set_content_provider(file.size(), "application/octet-stream",
                                      [this, file, serving](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          const std::size_t half = file.size() / 2;
                                          if (serving != FileServing::whole && offset >= half) {
                                              if (serving == FileServing::held_halfway) {
                                                  std::unique_lock lock(mutex_);
                                                  held_ = true;
                                                  changed_.notify_all();
                                                  changed_.wait(lock, [this] { return stopping_ || released_; });
                                              }
                                              return false;  // the connection ends with the file incomplete
                                          }
                                          const std::size_t end = serving == FileServing::whole ? file.size() : half;
                                          const std::size_t length = std::min(chunk_size, end - offset);
                                          return sink.write(file.data() + offset, length);
                                      });
    });
    port_ = server_.bind_to_any_port(address_);
    if (port_ > 0) thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdateServer::~UpdateServer()
{
    {
        // Set under the mutex so that a handler between checking stopping_ and going to sleep
        // can't miss the wake-up. Held handlers must be woken before the join, since the listening
        // thread ends only after its handlers have.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string UpdateServer::base_url() const { return "http://" + address_ + ":" + std::to_string(port_); }

void UpdateServer::set_app_init_answer(std::string body)
{
    std::lock_guard lock(mutex_);
    app_init_answer_ = std::move(body);
}

void UpdateServer::set_file(std::string bytes, FileServing serving)
{
    std::lock_guard lock(mutex_);
    file_ = std::move(bytes);
    serving_ = serving;
}

std::string UpdateServer::last_app_init_body() const
{
    std::lock_guard lock(mutex_);
    return last_app_init_body_;
}

void UpdateServer::release_held()
{
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool UpdateServer::wait_until_held(int seconds)
{
    std::unique_lock lock(mutex_);
    // The predicate makes a hold that came before this call count at once.
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return held_; });
}
