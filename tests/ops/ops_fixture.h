/*
 * Provides the fixture shared by the image creation, format and sub-directory tests. OpsTest gives
 * each test a fresh scratch directory under the system temporary path and owns an OpsPrompter. The
 * prompter logs every title, message and question it is shown and answers from fields and queues
 * the test fills in beforehand. ScriptedRandom and id_source feed the random source from a queue,
 * so created images get a known identifier. Helpers run the external cc1541 tool for reference
 * images and open an image the way a panel does, so tests can compare descriptors and rows.
 */
#pragma once
// Shared by the image creation, format and sub-directory tests: a scratch
// directory, a scripted random source, a prompter that records and answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../formats/interop_tools.h"
#include "formats/image_file.h"
#include "ops/create_image.h"
#include "ops/image_prompter.h"

namespace vellum::ops::test {

namespace fs = std::filesystem;
using formats::test::have_tool;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;

// Answers the values given, in order; 0 once they run out.
struct ScriptedRandom {
    // Held through a shared_ptr, so each function made by source() shares this queue; values
    // pushed after source() was called are still drawn.
    std::shared_ptr<std::deque<std::uint32_t>> values =
        std::make_shared<std::deque<std::uint32_t>>();
    RandomSource source() const {
        auto v = values;
        // Draws the front value modulo bound; an empty queue gives 0, and a bound of 0 gives 0
        // without dividing.
        return [v](std::uint32_t bound) {
            std::uint32_t value = 0;
            if (!v->empty()) {
                value = v->front();
                v->pop_front();
            }
            return bound == 0 ? 0 : value % bound;
        };
    }
};

// The draws that give an identifier: a letter is (0, index), a digit (300, digit).
inline RandomSource id_source(const std::string& id) {
    ScriptedRandom r;
    // Each character takes two draws; for example, "A7" queues 0, 0, 300 and 7.
    for (const char c : id) {
        if (c >= 'A' && c <= 'Z') {
            r.values->push_back(0);
            r.values->push_back(static_cast<std::uint32_t>(c - 'A'));
        } else {
            r.values->push_back(300);
            r.values->push_back(static_cast<std::uint32_t>(c - '0'));
        }
    }
    // The returned function keeps the queue alive through the shared pointer after r goes out of
    // scope.
    return r.source();
}

// Answers every ImagePrompter callback without user input: questions are logged in the public
// vectors below and answered from the fields a test sets.
class OpsPrompter final : public ImagePrompter {
  public:
    struct Message {
        std::string title;
        std::vector<std::string> lines;
    };
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        // message and ask both log into messages, so a test can search one list for any text
        // shown.
        messages.push_back({std::string(title), lines});
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines, bool) override {
        messages.push_back({std::string(title), lines});
        return ask_answer;
    }
    // Progress reports are dropped.
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        // Answers the extended-DOS question with -1 and false every time.
        return {-1, false};
    }
    void begin_work(std::string_view title, const std::vector<std::string>& lines) override {
        work.push_back({std::string(title), lines});
    }
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        // Every existence question is logged by name and gets the same answer, kCancel unless a
        // test sets another.
        exists_asked.emplace_back(name);
        return exists_answer;
    }
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        names_asked.push_back(request);
        // Once the queued answers run out, the reply is {true, "", false}.
        if (name_answers.empty()) {
            return {true, "", false};
        }
        formats::NameAnswer a = name_answers.front();
        name_answers.erase(name_answers.begin());
        return a;
    }

    bool confirm_format(FormatQuestion& question) override {
        // The question is logged before check_value is set, so the logged copy holds the value the
        // caller sent.
        formats_asked.push_back(question);
        question.check_value = format_check;
        return format_answer;
    }
    bool ask_subdirectory(SubdirQuestion& question) override {
        subdirs_asked.push_back(question);
        // With no queued answer the question is declined; otherwise the name and tracks come from
        // the front answer, which is then removed.
        if (subdir_answers.empty()) {
            return false;
        }
        question.name = subdir_answers.front().name;
        question.tracks = subdir_answers.front().tracks;
        subdir_answers.erase(subdir_answers.begin());
        return true;
    }

    std::vector<FormatQuestion> formats_asked;
    bool format_answer = true;
    bool format_check = false;
    std::vector<SubdirQuestion> subdirs_asked;
    std::vector<SubdirQuestion> subdir_answers;
    std::vector<Message> messages;
    std::vector<Message> work;
    std::vector<std::string> exists_asked;
    std::vector<formats::NameRequest> names_asked;
    std::vector<formats::NameAnswer> name_answers;
    formats::OverwriteAnswer exists_answer = formats::OverwriteAnswer::kCancel;
    bool ask_answer = true;
};

class OpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain '/', so it is replaced to keep the name a single path
        // component.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id plus the test name keeps parallel runs and different tests apart;
        // remove_all then clears anything a previous run left.
        dir_ =
            fs::temp_directory_path() / ("vellum_ops_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are added back to the top directory first, so remove_all can clear it
        // after a test made it read-only; errors are ignored.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The directory's names, so that stray temporaries are seen.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        // Sorted, so tests can compare the listing against a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // cc1541's blank image with the name TEST and the given identifier.
    std::vector<std::uint8_t> cc1541_blank(const std::string& flags, const std::string& id,
                                           const std::string& name) {
        const std::string out = path(name);
        // Runs cc1541 under a 20-second timeout with the disk name test; the flags are passed
        // through unchanged.
        run("timeout 20 cc1541 -q " + flags + " -n test -i " + quote(id) + " " + quote(out));
        std::vector<std::uint8_t> bytes = read_host_file(out);
        // The tool's output is deleted after reading, so it never shows up in listing().
        fs::remove(out);
        return bytes;
    }

    // The descriptor a panel has after opening the image (BAM read, DOS kind detected).
    static formats::DiskImage open_image(const std::string& file) {
        files::FileTable table;
        formats::DiskImage image;
        // Fills the descriptor in the order a panel uses: detection, priming from the detected
        // value, geometry, then a directory read; the rows are discarded.
        const formats::Detection detection = formats::detect_container(table, file.c_str());
        formats::prime_image_descriptor(image, detection.value);
        formats::set_image_geometry(image, image.type);
        formats::SectorBuffer buffer;
        formats::DiskOptions options;
        options.auto_detect_dos = true;
        formats::QuietPrompter quiet;
        std::vector<formats::PanelEntry> rows;
        formats::read_disk_directory(table, file.c_str(), image, buffer, options, quiet, rows);
        return image;
    }
    static std::vector<formats::PanelEntry> rows_of(const std::string& file,
                                                    formats::DiskImage& image) {
        files::FileTable table;
        formats::SectorBuffer buffer;
        formats::DiskOptions options;
        options.auto_detect_dos = true;
        formats::QuietPrompter quiet;
        std::vector<formats::PanelEntry> rows;
        // Reads with automatic DOS detection into the caller's image, so that descriptor is
        // updated as well as the rows returned.
        formats::read_disk_directory(table, file.c_str(), image, buffer, options, quiet, rows);
        return rows;
    }

    fs::path dir_;
    OpsPrompter prompter_;
};

}  // namespace vellum::ops::test
