/*
 * Tests for the host-file helpers. parse_mounts turns mount-table text into a drive list lettered
 * from C, and drive_of_path finds which of those drives holds a path. errno values become
 * critical-error codes, names and records. lstat results become DOS-style attribute bits, and
 * drive_space reports free and total bytes. The attribute and space tests touch the real
 * filesystem, through a temporary directory and the root mount.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace vellum::platform {
namespace {

TEST(HostFiles, MountListFromFixture) {
    // Of these eleven entries only four survive. sysfs, proc, devpts, cgroup2, the squashfs loop
    // mount and tmpfs on /run are dropped, while tmpfs on /tmp is kept. The "\040" in the USB path
    // is the table's octal escape for a space.
    const char* text =
        "sysfs /sys sysfs rw,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "/dev/sda2 / ext4 rw,relatime 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sda3 /home ext4 rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "/dev/loop1 /snap/core/1 squashfs ro 0 0\n"
        "/dev/sdc1 /home xfs rw 0 0\n";
    const std::vector<Drive> drives = parse_mounts(text);
    // Root comes first and gets C even though the table lists it fourth, so the other drives
    // follow in table order as D, E and F.
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[1].root, "/media/usb stick");
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[2].root, "/tmp");
    EXPECT_EQ(drives[3].root, "/home");
    // The second /home mount replaces the first entry in place, so it keeps index 3 and letter F
    // rather than taking a new slot.
    EXPECT_EQ(drives[3].fs_type, "xfs");  // mounted over
    EXPECT_EQ(drives[3].letter, 'F');

    // A drive matches only on a path-component boundary. "/homework" shares its first characters
    // with "/home" but has no slash after them, so it falls back to root (index 0). A relative
    // path matches nothing and gives -1.
    EXPECT_EQ(drive_of_path(drives, "/home/user/x.d64"), 3);
    EXPECT_EQ(drive_of_path(drives, "/home"), 3);
    EXPECT_EQ(drive_of_path(drives, "/homework"), 0);
    EXPECT_EQ(drive_of_path(drives, "/media/usb stick/a"), 1);
    EXPECT_EQ(drive_of_path(drives, "/"), 0);
    EXPECT_EQ(drive_of_path(drives, "relative"), -1);
}

// One root plus forty mounts would make 41 drives, but the list is capped at kMaxDrives. Letters
// run from C, and the last one asserted is Z, which makes the cap 24 letters, C through Z.
TEST(HostFiles, AtMostTwentyFourDrives) {
    std::string text = "/dev/root / ext4 rw 0 0\n";
    for (int i = 0; i < 40; ++i) {
        text += "/dev/x /mnt/m" + std::to_string(i) + " ext4 rw 0 0\n";
    }
    const std::vector<Drive> drives = parse_mounts(text);
    ASSERT_EQ(drives.size(), static_cast<std::size_t>(kMaxDrives));
    EXPECT_EQ(drives.back().letter, 'Z');
}

// The drive list always starts with root as C, even with no root line, and an empty table still
// yields that one drive.
TEST(HostFiles, RootIsADriveEvenWhenTheTableLacksIt) {
    const std::vector<Drive> drives = parse_mounts("/dev/sdb1 /media/usb vfat rw 0 0\n");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[1].root, "/media/usb");
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drive_of_path(drives, "/home/user"), 0);
    ASSERT_EQ(parse_mounts("").size(), 1u);
}

// The second argument says whether the failing operation was a write. It splits EIO into write
// fault (10) and read fault (11), and EROFS on a write gives code 0. An errno with no mapping,
// like EACCES, gets 13, the generic name.
TEST(HostFiles, CriticalErrorsFromErrno) {
    EXPECT_EQ(critical_error_code(EROFS, true), 0);
    EXPECT_EQ(critical_error_name(critical_error_code(EROFS, true)), "Disk write protected");
    for (int e : {ENXIO, ENODEV, ENOMEDIUM}) {
        EXPECT_EQ(critical_error_name(critical_error_code(e, false)), "Drive not ready");
        EXPECT_TRUE(is_device_error(e));
    }
    EXPECT_EQ(critical_error_name(critical_error_code(EIO, false)), "Read fault");
    EXPECT_EQ(critical_error_name(critical_error_code(EIO, true)), "Write fault");
    EXPECT_EQ(critical_error_code(EACCES, false), 13);
    EXPECT_EQ(critical_error_name(13), "Unknown I/O error");
    EXPECT_FALSE(is_device_error(ENOENT));
    const char* names[] = {"Disk write protected", "Unknown unit",       "Drive not ready",
                           "Unknown command",      "CRC error",          "Bad structure info",
                           "Seek error",           "Unknown media type", "Sector not found",
                           "Out of paper",         "Write fault",        "Read fault",
                           "General failure",      "Unknown I/O error"};
    for (int code = 0; code <= 13; ++code) {
        EXPECT_EQ(critical_error_name(code), names[code]);
    }
    // Drive index 1 in the list is D:, drive number 3.
    const CriticalError error = critical_error_from_errno(EIO, true, 1);
    EXPECT_EQ(error.code, 10);
    EXPECT_EQ(error.drive, 3);
    // 0x3A holds drive 3 in the high four bits and code 10 (0xA) in the low four.
    EXPECT_EQ(error.record(), 0x3A);
}

// Mode 0755 makes run.sh executable. A plain file reports only the archive bit, and set_read_only
// adds or removes the read-only bit on top of it.
TEST(HostFiles, AttributesFromLstat) {
    const vellum::testing::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string base = dir.path();
    std::ofstream(base + "/plain.prg") << "x";
    std::ofstream(base + "/.hidden") << "x";
    std::ofstream(base + "/run.sh") << "x";
    ::chmod((base + "/run.sh").c_str(), 0755);
    ::mkdir((base + "/sub").c_str(), 0755);
    ASSERT_EQ(::symlink("sub", (base + "/link").c_str()), 0);

    HostAttributes a;
    ASSERT_EQ(host_attributes(base + "/plain.prg", a), 0);
    EXPECT_EQ(a.dos_bits(), kAttrArchive);
    EXPECT_FALSE(a.executable);
    ASSERT_EQ(set_read_only(base + "/plain.prg", true), 0);
    ASSERT_EQ(host_attributes(base + "/plain.prg", a), 0);
    EXPECT_EQ(a.dos_bits(), kAttrArchive | kAttrReadOnly);
    ASSERT_EQ(set_read_only(base + "/plain.prg", false), 0);
    ASSERT_EQ(host_attributes(base + "/plain.prg", a), 0);
    EXPECT_FALSE(a.read_only);

    ASSERT_EQ(host_attributes(base + "/.hidden", a), 0);
    EXPECT_TRUE(a.hidden);
    ASSERT_EQ(host_attributes(base + "/run.sh", a), 0);
    EXPECT_TRUE(a.executable);
    // The trailing slash still resolves to the directory, and a directory reports only the
    // directory bit, not archive.
    ASSERT_EQ(host_attributes(base + "/sub/", a), 0);
    EXPECT_EQ(a.dos_bits(), kAttrDirectory);
    ASSERT_EQ(host_attributes(base + "/link", a), 0);  // the link itself, not its target
    // A symlink is reported as the system bit on the link itself, so it is not a directory even
    // though its target is.
    EXPECT_TRUE(a.system);
    EXPECT_FALSE(a.directory);
    EXPECT_EQ(host_attributes(base + "/missing", a), -1);

    // A synthetic stat with no file behind it. "." and ".." begin with a dot but are not hidden,
    // unlike ".hidden" above.
    struct stat st {};
    st.st_mode = S_IFDIR | 0755;
    EXPECT_FALSE(attributes_from_stat(st, "..").hidden);
    EXPECT_FALSE(attributes_from_stat(st, ".").hidden);
}

// Reads the real root filesystem, so only sanity bounds are checked. A path that does not exist
// fails with -1.
TEST(HostFiles, SpaceOfTheRootDrive) {
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
    ASSERT_EQ(drive_space("/", free_bytes, total_bytes), 0);
    EXPECT_GT(total_bytes, 0u);
    EXPECT_LE(free_bytes, total_bytes);
    EXPECT_EQ(drive_space("/no/such/place", free_bytes, total_bytes), -1);
}

}  // namespace
}  // namespace vellum::platform
