/* The layout of a packed skin block, shared by the packer (pack_skin.cpp), the
 * skin engine and the tests.
 *
 *   offset  size  content
 *   0       4     ".SHE"
 *   4       2     version bytes 00 03
 *   6       4     size of the unpacked skin description, 32-bit little-endian
 *   10      5     LZMA1 properties: 5D (lc 3, lp 0, pb 2), dictionary size
 *                 8 MiB as 32-bit little-endian (00 00 80 00)
 *   15      ...   LZMA1 compressed data, ended by the end-of-payload marker
 *
 * The unpacked description is the text of a .skin file (see
 * client/skin/marvoli.skin).
 */
#ifndef MARVOLI_CLIENT_RESOURCES_SKIN_FORMAT_H
#define MARVOLI_CLIENT_RESOURCES_SKIN_FORMAT_H

#define SKIN_BLOCK_MAGIC ".SHE"
#define SKIN_BLOCK_MAGIC_SIZE 4
#define SKIN_BLOCK_VERSION_0 0x00
#define SKIN_BLOCK_VERSION_1 0x03
#define SKIN_BLOCK_SIZE_OFFSET 6
#define SKIN_BLOCK_STREAM_OFFSET 10
#define SKIN_LZMA_PROPERTIES_SIZE 5

/* A description larger than this is refused by the engine. */
#define SKIN_MAX_UNPACKED_SIZE (1u << 20)

#endif
