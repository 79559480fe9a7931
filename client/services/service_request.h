#pragma once
// What the service handlers share: one request made while the window shows
// the busy cursor, its answer converted from UTF-8 and parsed; the service's
// `code` as text; and the QR payload cut, decoded and shown.

#include <string>
#include <string_view>

#include "client/services/service_page.h"
#include "client/window/main_window.h"
#include "common/http/request_options.h"
#include "common/json/json_document.h"

// Sends the request with web_request off the GUI thread (only `options` given, so every other
// parameter keeps its default), converts the answer with utf8_to_gbk and
// parses it. No answer or an answer that is not JSON gives a document whose
// members all read as the empty text.
JsonDocument ask_service(MainWindow& window, std::string_view url, const HttpRequestOptions& options = {});

// The answer's `code` as its JSON text: a number 1 and a text "1" both read
// "1"; empty when the member is missing or the answer was not JSON.
std::string service_code(const JsonDocument& answer);

// The base64 text after the first "data:image/png;base64," of a QR payload;
// empty when the prefix is missing.
std::string qr_base64(std::string_view payload);

// Decodes that base64 text (the window keeps painting meanwhile) and makes it
// the QR code of `page`. False when that brought no picture: the page then
// shows the start picture.
bool show_qr_base64(MainWindow& window, Page page, std::string_view base64);

// The line that tells of a QR step without a picture, after the page's prefix.
std::string qr_failure_line(std::string_view prefix);

// What the user is told when a service gave no usable answer (none, not JSON,
// or without `code`): the message box's text, and the same as the page's line.
inline constexpr std::string_view no_answer_message = "接口失效，请等待恢复！";
std::string no_answer_line(std::string_view prefix);
