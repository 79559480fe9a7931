// read_qr for Windows programs under wine: libpng decodes the picture to the
// same grey pixels the Linux form hands to zbar, and the Linux zbarimg reads
// them from a PGM file.
#include <png.h>

#include <fstream>
#include <vector>

#include "tests/scratch_folder.h"
#include "tests/sim/sim_harness.h"
#include "tests/sim/wine_unix.h"

std::string read_qr(const std::string& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    ScratchFolder folder("marvoli-qr");
    {
        std::ofstream picture(folder.path() + "/picture.pgm", std::ios::binary);
        picture << "P5\n" << image.width << " " << image.height << "\n255\n";
        picture.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    const UnixCommandResult read = run_unix_command("zbarimg -q --raw -Sdisable -Sqrcode.enable " +
                                                    shell_quoted(unix_path(folder.path() + "/picture.pgm")));
    if (read.status != 0 || read.output.empty()) return {};
    std::string text = read.output;
    if (text.back() == '\n') text.pop_back();
    return text;
}
