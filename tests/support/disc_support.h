// What the disc image tests share: the sample archive, and what a run from a plain
// directory writes, which every run from a disc must write too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bitmap_check.h"
#include "tool_runner.h"

namespace e2e {

// The sample archive, every kind of picture, written into the run's scratch area.
inline std::string sample_archive(const tool_run& t) {
    std::string path = t.root() + "/sample.kwz";
    std::string command = std::string(TIVOKA_SAMPLE_GENERATOR) + " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

inline std::map<std::string, sample::bytes> outputs(const tool_run& t) {
    std::map<std::string, sample::bytes> files;
    for (const auto& name : t.output_files()) files[name] = t.output(name);
    return files;
}

// The files a run writes for the archive at `archive` when it lies in a directory.
inline std::map<std::string, sample::bytes> directory_run(const std::string& archive) {
    tool_run t;
    const std::string directory = t.root() + "/disc";
    std::filesystem::create_directory(directory);
    std::filesystem::copy_file(archive, directory + "/CG.KWZ");
    t.map_drive('D', directory);
    EXPECT_EQ(t.run({"D"}).status, 0);
    return outputs(t);
}

// A complete, quiet run whose files are byte for byte `expected`, the directory run's.
inline void expect_as_directory_run(const tool_run& t, const run_result& r,
                                    const std::map<std::string, sample::bytes>& expected) {
    EXPECT_EQ(r.out, full_countdown());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const auto got = outputs(t);
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, file] : expected) ASSERT_TRUE(same_file(got.at(name), file)) << name;
}

// A disc image as the files it is made of, for a table of cases.
struct image_file {
    std::string name;
    sample::bytes content;
};
struct image_case {
    std::string what;
    std::vector<image_file> files;  // the first is the one named
};

// Writes the files into `folder`; the path of the first, the one to name.
inline std::string put_image_files(const std::string& folder, const std::vector<image_file>& files) {
    for (const image_file& f : files) sample::write_file(folder + "/" + f.name, f.content);
    return folder + "/" + files[0].name;
}

}  // namespace e2e
