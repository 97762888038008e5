// A restart after a command with the right panel active inside a D81
// partition, the program trace on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"

namespace {

class RestartSession : public vellum::testing::SessionTest {};

TEST_F(RestartSession, RightPanelInsideAPartitionWithTheTraceOn) {
    const auto bytes = vellum::formats::test::d81_with_partition();
    std::ofstream(work_ + "/disk.d81", std::ios::binary) << std::string(bytes.begin(), bytes.end());
    const std::string script =
        "key Tab\nkey End\nkey Enter\nkey End\nkey Enter\nsnap before\n"
        "type echo ran-$((6*7))\nkey Enter\nsnap after\n"
        "key Home\nkey Enter\nsnap up\n";
    ASSERT_EQ(run(script, "/q /log"), 0) << err_;
    EXPECT_NE(out_.find("ran-42"), std::string::npos) << out_;
    const std::string before = snapshot("before");
    ASSERT_NE(before.find("/w/disk.d81/50 "), std::string::npos) << before;
    // The same screen, the right panel still active inside the partition.
    EXPECT_EQ(snapshot("after"), before);
    const std::string up = snapshot("up");
    EXPECT_EQ(up.find("/w/disk.d81/50 "), std::string::npos) << up;
    EXPECT_NE(up.find("/w/disk.d81 "), std::string::npos) << up;
    // One trace across both runs: one header, then the note of the restart.
    const std::string trace = trace_file();
    const auto count = [&trace](const std::string& text) {
        int n = 0;
        for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Val\xB3 Function \xB3 Message"), 1);
    EXPECT_EQ(count("Program reloaded after shell. Trace continuing"), 1);
    EXPECT_LT(trace.find("Exiting program to shell"),
              trace.find("Program reloaded after shell. Trace continuing"));
}

}  // namespace
