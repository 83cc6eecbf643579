// The one set of working data shared by the pass, the decoders and the writers.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t RECORD_BUFFER_SIZE = 0x28D00;  // 167,168 bytes
constexpr uint32_t PIXEL_BUFFER_SIZE = 0x4B000;   // 307,200 bytes
constexpr int ENTRY_COUNT = 1551;                 // entry numbers 0 to 1550
constexpr uint32_t INDEX_ENTRY_SIZE = 8;
constexpr uint32_t INDEX_TABLE_SIZE = ENTRY_COUNT * INDEX_ENTRY_SIZE;  // 0x3078
constexpr uint32_t PALETTE_TABLE_SIZE = 512;      // 256 colour words
constexpr uint32_t ARCHIVE_HEADER_LENGTH = 112;

struct archive_reader;  // the platform layer's open archive

// What the current entry gave: its kind (entry_kind.h), whether its file was written
// (or would be, when listing), and what was said about it.
struct entry_outcome {
    int kind = 0;
    bool written = false;
    char note[512] = {};
};

struct extraction_state {
    uint8_t* record = nullptr;   // current record; portraits put an overlay record at byte 16
    uint8_t* pixels = nullptr;   // current image, rows top to bottom, no row padding
    uint8_t* index = nullptr;    // the archive's index table
    // With --frames: a portrait's base picture, and the canvas each frame is drawn on;
    // each the pixel buffer's size.
    uint8_t* frame_base = nullptr;
    uint8_t* frame_canvas = nullptr;
    uint8_t palette[PALETTE_TABLE_SIZE] = {};  // big-endian colour words, never cleared
    std::string output_directory;  // with its trailing separator, or empty
    std::string output_name;       // file name of the bitmap being written; capacity reserved once
    std::string archive_path;      // in drive form, "D:\CG.KWZ", for the messages
    int32_t width = 0;
    int32_t height = 0;
    archive_reader* archive = nullptr;
    uint32_t index_entries = 0;    // whole index entries the archive holds, up to ENTRY_COUNT
    // The record buffer's bytes from offset 0 are not a record that was read: a size-0
    // entry, which decodes them again, gives no picture until a record is read there.
    bool record_unread = false;
    bool entry_failed = false;     // an entry could not be read: the run ends with status 1
    char read_problem[192] = {};   // why the last record was not read, or was cut short
    // How the pictures are given, set once before the pass.
    bool png_files = false;        // as PNG files rather than BMP files
    bool listing = false;          // not written: each entry's outcome goes to the listing
    bool frames = false;           // the other frames of sheets and portraits too (never
                                   // when listing)
    bool gallery = false;          // every picture written is recorded for the gallery
    entry_outcome entry;
};

extern extraction_state extraction;
