#include "platform/codepage/iconv_channel.h"

#include <vector>

namespace {

struct OpenChannel {
    std::string from;
    std::string to;
    iconv_t descriptor;
};

// Closes this thread's descriptors when the thread ends.
struct ThreadChannels {
    std::vector<OpenChannel> channels;
    ~ThreadChannels()
    {
        for (auto& channel : channels) {
            if (channel.descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(channel.descriptor);
        }
    }
};

thread_local ThreadChannels thread_channels;

}  // namespace

iconv_t iconv_channel(const std::string& from, const std::string& to)
{
    for (auto& channel : thread_channels.channels) {
        if (channel.from == from && channel.to == to) {
            if (channel.descriptor != reinterpret_cast<iconv_t>(-1)) {
                iconv(channel.descriptor, nullptr, nullptr, nullptr, nullptr);
            }
            return channel.descriptor;
        }
    }
    // A failed open is remembered too, so an unknown code page is not retried each call.
    iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
    thread_channels.channels.push_back({from, to, descriptor});
    return descriptor;
}
