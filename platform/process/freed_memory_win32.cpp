#include "platform/process/freed_memory.h"

// The process heap decommits large freed ranges by itself.
void return_freed_memory() {}
