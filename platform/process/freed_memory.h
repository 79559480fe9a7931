#pragma once
// Handing memory the program has freed back to the system at once, where the
// allocator would otherwise keep holding it for the process's later use.

void return_freed_memory();
