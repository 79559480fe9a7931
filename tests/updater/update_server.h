#pragma once
// An app-init endpoint and an update file on a loopback address, for the
// updater's tests: the app-init answer is whatever the test sets, and the file
// can be served whole, cut off halfway, held halfway, or refused.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

enum class FileServing {
    whole,
    cut_halfway,   // the connection closes after half the announced length
    held_halfway,  // half the file, then nothing more until the server goes
    refused,       // 500 with an error page
};

class UpdateServer {
public:
    explicit UpdateServer(const std::string& address);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // "http://address:port"
    std::string base_url() const;
    std::string app_init_url() const { return base_url() + "/api/app/appinit/"; }
    std::string file_url() const { return base_url() + "/update/file"; }

    // The body of every app-init answer (UTF-8 text, sent as JSON).
    void set_app_init_answer(std::string body);
    void set_file(std::string bytes, FileServing serving = FileServing::whole);

    int app_init_requests() const { return app_init_requests_; }
    std::string last_app_init_body() const;
    // Waits until a held download has sent its first half; false after `seconds`.
    bool wait_until_held(int seconds);
    // Ends the held downloads: their connections close with the file incomplete.
    void release_held();

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::string address_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string app_init_answer_;
    std::string last_app_init_body_;
    std::string file_;
    FileServing serving_ = FileServing::whole;
    bool held_ = false;
    bool stopping_ = false;
    bool released_ = false;
    std::atomic<int> app_init_requests_{0};
};
