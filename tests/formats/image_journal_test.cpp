/*
 * Exercises ImageJournal as an ImageIo layered over another image: writes and resizes go through
 * the journal, commit makes them stick, and rollback restores the bytes and size the image had.
 * The same three_steps sequence drives the commit, rollback and failure runs, where a FailingImage
 * makes one numbered call of the underlying image fail once, silently or from then on. Each case
 * checks what the commit returns, whether the journal is empty afterwards and what bytes the image
 * holds. A last test repeats commit and rollback over a host file through FileImage.
 */
#include "formats/image_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/image_file.h"
#include "tests/support/temp_dir.h"

namespace vellum::formats {
namespace {

// Each byte is i * 7 cut to 8 bits, so neighbouring bytes differ and any shifted or lost write
// shows; for example, byte 40 is 280 mod 256 = 24.
std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 7);
    }
    return v;
}

const std::vector<std::uint8_t> kFive(5, 0x55);
const std::vector<std::uint8_t> kNine(9, 0x99);

// Three steps: a write, an overlapping write, growth by 16 bytes with a tail.
void three_steps(ImageIo& io) {
    io.write_at(10, kFive);
    io.write_at(12, kNine);
    if (io.resize(io.size() + 16) == 0) {
        io.write_at(io.size() - 4, std::vector<std::uint8_t>(4, 0xEE));
    }
}

// From 64 bytes, the expected image has 0x55 on bytes 10-14, then 0x99 on bytes 12-20. It grows to
// 80 zero-filled bytes and ends with 0xEE on bytes 76-79.
TEST(ImageJournal, CommitKeepsEveryStepAndEmptiesTheJournal) {
    MemoryImage memory(counting(64));
    ImageJournal journal(memory);
    three_steps(journal);
    EXPECT_FALSE(journal.empty());
    ASSERT_EQ(journal.commit(), 0);
    EXPECT_TRUE(journal.empty());
    std::vector<std::uint8_t> want = counting(64);
    std::fill_n(want.begin() + 10, 5, 0x55);
    std::fill_n(want.begin() + 12, 9, 0x99);
    want.resize(80, 0);
    std::fill_n(want.begin() + 76, 4, 0xEE);
    EXPECT_EQ(memory.bytes(), want);
}

TEST(ImageJournal, RollbackRestoresBytesAndSize) {
    MemoryImage memory(counting(64));
    ImageJournal journal(memory);
    three_steps(journal);
    // Shrinking below the earlier writes checks that rollback restores both the bytes cut off and
    // the 64-byte size.
    journal.resize(20);  // a cut: the bytes cut off are kept too
    ASSERT_EQ(journal.rollback(), 0);
    EXPECT_EQ(memory.bytes(), counting(64));
    EXPECT_TRUE(journal.empty());
}

// Whatever call fails, the commit reports it and the image is as before.
TEST(ImageJournal, FailureAtEveryCallLeavesTheImageAsBefore) {
    // Calls of three_steps: 3 writes and 1 resize, then the commit's flush.
    for (int call = 1; call <= 5; ++call) {
        // kOnce makes the chosen call fail with an error, and kSilent makes it claim success with
        // wrong bytes; either way the commit must return 1.
        for (FailMode mode : {FailMode::kOnce, FailMode::kSilent}) {
            FailingImage image(counting(64), call, mode);
            ImageJournal journal(image);
            three_steps(journal);
            EXPECT_EQ(journal.commit(), 1) << "call " << call;
            EXPECT_EQ(image.bytes(), counting(64)) << "call " << call;
            EXPECT_TRUE(journal.empty());
        }
    }
}

// The journal cannot see the silent failure when the write is made; only the commit's read-back
// finds it, returns 1 and restores the image.
TEST(ImageJournal, ASilentlyWrongWriteIsCaughtByTheReadBack) {
    FailingImage image(counting(32), 1, FailMode::kSilent);
    ImageJournal journal(image);
    EXPECT_EQ(journal.write_at(0, kFive), kFive.size());  // claims success
    EXPECT_FALSE(journal.failed());
    EXPECT_EQ(journal.commit(), 1);
    EXPECT_EQ(image.bytes(), counting(32));
}

// Call 2 is the flush, so the first write is already in the image and every restoring call fails
// too. The image stays changed, yet commit still returns 1 and empties the journal.
TEST(ImageJournal, WhenTheRollbackFailsTooTheCommitStillSaysSo) {
    // The write lands, the flush fails, and so does everything after it.
    FailingImage image(counting(32), 2, FailMode::kFromThen);
    ImageJournal journal(image);
    journal.write_at(0, kFive);
    EXPECT_EQ(journal.commit(), 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_NE(image.bytes(), counting(32));
}

// A 5-byte write at 12 of a 16-byte image would end at byte 17. It writes nothing and marks the
// journal failed, and commit then returns 1 with the image untouched.
TEST(ImageJournal, WriteOutsideTheFileFailsTheStep) {
    MemoryImage memory(counting(16));
    ImageJournal journal(memory);
    EXPECT_EQ(journal.write_at(12, kFive), 0u);
    EXPECT_TRUE(journal.failed());
    EXPECT_EQ(journal.commit(), 1);
    EXPECT_EQ(memory.bytes(), counting(16));
}

TEST(ImageJournal, OverAHostFileCommitAndRollback) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/x.d64";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const auto bytes = counting(300);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    files::FileTable table;
    {
        OpenFile file(table, path.c_str(), "R+B");
        ASSERT_TRUE(file.ok());
        FileImage io(table, file.handle(), true);
        ImageJournal journal(io);
        journal.write_at(0, kNine);
        // The first commit must stick, even though the later steps are rolled back.
        ASSERT_EQ(journal.commit(), 0);
        journal.write_at(100, kFive);
        journal.resize(310);
        // Rolling back the write at 100 and the growth to 310 leaves only the committed 0x99 bytes
        // over counting(300).
        ASSERT_EQ(journal.rollback(), 0);
    }
    std::string want(reinterpret_cast<const char*>(counting(300).data()), 300);
    want.replace(0, 9, std::string(9, '\x99'));
    EXPECT_EQ(testing::read_file(path), want);
}

}  // namespace
}  // namespace vellum::formats
