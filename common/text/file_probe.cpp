#include "common/text/file_probe.h"

#include "platform/file/file_probe.h"

bool file_exists(std::string_view path) { return first_found_is_file(path); }
