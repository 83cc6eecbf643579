// Output files appear whole or not at all. The bytes go to a file that no name points
// to, and only a complete file takes its name, in one step that replaces whatever had
// the name without opening or following it: so a link or a FIFO planted under the name
// is replaced, a failed write leaves the old file as it was, and a kill at any moment
// leaves each name with the old file or the new one. Temporary names start with
// ".tivoka-", so they never pass for an output file, and an interrupt removes the one
// being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class publish_result {
    published,
    create_failed,  // no file could be made under that name
    write_failed,   // the bytes could not all be written
};

// What publishing keeps from file to file: names whose room is reserved once, so that
// no call allocates, and the reason of the last failure.
struct publisher {
    std::string directory_part;   // the name's directory, "." when it has none
    std::string temporary;        // the temporary name being tried or written
    std::wstring wide_temporary;  // Windows: the wide forms the long-path calls take
    std::wstring wide_name;
    unsigned temporaries_made = 0;
    unsigned long last_failure = 0;  // the system's error number
    bool link_by_descriptor = true;  // Linux: until the kernel first refuses it
};

// Reserves room for names of up to `longest_name` characters.
void reserve_output_names(publisher& out, size_t longest_name);

// Makes `name` a file holding exactly `bytes`, all at once, replacing whatever had the
// name (a file, a link, a FIFO). On failure nothing is left behind and whatever had the
// name is as it was.
publish_result publish_file(publisher& out, const std::string& name, const uint8_t* bytes, size_t length);

// Why the last publish_file failed, in the system's words ("Permission denied").
const char* publish_failure_reason(const publisher& out);

// Where the bytes of a file being written go, in order: false when the system refuses
// them.
struct input_file;

class file_sink {
public:
    virtual bool put(const uint8_t* bytes, size_t length) = 0;
    // Bytes [offset, offset + length) of an open file, which the system may copy without
    // their passing through the process. False when the file cannot be read (`*read_error`
    // the system's error, 0 when it ends first) or the sink refuses them (`*read_error`
    // left as it was).
    virtual bool copy_from(const input_file& file, uint64_t offset, uint64_t length, unsigned long* read_error);

protected:
    ~file_sink() = default;
};

// A file too large to hold in memory, made as it is written: false when what it is made
// from fails (an original that cannot be read), which the content itself says.
class file_content {
public:
    virtual bool write(file_sink& sink) = 0;

protected:
    ~file_content() = default;
};

// A small file held in memory as it is written: a sheet, a journal.
class text_content final : public file_content {
public:
    explicit text_content(const std::string& text) : text_(text) {}
    bool write(file_sink& sink) override { return sink.put(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()); }

private:
    const std::string& text_;
};

// An interrupt, a hang-up or a termination request removes the file being written, and
// the staged files (staged_files.h) but while they are published, then ends the process
// as the system's default handling would. A file-size limit makes writes fail
// rather than end the process.
void install_interrupt_cleanup();

// Shared by the systems' versions: ".tivoka-<file name>-<process>-<count>" beside `name`.
void next_temporary_name(publisher& out, const std::string& name, const char* separators, unsigned long process);
