#include <cstdio>
#include <cstdlib>
#include <new>

#include "bitmap/bitmap.h"
#include "bitmap/gallery.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"
#include "run/options.h"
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
    if (!extraction.record || !extraction.pixels || !extraction.index) return false;
    if (!extraction.frames) return true;
    extraction.frame_base = static_cast<uint8_t*>(std::calloc(PIXEL_BUFFER_SIZE, 1));
    extraction.frame_canvas = static_cast<uint8_t*>(std::calloc(PIXEL_BUFFER_SIZE, 1));
    return extraction.frame_base && extraction.frame_canvas;
}

void release_buffers() {
    std::free(extraction.frame_canvas);
    std::free(extraction.frame_base);
    extraction.frame_canvas = extraction.frame_base = nullptr;
    std::free(extraction.index);
    std::free(extraction.pixels);
    std::free(extraction.record);
    extraction.index = extraction.pixels = extraction.record = nullptr;
}

namespace {

// What a run was asked for that it is not: help, the version, a bad option, no drive.
// Ends the process when the command line asks for no extraction.
void answer_command_line(int argc, char** argv, run_options& options) {
    // With no argument at all, the tool says what it always said.
    if (argc < 2) {
        std::fputs("tivoka <CD-DRIVE>\n", stdout);
        end_process(1);
    }
    switch (parse_options(argc, argv, options)) {
    case OPTIONS_HELP:
        std::fputs(HELP_TEXT, stdout);
        end_process(std::fflush(stdout) == 0 ? 0 : 1);
    case OPTIONS_VERSION:
        std::fputs("tivoka " TIVOKA_VERSION "\n", stdout);
        end_process(std::fflush(stdout) == 0 ? 0 : 1);
    case OPTIONS_BAD: end_process(1);
    default: break;
    }
    if (!options.has_drive) {
        std::fputs("tivoka <CD-DRIVE>\n", stdout);
        std::fflush(stdout);
        std::fputs("tivoka: no drive given; try 'tivoka --help'\n", stderr);
        end_process(1);
    }
    for (const std::string& extra : options.extra)
        std::fprintf(stderr, "tivoka: %s ignored: only the first argument names the drive\n", extra.c_str());
    // A listing writes nothing: no frames, no gallery.
    for (const auto& [given, name] : {std::pair<bool, const char*>{options.frames, "--frames"}, {options.gallery, "--gallery"}})
        if (options.list && given) std::fprintf(stderr, "tivoka: %s ignored: --list writes no pictures\n", name);
}

}  // namespace

void run_extraction(int argc, char** argv) {
    run_options options;
    answer_command_line(argc, argv, options);
    // The names and paths the tool builds before the pass may find no memory either;
    // that ends the run as a failed buffer does.
    std::set_new_handler(out_of_memory);
    install_interrupt_cleanup();

    // Without the executable's path, or where paths have no drive letters, files go to
    // the current directory, as they do for a path with no directory part.
    std::string directory, executable;
    if (options.has_output_directory && !options.list) {
        if (!make_output_directory(options.output_directory, directory)) end_process(1);
    } else if (drive_form_executable_path(executable)) {
        directory = output_directory_of(executable);
    }
    if (!configure_output(directory, options.png, options.list)) out_of_memory();
    extraction.frames = options.frames && !options.list;
    extraction.gallery = options.gallery && !options.list;
    if (extraction.gallery) prepare_gallery();

    if (!allocate_buffers()) out_of_memory();

    // A path names the medium itself; otherwise only the first character of the
    // argument names the drive.
    const std::string& drive = options.drive;
    if (names_a_medium(drive)) {
        extraction.archive_path = drive;
        extraction.archive = open_medium_archive(drive);
    } else {
        if (!drive.empty()) extraction.archive_path = std::string(1, drive[0]) + ":\\CG.KWZ";
        extraction.archive = open_drive_archive(extraction.archive_path, drive);
    }
    if (!extraction.archive) {
        std::printf("file open error![%s]\n", extraction.archive_path.c_str());
        end_process(1);
    }

    int status = 0;
    if (extract_all("CGKWZ") == 0) {
        if (extraction.gallery && !write_gallery("CGKWZ")) status = 1;
        if (!options.list) std::fputs("\ncompleted!\n", stdout);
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
