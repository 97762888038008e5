#pragma once
// The destination side of a conversion, one class per destination format:
// the name, the creation, the block writes and the finisher. Containers are
// changed in memory and put on the disk once (commit), by a temporary file
// renamed over the old one or, for a new container, a new file that takes
// its name only when complete; host files are written the same way one by one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/container_lock.h"
#include "formats/image_io.h"
#include "ops/convert_engine.h"

namespace vellum::ops {

// One file on its way to the destination.
struct DestFile {
    std::string name;  // C64 name, PETSCII
    std::string type_text;
    std::uint8_t type_byte = 0x82;
    std::uint8_t record_length = 0;
    bool empty = false;
    bool separator = false;  // a 0-block disk entry, entry only
};

enum class DestStatus {
    kOk,
    kSkip,    // this file is passed over (message shown)
    kPassed,  // passed over without a word: nothing to write (empty files)
    kEndRun,  // the run ends (message shown)
};

// What the engine hands every destination.
struct DestContext {
    ConvertEnv& env;
    ConvertSettings& settings;
    bool auto_names = false;
    bool overwrite_all = false;   // "A" in the exists box: for the rest of the run
    int tagged_files = 1;         // slots a new tape gets beside its directory size
    bool separate_files = false;  // the run's choice: each file into a container of its own
    int files_left = 1;           // files of the run not yet begun, this one included
    bool from_host = false;       // the source is a host directory (P00 letters are all P)
    bool moving = false;          // a move: kept for undo as "moved N files in"
    // The run's container locks: an existing container is locked before it
    // is read and stays locked until it has been replaced.
    files::LockSet* locks = nullptr;
    // True when the next destination write may go ahead (the test seam).
    bool write_allowed() { return !env.write_allowed || env.write_allowed(); }
};

class Destination {
  public:
    virtual ~Destination() = default;
    virtual DestStatus begin(DestFile& file) = 0;
    // kEndRun with the message shown when the block cannot be written.
    virtual DestStatus write(std::span<const std::uint8_t> block) = 0;
    virtual DestStatus finish() = 0;
    // Drops the file being written: its blocks freed, its bytes cut back.
    virtual void abandon() = 0;
    // Puts the container on the disk. 0 done; 1 failed (message shown, the
    // file on the disk unchanged). Host files commit in finish().
    virtual int commit() { return 0; }
    // Reads the n-th finished file (0-based) back from the disk after commit.
    virtual bool read_back(std::size_t n, std::vector<std::uint8_t>& out) = 0;
    // Files finished into this destination.
    virtual std::size_t finished() const = 0;
    // True while a container is open that later files go into too.
    virtual bool is_container() const { return false; }
    // The host file of the container, or of the last host file written.
    virtual std::string path() const = 0;
    // The in-memory container (disk images), for a source on the same file.
    virtual std::shared_ptr<formats::MemoryImage> memory() { return nullptr; }
};

// A new container of `format` named after `first` in `directory`, or a
// host-file destination (P00, BIN). Null when the user declined or it cannot
// be made (status says which; message shown).
std::unique_ptr<Destination> make_destination(DestContext& context, int format,
                                              const std::string& directory, DestFile& first,
                                              DestStatus& status);

// An existing container shown in a panel (disk image, T64, LNX), opened in
// memory; `shared` is the source's copy of the same file, when it is one.
std::unique_ptr<Destination> open_container_destination(
    DestContext& context, const ConvertSide& side, std::shared_ptr<formats::MemoryImage> shared,
    DestStatus& status);

}  // namespace vellum::ops
