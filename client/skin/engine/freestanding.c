/* The engine links no C library, but the compiler may still emit calls to
 * these for structure copies and clears. */
#include <stddef.h>

void* memcpy(void* destination, const void* source, size_t size)
{
    unsigned char* to = destination;
    const unsigned char* from = source;
    while (size-- != 0) *to++ = *from++;
    return destination;
}

void* memset(void* destination, int value, size_t size)
{
    unsigned char* to = destination;
    while (size-- != 0) *to++ = (unsigned char)value;
    return destination;
}
