#include <cstdio>
#include <cstdlib>

#include "extraction_state.h"
#include "bitmap/bitmap.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

// "Not enough memory." in Shift-JIS (code page 932).
const char OUT_OF_MEMORY_MESSAGE[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

}  // namespace

std::string output_directory_of(const std::string& executable) {
    size_t cut = executable.find_last_of(":\\");
    return cut == std::string::npos ? std::string() : executable.substr(0, cut + 1);
}

bool allocate_buffers() {
    extraction.record = static_cast<uint8_t*>(std::calloc(RECORD_BUFFER_SIZE, 1));
    extraction.pixels = static_cast<uint8_t*>(std::calloc(PIXEL_BUFFER_SIZE, 1));
    extraction.index = static_cast<uint8_t*>(std::calloc(INDEX_TABLE_SIZE, 1));
    return extraction.record && extraction.pixels && extraction.index;
}

void release_buffers() {
    std::free(extraction.index);
    std::free(extraction.pixels);
    std::free(extraction.record);
    extraction.index = extraction.pixels = extraction.record = nullptr;
}

void run_extraction(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("tivoka <CD-DRIVE>\n", stdout);
        end_process(1);
    }

    // Without the executable's path, files go to the current directory, as they do
    // for a path with no directory part.
    std::string executable;
    set_output_directory(executable_path(executable) ? output_directory_of(executable) : "");

    if (!allocate_buffers()) {
        std::fputs(OUT_OF_MEMORY_MESSAGE, stdout);
        end_process(1);
    }

    // Only the first character of the argument names the drive.
    std::string archive_path;
    if (argv[1][0] != '\0') archive_path = std::string(1, argv[1][0]) + ":\\CG.KWZ";
    extraction.archive = open_drive_file(archive_path);
    if (!extraction.archive) {
        std::printf("file open error![%s]\n", archive_path.c_str());
        end_process(1);
    }

    if (extract_all("CGKWZ") == 0) std::fputs("\ncompleted!\n", stdout);

    std::fclose(extraction.archive);
    release_buffers();
    end_process(0);
}
