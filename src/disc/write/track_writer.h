// The new image's data track, written sector by sector from the original's and the
// plan: each sector the plan leaves alone as the original holds it (a raw frame byte for
// byte, without any subchannel after it), each one it changes made whole again, with
// its header's address, its subheader and its error codes (raw_sector.h).
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "disc/write/image_plan.h"
#include "disc/read/sectors.h"
#include "platform/output_file.h"

class track_writer final : public file_content {
public:
    // `archive` is the new archive; `frame` the new image's bytes a sector: 2,048, 2,336
    // or 2,352 (the original's frames, or 2,048 for an ISO image).
    track_writer(disc_track& original, const image_plan& plan, byte_source& archive, uint32_t frame);

    // Every sector of the new track to `sink`: false when the original or the archive
    // cannot be read (failure() says why) or the sink refuses bytes.
    bool write(file_sink& sink) override;
    bool source_failed() const { return source_failed_; }
    const read_failure& failure() const { return failure_; }

private:
    bool write_run(file_sink& sink, uint64_t first, uint32_t count);
    bool archive_data(uint64_t s, uint32_t count, uint8_t* out);
    void rebuild(uint64_t s, const uint8_t* frame, const uint8_t* data, uint8_t* out) const;

    std::vector<uint8_t> data_, frames_, out_;  // a run's data, its original frames, its new ones
    disc_track& original_;
    const image_plan& plan_;
    byte_source& archive_;
    uint32_t frame_;
    uint64_t base_ = 0;            // the sector number the headers give sector 0 of the track
    int mode_ = 1;                 // the track's mode, for sectors the original does not have
    uint8_t last_submode_ = 0x08;  // the archive's last sector's, which marks its end
    bool source_failed_ = false;
    read_failure failure_;
};
