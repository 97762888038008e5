/*
 * Turns option table entries into the settings structs the disk, name and tape formats read. Flag
 * bytes become bools, other values are copied as they are, and only the T64 directory size is
 * checked.
 */
#include "panels/format_options.h"

namespace vellum::panels {

using loader::Option;

// The interleave and extended DOS values are copied without any range check.
formats::DiskOptions disk_options(const loader::OptionTable& options) {
    formats::DiskOptions disk;
    disk.put_files_on_dir_track = options[Option::PutFilesOnDirTrack] != 0;
    disk.interleave_d64 = options[Option::InterleaveD64];
    disk.interleave_d71 = options[Option::InterleaveD71];
    disk.default_extended_dos = options[Option::DefaultExtendedDos];
    disk.wipe_deleted_files = options[Option::WipeDeletedFiles] != 0;
    disk.auto_detect_dos = options[Option::AutoDetectDos] != 0;
    return disk;
}

formats::C64NameOptions c64_name_options(const loader::OptionTable& options) {
    formats::C64NameOptions names;
    names.show_lowercase = options[Option::ShowLowercase] != 0;
    names.long_dest_names = options[Option::LongDestNames] != 0;
    names.long_file_names = options[Option::LongFileNames] != 0;
    return names;
}

formats::TapeOptions tape_options(const loader::OptionTable& options) {
    formats::TapeOptions tape;
    const int size = options.word(Option::T64DirectorySize);
    // A size of 0, or one above kMaxSlots, falls back to the default directory size.
    tape.directory_size =
        size == 0 || size > formats::t64::kMaxSlots ? formats::t64::kDefaultDirectorySize : size;
    tape.auto_expand = options[Option::AutoExpandT64] != 0;
    return tape;
}

}  // namespace vellum::panels
