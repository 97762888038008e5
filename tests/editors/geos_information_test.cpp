// The GEOS information box without the screen: texts made safe for it, the
// description broken into lines, and the lookups that find nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/geos_information.h"
#include "formats/container_type.h"

namespace vellum::editors {
namespace {

TEST(GeosInformation, TextsKeepOnlyPrintableAscii) {
    EXPECT_EQ(geos_text("geoWrite V2.1"), "geoWrite V2.1");
    // The markup byte never reaches the printer.
    EXPECT_EQ(geos_text("a\xF7"
                        "Cb\x01\x7F\xA0"),
              "a.Cb...");
}

TEST(GeosInformation, DescriptionLines) {
    const struct {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", 10, {}},
        {"short", "One line.", 20, {"One line."}},
        {"carriage returns", "First\rSecond\r", 20, {"First", "Second"}},
        {"a blank line kept", "A\r\rB", 20, {"A", "", "B"}},
        {"wrapped at a blank", "aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
        {"no blank: cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"control bytes", "x\x01y", 10, {"x.y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geos_description_lines(c.text, c.width), c.lines) << c.what;
    }
}

TEST(GeosInformation, LookupsThatFindNothing) {
    formats::GeosInfo info;
    formats::EntryLocation where;
    where.container_type = formats::kContainerD64;
    where.directory = "/nonexistent-directory";
    where.container_file = "none.d64";
    formats::set_image_geometry(where.image, formats::kContainerD64);
    // No GEOS flag: not a GEOS file, nothing opened.
    EXPECT_EQ(read_entry_geos_info(where, info), GeosLookup::kNotGeos);
    // Flagged, but the image cannot be opened.
    where.entry.geos_flag = 1;
    where.entry.info_track = 35;
    EXPECT_EQ(read_entry_geos_info(where, info), GeosLookup::kUnreadable);
    // A ZipCode set holds its sectors packed.
    where.container_type = formats::kContainerZipDisk;
    EXPECT_EQ(read_entry_geos_info(where, info), GeosLookup::kUnreadable);
    EXPECT_EQ(geos_lookup_text(GeosLookup::kNotGeos), "This is not a GEOS file.");
    EXPECT_FALSE(geos_lookup_text(GeosLookup::kOutside).empty());
    EXPECT_FALSE(geos_lookup_text(GeosLookup::kUnreadable).empty());
}

}  // namespace
}  // namespace vellum::editors
