#include "platform/codepage/iconv_channel.h"

#include <utility>
#include <vector>

namespace {

const iconv_t no_descriptor = reinterpret_cast<iconv_t>(-1);

// Owns one iconv descriptor; a failed open is held as no_descriptor.
class IconvDescriptor {
public:
    IconvDescriptor(const std::string& from, const std::string& to) : descriptor_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    IconvDescriptor(IconvDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, no_descriptor)) {}
    IconvDescriptor(const IconvDescriptor&) = delete;
    IconvDescriptor& operator=(const IconvDescriptor&) = delete;
    IconvDescriptor& operator=(IconvDescriptor&&) = delete;
    ~IconvDescriptor()
    {
        if (descriptor_ != no_descriptor) iconv_close(descriptor_);
    }

    iconv_t get() const { return descriptor_; }

private:
    iconv_t descriptor_;
};

struct OpenChannel {
    std::string from;
    std::string to;
    IconvDescriptor descriptor;
};

// This thread's descriptors, closed when the thread ends.
thread_local std::vector<OpenChannel> thread_channels;

}  // namespace

iconv_t iconv_channel(const std::string& from, const std::string& to)
{
    for (const auto& channel : thread_channels) {
        if (channel.from == from && channel.to == to) {
            const iconv_t descriptor = channel.descriptor.get();
            if (descriptor != no_descriptor) iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
            return descriptor;
        }
    }
    // A failed open is remembered too, so an unknown code page is not retried each call.
    thread_channels.push_back({from, to, IconvDescriptor(from, to)});
    return thread_channels.back().descriptor.get();
}
