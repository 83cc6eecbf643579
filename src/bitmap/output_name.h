// The name of each picture's file: the output directory, the prefix "CGKWZ", the entry
// number in three hexadecimal digits, for frame f > 0 "_" and two more, then ".BMP" or
// ".PNG": CGKWZ000.BMP, CGKWZ0AB.BMP, CGKWZ60E.BMP, CGKWZ2B4_01.PNG.
#pragma once

#include <cstddef>
#include <string>

constexpr const char* FILE_NAME_PREFIX = "CGKWZ";

struct output_naming {
    std::string directory;  // with its trailing separator, or empty
    bool png = false;
};

// The prefix, three digits, a frame's "_FF" and the extension, with room to spare.
constexpr size_t LONGEST_FILE_NAME = 64;

// Sets `name` to entry n's file (frame f's, for f > 0). With its room reserved for the
// directory and LONGEST_FILE_NAME, this never allocates.
void build_output_name(std::string& name, const output_naming& naming, int n, int frame = 0);
// Entry n's animation: CGKWZ2B4_ANIM.PNG, whatever the pictures' format.
void build_animation_name(std::string& name, const output_naming& naming, int n, bool with_directory = true);
// The same without the directory, which every file shares.
void build_file_name(std::string& name, const output_naming& naming, int n, int frame = 0);

// What a file of that name holds, read back as the names are built, in either case: the
// prefix, three hexadecimal digits, for a frame "_" and two more or for an animation
// "_ANIM", and ".BMP" or ".PNG" (an animation's only ".PNG"). False for any other name.
// Whether the archive has that entry is the caller's to know.
struct picture_name {
    int entry = -1;
    int frame = 0;  // 0: the entry's own picture
    bool animation = false;
};
bool read_picture_name(const std::string& file_name, picture_name& out);
