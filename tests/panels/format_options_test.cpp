// The formats' settings taken from the option table by name.
#include "panels/format_options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "loader/option_index.h"
#include "loader/settings_block.h"

namespace vellum::panels {
namespace {

using loader::Option;

// The program's defaults give the formats' own defaults.
TEST(FormatOptions, DefaultTableGivesTheDefaults) {
    // option_defaults returns the program's default option bytes, and the OptionTable is built
    // over them.
    auto bytes = loader::option_defaults();
    const loader::OptionTable table(bytes);
    const formats::DiskOptions d = disk_options(table);
    EXPECT_FALSE(d.put_files_on_dir_track);
    EXPECT_EQ(d.interleave_d64, 10);
    EXPECT_EQ(d.interleave_d71, 6);
    EXPECT_EQ(d.default_extended_dos, 0);
    EXPECT_FALSE(d.wipe_deleted_files);
    EXPECT_FALSE(d.auto_detect_dos);
    // A default-constructed DiskOptions holds the formats' built-in values, and the defaults read
    // from the table must match them.
    const formats::DiskOptions built_in;
    EXPECT_EQ(d.interleave_d64, built_in.interleave_d64);
    EXPECT_EQ(d.interleave_d71, built_in.interleave_d71);
    EXPECT_EQ(d.auto_detect_dos, built_in.auto_detect_dos);
}

// Each setting comes from its own byte and from no other.
TEST(FormatOptions, EachSettingReadsItsOwnByte) {
    // With an all-zero array every flag reads false and every number 0, so any nonzero value later
    // comes from a byte just set.
    std::array<std::uint8_t, loader::kOptionTableSize> bytes{};
    const loader::OptionTable table(bytes);
    formats::DiskOptions d = disk_options(table);
    EXPECT_FALSE(d.put_files_on_dir_track);
    EXPECT_FALSE(d.wipe_deleted_files);
    EXPECT_FALSE(d.auto_detect_dos);
    EXPECT_EQ(d.interleave_d64, 0);

    // The distinct values 7, 3 and 2 would show up if a setting read the wrong byte. The table is
    // const, yet these writes reach bytes.
    table[Option::PutFilesOnDirTrack] = 1;
    table[Option::InterleaveD64] = 7;
    table[Option::InterleaveD71] = 3;
    table[Option::DefaultExtendedDos] = 2;
    table[Option::WipeDeletedFiles] = 1;
    table[Option::AutoDetectDos] = 1;
    d = disk_options(table);
    EXPECT_TRUE(d.put_files_on_dir_track);
    EXPECT_EQ(d.interleave_d64, 7);
    EXPECT_EQ(d.interleave_d71, 3);
    EXPECT_EQ(d.default_extended_dos, 2);
    EXPECT_TRUE(d.wipe_deleted_files);
    EXPECT_TRUE(d.auto_detect_dos);

    // The name options read the same table. Setting ShowLowercase alone first shows that the two
    // long-name flags do not read its byte.
    formats::C64NameOptions n = c64_name_options(table);
    EXPECT_FALSE(n.show_lowercase);
    EXPECT_FALSE(n.long_dest_names);
    EXPECT_FALSE(n.long_file_names);
    table[Option::ShowLowercase] = 1;
    n = c64_name_options(table);
    EXPECT_TRUE(n.show_lowercase);
    EXPECT_FALSE(n.long_dest_names);
    table[Option::LongDestNames] = 1;
    table[Option::LongFileNames] = 1;
    n = c64_name_options(table);
    EXPECT_TRUE(n.long_dest_names);
    EXPECT_TRUE(n.long_file_names);
}

}  // namespace
}  // namespace vellum::panels
