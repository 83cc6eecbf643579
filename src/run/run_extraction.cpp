#include <cstdio>
#include <cstdlib>
#include <new>

#include "bitmap/bitmap.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

// "Not enough memory." in Shift-JIS (code page 932).
const char OUT_OF_MEMORY_MESSAGE[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

[[noreturn]] void out_of_memory() {
    std::fputs(OUT_OF_MEMORY_MESSAGE, stdout);
    std::fflush(stdout);
    std::fputs("tivoka: not enough memory\n", stderr);
    end_process(1);
}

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
    // The names and paths the tool builds before the pass may find no memory either;
    // that ends the run as a failed buffer does.
    std::set_new_handler(out_of_memory);
    install_interrupt_cleanup();

    // Without the executable's path, or where paths have no drive letters, files go to
    // the current directory, as they do for a path with no directory part.
    std::string executable;
    set_output_directory(drive_form_executable_path(executable) ? output_directory_of(executable) : "");

    if (!allocate_buffers()) out_of_memory();

    // Only the first character of the argument names the drive.
    if (argv[1][0] != '\0') extraction.archive_path = std::string(1, argv[1][0]) + ":\\CG.KWZ";
    extraction.archive = open_drive_archive(extraction.archive_path);
    if (!extraction.archive) {
        std::printf("file open error![%s]\n", extraction.archive_path.c_str());
        end_process(1);
    }

    int status = 0;
    if (extract_all("CGKWZ") == 0) {
        std::fputs("\ncompleted!\n", stdout);
        if (extraction.entry_failed) status = 1;
    } else {
        std::fprintf(stderr, "tivoka: %s is not an archive (it does not begin with SIFF)\n",
                     archive_name(extraction.archive));
    }
    // Lines that never reached standard output make the run a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;

    close_archive(extraction.archive);
    release_buffers();
    end_process(status);
}
