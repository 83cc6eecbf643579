/*
 * Builds a new disc image as staged files from the original disc and a new archive. prepare_image
 * fills an image_job with the volume map, layout and a trial plan; copy_image writes the disc as
 * it is, and open_staged_archive reads the archive back from that copy. write_new_archive plans
 * again and overwrites the changed sectors, then prove_staged_image checks the result. The steps
 * run in that order, since later ones read what earlier ones left in the job or the staged folder.
 */
#include "pack/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "disc/cd_sector.h"
#include "disc/read/disc_image.h"
#include "disc/read/name_match.h"
#include "disc/write/image_sectors.h"
#include "platform/input_file.h"

namespace {

// The comparison is strict, so a name that is the extension alone, such as ".iso", does not match.
bool ends_with(const std::string& name, const char* extension) {
    const size_t length = std::strlen(extension);
    return name.size() > length && equal_ignoring_case(name.substr(name.size() - length), extension);
}

bool fail(image_failure& failure, image_failure::kind_of kind) {
    failure.kind = kind;
    return false;
}


uint64_t sectors_for(uint64_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

// The disc's sectors the new archive changes, in runs: where its header and index and
// each record written over its old one lie, where it grew, or all of it where it moved.
std::vector<sector_range> changed_sectors(const image_plan& plan, const new_archive& made) {
    std::vector<sector_range> runs;
    // Takes offsets in the archive, `to` exclusive, and widens them to whole sectors. With
    // 2048-byte sectors, 2000 to 2100 gives a count of 2 - 0 = 2. An empty range is dropped, since
    // 2100 to 2100 would come out as 2 - 1 = 1 sector.
    auto bytes = [&](uint64_t from, uint64_t to) {
        if (to <= from) return;
        runs.push_back({plan.archive_first + from / SECTOR, sectors_for(to) - from / SECTOR});
    };
    if (plan.place == archive_place::moved) {
        bytes(0, plan.archive_bytes);
    } else {
        bytes(0, ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE);
        for (const new_archive::placed_record& r : made.records()) bytes(r.offset, r.offset + r.size);
        // The old last sector's end marks go to the new last one.
        if (plan.place == archive_place::grown)
            runs.push_back({plan.old_first + plan.old_sectors - 1, plan.archive_sectors - plan.old_sectors + 1});
    }
    // Runs can overlap by now, as two small records may share a sector. On growth from 10 sectors
    // at 100 to 13, the last run starts at 109 with a count of 4: the old last sector and three
    // new ones.
    merge_ranges(runs);
    return runs;
}

}  // namespace

output_form form_of_output(const std::string& output) {
    if (ends_with(output, ".iso")) return output_form::iso;
    if (ends_with(output, ".cue")) return output_form::cue;
    if (ends_with(output, ".chd")) return output_form::chd;
    return output_form::archive;
}

bool prepare_image(opened_archive& original, image_job& job, image_failure& failure) {
    // The source is the disc member only when the archive was found on a disc. Otherwise the open
    // file tells an archive given by itself from a folder.
    if (original.source != &original.disc) {
        failure.folder = original.file.file().is_open() ? false : true;
        return fail(failure, image_failure::no_disc);
    }
    disc_file_source& disc = original.disc;
    // The order matters: the layout needs the volume's length from the map, and the plan needs
    // map, hybrid and layout. This plan uses the original archive's length; write_new_archive
    // replaces it.
    if (!map_volume(disc, job.map, failure.reason)) return fail(failure, image_failure::unmappable);
    if (!lay_out_image(disc.track, job.form, job.output, job.map.volume_sectors, job.layout, failure.layout_problem))
        return fail(failure, image_failure::layout);
    read_hybrid_disc(disc.track, disc.extents[0], job.map, job.hybrid);
    // Nothing the new archive could be made to be changes how the other views see it
    // when they see other bytes, or cannot be read: said before anything is done.
    if (!plan_image(disc, job.map, job.hybrid, job.layout.data_sectors, disc.length(), job.plan, failure.plan_problem))
        return fail(failure, image_failure::plan);
    job.disc_sectors = disc_sectors_of(job);
    return true;
}

uint64_t disc_sectors_of(const image_job& job) {
    // The data track is counted from the plan, as it may be longer than the copied piece. Another
    // piece of 235200 bytes with an out_frame of 2352 gives 100 sectors; an out_frame of 0 falls
    // back to RAW_FRAME, which avoids a division by zero.
    uint64_t frames = 0;
    for (const layout_file& file : job.layout.files)
        for (const file_piece& piece : file.pieces)
            frames += piece.data_track ? job.plan.track_sectors : piece.out_frame ? piece.bytes() / piece.out_frame
                                                                                  : piece.bytes() / RAW_FRAME;
#ifdef TIVOKA_TEST_HOOKS
    // The tests' build may count an audio program of any length after the tracks
    // ($TIVOKA_MORE_AUDIO_SECTORS), so that a disc of 80 or 100 minutes takes no gigabyte.
    if (const char* more = std::getenv("TIVOKA_MORE_AUDIO_SECTORS")) frames += std::strtoull(more, nullptr, 10);
#endif
    return frames;
}

bool copy_image(opened_archive& original, image_job& job, staged_files& staged, image_failure& failure) {
    for (size_t f = 0; f < job.layout.files.size(); ++f) {
        image_file_copy copy(original.disc.track, job.layout, f, job.sums, failure.copy_problem);
        const stage_result result = staged.write(job.layout.files[f].path, copy);
        // Here the content could not be produced, and the details are in copy_problem; other
        // failures are the staged file's own.
        if (result == stage_result::content_failed) return fail(failure, image_failure::copy);
        if (result != stage_result::written) {
            failure.error = staged.error();
            return fail(failure, image_failure::staging);
        }
    }
    if (job.form == image_form::iso) return true;
    const std::string sheet = sheet_text(job.layout, job.layout.data_sectors);
    text_content content(sheet);
    if (staged.write(job.output, content) != stage_result::written) {
        failure.error = staged.error();
        return fail(failure, image_failure::staging);
    }
    return true;
}

bool open_staged_archive(const image_job& job, const staged_files& staged, disc_file_source& archive,
                         image_failure& failure) {
    failure.proof_problem = image_proof_failure();
    if (read_disc_archive(staged.staged_path(job.output), "CG.KWZ", archive, failure.proof_problem.reason) ==
        disc_open::opened)
        return true;
    failure.proof_problem.kind = image_proof_failure::unreadable;
    return fail(failure, image_failure::proof);
}

bool write_new_archive(image_job& job, staged_files& staged, disc_file_source& staged_archive, new_archive& made,
                       image_failure& failure) {
    if (!plan_image(staged_archive, job.map, job.hybrid, job.layout.data_sectors, made.length(), job.plan,
                    failure.plan_problem))
        return fail(failure, image_failure::plan);
    const image_plan& plan = job.plan;
    // Counted again because it depends on the plan just made.
    job.disc_sectors = disc_sectors_of(job);
    // Sectors count from 0, so a disc of N sectors ends at N - 1 and a count of
    // LAST_ADDRESSABLE_SECTOR + 1 still fits.
    if (job.form == image_form::cue && job.disc_sectors > LAST_ADDRESSABLE_SECTOR + 1)
        return fail(failure, image_failure::past_addresses);
    image_sectors sectors(job.layout, staged);
    auto staging_failed = [&] {
        failure.error = sectors.error();
        return fail(failure, image_failure::staging);
    };
    if (!sectors.begin(plan.old_first + plan.old_sectors - 1) || !sectors.grow_to(plan.track_sectors)) return staging_failed();
    // Sums already held stay, and added sectors start at 0. Each write below must renew its
    // sector's sum, as prove_staged_image is handed them.
    job.sums.sectors.resize(size_t(plan.track_sectors), 0);
    const uint64_t archive_end = plan.archive_first + plan.archive_sectors - 1;
    std::vector<uint8_t> data, now;
    const uint64_t old_last = plan.old_first + plan.old_sectors - 1;
    // The sectors of a run a piece at a time, so that a moved archive is never held whole.
    auto write_piece = [&](uint64_t first, uint64_t count) {
        data.assign(size_t(count) * SECTOR, 0);
        // `now` stays zero where nothing is read: for a moved archive, and past the original's
        // end. With 1000 original sectors, a piece of 512 at 900 reads 100 and leaves 412 zero.
        now.assign(data.size(), 0);
        // Each sector as it is, the new archive's bytes over it.
        const uint64_t held = first < plan.original_sectors ? std::min(count, plan.original_sectors - first) : 0;
        uint64_t bad = 0;
        if (held && plan.place != archive_place::moved &&
            !read_disc_sectors(staged_archive.track, first, uint32_t(held), now.data(), &bad))
            return false;
        // Starting from the present bytes keeps those of the last sector that lie past the
        // archive's end.
        data = now;
        const uint64_t from = (first - plan.archive_first) * SECTOR;
        // The inner min stops the unsigned subtraction from wrapping when a piece starts past the
        // archive's end. For an archive of 5000 bytes, one sector at offset 4096 takes 904 bytes,
        // and one at 6144 takes none.
        const uint64_t length = std::min<uint64_t>(count * SECTOR, plan.archive_bytes - std::min(from, plan.archive_bytes));
        if (length && made.read(from, data.data(), uint32_t(length)) != int64_t(length)) return false;
        // Only the sectors whose bytes change are made again (and on growth the old last
        // one, whose end marks move), so that every other keeps its frame as it is.
        for (uint64_t k = 0; k < count;) {
            // The comparison comes last because `now` holds only zeros for a moved archive or past
            // the original's end: there, a new sector of zeros would look unchanged and be left
            // out.
            auto differs = [&](uint64_t i) {
                const uint64_t s = first + i;
                return s >= plan.original_sectors || plan.place == archive_place::moved ||
                       (plan.place == archive_place::grown && s == old_last) ||
                       std::memcmp(data.data() + i * SECTOR, now.data() + i * SECTOR, SECTOR) != 0;
            };
            if (!differs(k)) {
                ++k;
                continue;
            }
            uint64_t end = k + 1;
            while (end < count && differs(end)) ++end;
            if (!sectors.write(first + k, end - k, data.data() + k * SECTOR, plan.archive_first, archive_end)) return false;
            for (uint64_t i = k; i < end; ++i)
                job.sums.sectors[size_t(first + i)] = crc_of(0, data.data() + i * SECTOR, SECTOR);
            k = end;
        }
        return true;
    };
    // A run of 1300 sectors goes in pieces of 512, 512 and 276.
    constexpr uint64_t PIECE_SECTORS = 512;  // 1 MB
    for (const sector_range& run : changed_sectors(plan, made))
        for (uint64_t done = 0; done < run.count; done += PIECE_SECTORS)
            if (!write_piece(run.first + done, std::min(PIECE_SECTORS, run.count - done))) return staging_failed();
    // Written after the archive, so a sector in both ends up with the plan's bytes and their sum.
    for (const auto& [s, bytes] : plan.changed) {
        if (!sectors.write(s, 1, bytes.data(), 0, UINT64_MAX)) return staging_failed();
        job.sums.sectors[size_t(s)] = crc_of(0, bytes.data(), SECTOR);
    }
    // copy_image wrote the sheet for layout.data_sectors, so it still holds if the track kept that
    // length.
    if (job.form == image_form::cue && plan.track_sectors != job.layout.data_sectors) {
        const std::string sheet = sheet_text(job.layout, plan.track_sectors);
        text_content content(sheet);
        if (staged.rewrite(job.output, content) != stage_result::written) {
            failure.error = staged.error();
            return fail(failure, image_failure::staging);
        }
    }
    return true;
}

bool write_bridge(const image_job& job, staged_files& staged, image_failure& failure) {
    if (job.form != image_form::cue) return true;
    // This takes the final plan's track length, so it must follow write_new_archive.
    const std::string bridge = sheet_text(job.layout, job.plan.track_sectors, staged.folder_name() + "/");
    text_content content(bridge);
    if (staged.write_bridge(content) == stage_result::written) return true;
    failure.error = staged.error();
    return fail(failure, image_failure::staging);
}

bool prove_staged_image(const image_job& job, const staged_files& staged, const disc_track& original,
                        disc_file_source& back, image_failure& failure) {
    if (prove_image(staged.staged_path(job.output), original, job.layout, job.plan, job.map, job.sums, back,
                    failure.proof_problem))
        return true;
    return fail(failure, image_failure::proof);
}
