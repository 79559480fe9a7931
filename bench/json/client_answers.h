#pragma once
// The two answers the client reads most, as the services send them (UTF-8): a
// small login answer and a QR answer carrying a 40 KB data URL.

#include <random>
#include <string>

namespace client_answers {

inline std::string from_u8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline std::string login_utf8()
{
    return from_u8(
        u8R"({"code":1,"msg":"登录成功，请在180秒内扫码","data":{"session":"6f1c2a9e8b7d4c3a9f0e1d2c3b4a5968",)"
        u8R"("expire":180,"region":"-1","mode":"0","tip":"请勿频繁操作"},"time":1718000000,"ok":true})");
}

inline std::string qr_utf8()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string base64(40 * 1024, 'A');
    for (char& c : base64) c = alphabet[random() % 64];
    return from_u8(
               u8R"({"code":1,"msg":"获取成功","data":{"session":"6f1c2a9e8b7d4c3a","qrCodeBase64":"data:image/png;base64,)") +
           base64 + "\"}}";
}

}  // namespace client_answers
