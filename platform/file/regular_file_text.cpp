#include "platform/file/regular_file.h"

const char* regular_file_failure_text(RegularFileRead::Failure failure)
{
    switch (failure) {
    case RegularFileRead::Failure::none: return "";
    case RegularFileRead::Failure::missing: return "does not exist";
    case RegularFileRead::Failure::not_regular: return "is not a regular file";
    case RegularFileRead::Failure::too_large: return "is larger than allowed";
    case RegularFileRead::Failure::unreadable: return "cannot be read";
    }
    return "cannot be read";
}
