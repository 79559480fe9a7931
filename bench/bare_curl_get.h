#pragma once
// The benches' bare peer request: one plain libcurl GET of a whole body, with
// nothing of the project's own between the caller and libcurl.

#include <curl/curl.h>

#include <memory>
#include <string>

inline std::string bare_curl_get(const std::string& url)
{
    std::string body;
    const auto collect = [](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    };
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                     static_cast<std::size_t (*)(char*, std::size_t, std::size_t, void*)>(collect));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl.get());
    return body;
}
