#pragma once
// The system's wide form of the file-system paths the programs keep in UTF-8.

#include <string>

std::wstring wide_path(const std::string& utf8);
