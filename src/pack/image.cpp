#include "pack/image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "disc/write/cue_image.h"
#include "disc/read/disc_image.h"
#include "disc/read/name_match.h"
#include "disc/write/track_writer.h"
#include "platform/input_file.h"
#include "platform/report.h"
#include "cli/messages.h"

namespace {

constexpr uint32_t CHUNK = 1 << 20;

bool ends_with(const std::string& name, const char* extension) {
    const size_t length = std::strlen(extension);
    return name.size() > length && equal_ignoring_case(name.substr(name.size() - length), extension);
}

// 2341 as "2,341".
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

const char* const HOW_TO_MASTER =
    "write the archive (-o NEW.KWZ) and master an image from it with xorriso, as man tivoka-pack shows";

// Reads both byte sources from `at` on for `length` bytes and says whether they agree.
bool same_bytes(byte_source& a, byte_source& b, uint64_t length) {
    std::vector<uint8_t> one(CHUNK), other(CHUNK);
    for (uint64_t at = 0; at < length;) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(CHUNK, length - at));
        if (a.read(at, one.data(), piece) != int64_t(piece) || b.read(at, other.data(), piece) != int64_t(piece) ||
            std::memcmp(one.data(), other.data(), piece) != 0)
            return false;
        at += piece;
    }
    return true;
}

// Whether the file of these sectors reads the same on both discs.
bool same_extent(disc_track& a, disc_track& b, const disc_extent& extent) {
    const uint64_t sectors = (uint64_t(extent.size) + SECTOR - 1) / SECTOR;
    constexpr uint32_t RUN = CHUNK / SECTOR;
    std::vector<uint8_t> one(CHUNK), other(CHUNK);
    for (uint64_t s = 0; s < sectors; s += RUN) {
        const uint32_t count = uint32_t(std::min<uint64_t>(RUN, sectors - s));
        uint64_t bad = 0;
        if (!read_disc_sectors(a, extent.first_sector + s, count, one.data(), &bad) ||
            !read_disc_sectors(b, extent.first_sector + s, count, other.data(), &bad) ||
            std::memcmp(one.data(), other.data(), size_t(count) * SECTOR) != 0)
            return false;
    }
    return true;
}

// The image as written, read back by the tool's own disc code.
bool prove_image(opened_archive& original, byte_source& made, const image_job& job, const std::string& staged_image) {
    disc_file_source back;
    if (open_disc_archive(staged_image, "CG.KWZ", back) != disc_open::opened) {
        report("%s not written: the tool cannot read the image it made\n", job.output.c_str());
        return false;
    }
    if (back.length() != made.length() || back.present() != made.length() || !same_bytes(back, made, made.length())) {
        report("%s not written: the archive read back from it is not the new archive\n", job.output.c_str());
        return false;
    }
    for (const disc_extent& file : job.map.files) {
        if (!same_extent(original.disc.track, back.track, file)) {
            report("%s not written: the file at sector %u would not read as in the original\n", job.output.c_str(),
                   file.first_sector);
            return false;
        }
    }
    return true;
}

// A file held in memory: the sheet.
class text_content final : public file_content {
public:
    explicit text_content(const std::string& text) : text_(text) {}
    bool write(file_sink& sink) override {
        return sink.put(reinterpret_cast<const uint8_t*>(text_.data()), text_.size());
    }

private:
    const std::string& text_;
};

bool stage_failed(const image_job& job, const staged_files& staged, stage_result result, const track_writer& writer,
                  const std::string& unreadable, opened_archive& original, byte_source& made) {
    if (result == stage_result::content_failed) {
        if (!unreadable.empty())
            report("%s not written: %s cannot be read\n", job.output.c_str(), unreadable.c_str());
        else
            report("%s not written: %s cannot be read: %s\n", job.output.c_str(),
                   writer.failure().sector_known ? original.disc.track.files[0].c_str() : made.name(),
                   read_failure_text(writer.failure()).c_str());
    } else {
        report("%s not written: %s\n", job.output.c_str(), system_error_text(staged.error()));
    }
    return false;
}

bool write_cue_image(opened_archive& original, byte_source& made, image_job& job, staged_files& staged) {
    cue_image image;
    std::string reason;
    const disc_track& track = original.disc.track;
    if (!lay_out_cue_image(track, job.plan, job.output, image, reason)) {
        report("%s not written: %s\n", job.output.c_str(), reason.c_str());
        return false;
    }
    track_writer writer(original.disc.track, job.plan, made, image.data_frame);
    for (const cue_image_file& file : image.files) {
        cue_file_content content(track, file, writer);
        const stage_result result = staged.write(file.path, content);
        if (result != stage_result::written)
            return stage_failed(job, staged, result, writer, content.unreadable(), original, made);
    }
    text_content sheet(image.sheet);
    const stage_result result = staged.write(job.output, sheet);
    if (result != stage_result::written) return stage_failed(job, staged, result, writer, "", original, made);
    for (const std::string& path : image.left_out)
        job.said.push_back(path + ": its subchannel data is left out, as a CUE sheet's BIN files hold none");
    return prove_image(original, made, job, staged.staged_path(job.output));
}

}  // namespace

output_form form_of_output(const std::string& output) {
    if (ends_with(output, ".iso")) return output_form::iso;
    if (ends_with(output, ".cue")) return output_form::cue;
    return output_form::archive;
}

bool prepare_image(opened_archive& original, const std::string& argument, image_job& job) {
    const char* const output = job.output.c_str();
    if (original.source != &original.disc) {
        report("-o %s names a disc image, but %s is %s, which has no disc to rebuild; %s\n", output, argument.c_str(),
               is_directory(argument) ? "a folder" : "the archive itself", HOW_TO_MASTER);
        return false;
    }
    const disc_track& track = original.disc.track;
    if (track.layout.first_sector != 0) {
        report("-o %s names a disc image, but %s holds several sessions, which tivoka-pack does not rebuild; %s\n",
               output, argument.c_str(), HOW_TO_MASTER);
        return false;
    }
    std::string reason;
    if (!map_volume(original.disc, job.map, reason)) {
        report("%s: %s; tivoka-pack cannot rebuild this disc, so %s\n", argument.c_str(), reason.c_str(),
               HOW_TO_MASTER);
        return false;
    }
    if (track.sessions > 1) {
        report("-o %s names a disc image, but %s holds several sessions, which tivoka-pack does not rebuild; %s\n",
               output, argument.c_str(), HOW_TO_MASTER);
        return false;
    }
    job.files = {job.output};
    if (job.form == output_form::iso) return true;
    // The files are named by the tracks alone, before anything is written.
    image_plan unchanged;
    unchanged.original_sectors = unchanged.track_sectors = data_track_sectors(track);
    cue_image image;
    if (!lay_out_cue_image(track, unchanged, job.output, image, reason)) {
        report("%s: %s\n", argument.c_str(), reason.c_str());
        return false;
    }
    for (const cue_image_file& file : image.files) job.files.push_back(file.path);
    return true;
}

bool write_image(opened_archive& original, byte_source& made, image_job& job, staged_files& staged) {
    std::string reason;
    if (!plan_image(original.disc, job.map, made.length(), job.plan, reason)) {
        report("%s not written: %s\n", job.output.c_str(), reason.c_str());
        return false;
    }
    if (job.form == output_form::cue) return write_cue_image(original, made, job, staged);
    track_writer writer(original.disc.track, job.plan, made, SECTOR);
    const stage_result result = staged.write(job.output, writer);
    if (result != stage_result::written) return stage_failed(job, staged, result, writer, "", original, made);
    return prove_image(original, made, job, staged.staged_path(job.output));
}

std::string image_written_text(const image_job& job) {
    std::string files = job.files[0];
    for (size_t i = 1; i < job.files.size(); ++i)
        files += (i + 1 == job.files.size() ? " and " : ", ") + job.files[i];
    return files + " written: CG.KWZ " + (job.plan.moved ? "moved to" : "kept at") + " sector " +
           grouped(job.plan.archive_first);
}
