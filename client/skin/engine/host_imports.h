/* The engine's view of the host module (client/skin/skin_host_api.h describes each
 * function); the import library comes from marvoli_host.def. */
#ifndef MARVOLI_SKIN_ENGINE_HOST_IMPORTS_H
#define MARVOLI_SKIN_ENGINE_HOST_IMPORTS_H

#define HOST_IMPORT __declspec(dllimport)

HOST_IMPORT void* __stdcall host_alloc(unsigned size);
HOST_IMPORT unsigned __stdcall host_free(void* block);
HOST_IMPORT unsigned __stdcall host_lzma_unpack(const unsigned char* src, unsigned src_len, unsigned char* dst,
                                                unsigned dst_len);
HOST_IMPORT unsigned __stdcall host_set_scheme(const char* name);
HOST_IMPORT unsigned __stdcall host_set_font(const char* face, unsigned size);
HOST_IMPORT unsigned __stdcall host_set_color(unsigned slot, unsigned rgb);

#endif
