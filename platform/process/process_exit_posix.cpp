#include "platform/process/process_exit.h"

#include <cstdlib>

bool at_process_end_now(void (*clean_up)()) { return std::at_quick_exit(clean_up) == 0; }

void end_process_now(int status) { std::quick_exit(status); }
