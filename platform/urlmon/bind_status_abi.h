#pragma once
// The binary form of the platform's bind-status callback interface, for an
// object of our own that a URL download reports to: an object whose first word
// is the address of a table of eleven methods in the interface's slot order,
// called with the platform's object calling convention and its integer widths.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define MARVOLI_COM_CALL __stdcall
#else
#define MARVOLI_COM_CALL
#endif

// The byte counts of a progress report: 32 bits where the platform's download
// call reports them; 64 bits where our own download calls the method, so that
// files past 4 GiB still report their progress.
#ifdef _WIN32
using BindProgressCount = std::uint32_t;
#else
using BindProgressCount = std::uint64_t;
#endif
