// The dispatch of F3, F4, Alt-F4, 1051/1052 and the open results: internal
// tool or external program (host files only, quoted), the editor's size rule
// and the chaining on the keys the tools answer.
#include "editors/entry_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "formats/container_type.h"
#include "platform/key_codes.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"

namespace vellum::editors {
namespace {

namespace pk = platform;

// Answers every prompt without a user: messages and progress are dropped, ask returns the default
// it was given, and the extended-DOS question gets a value-initialised answer.
class NoPrompter final : public formats::Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool d) override { return d; }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        return {};
    }
};

// Every hook writes a line into calls_, so each test checks what open_entry_viewer dispatched as a
// list of strings, such as "viewer 5" (tool and file size) or "external <command line> <key>".
class Dispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(temp_.path());
        // small.txt holds 5 bytes, which is where "viewer 5" and "editor 5" come from. The big
        // file has 64001 bytes and a quote in its name, so it tests both the editor's size rule
        // and shell quoting.
        std::ofstream(dir_ / "small.txt") << "text\n";
        std::ofstream(dir_ / "it's big.txt") << std::string(64001, 'a');
        // Tool hooks log their name and return the next queued answer, which open_entry_viewer
        // uses as the key to chain to next.
        hooks_.text_viewer = [this](ViewedFile& f) { return tool("viewer", f); };
        hooks_.text_editor = [this](ViewedFile& f) { return tool("editor", f); };
        hooks_.hex_editor = [this](ViewedFile& f) { return tool("hex", f); };
        hooks_.basic_listing = [this](ViewedFile& f) { return tool("basic", f); };
        // Print and disassemble return nothing, so the chain always ends after them.
        hooks_.print = [this](ViewedFile& f) { tool("print", f); };
        hooks_.disassemble = [this](ViewedFile& f) { tool("disassemble", f); };
        hooks_.sector_editor = [this]() { calls_.push_back("sector"); };
        // The external runner gets the full command line and the key that started it, and both end
        // up in the log line.
        hooks_.run_external = [this](const std::string& line, std::uint16_t key) {
            calls_.push_back("external " + line + " " + std::to_string(key));
        };
        request_.where.directory = dir_.string();
        request_.where.host_name = "small.txt";
        // The order is editor, hex editor, viewer, as the expected "external ed", "external hexed"
        // and "external view" lines show for F4, Alt-F4 and F3.
        request_.external = {"ed", "hexed", "view"};
        request_.temp_directory = dir_.string();
    }
    // Logs "name new" when the tool got no io (a new file), otherwise "name <size>". It then pops
    // the front of answers_. An empty queue returns 0, and 0 stops the chain.
    std::uint16_t tool(const std::string& name, ViewedFile& f) {
        calls_.push_back(name + (f.io == nullptr ? " new" : " " + std::to_string(f.io->size())));
        if (answers_.empty()) {
            return 0;
        }
        const std::uint16_t next = answers_.front();
        answers_.erase(answers_.begin());
        return next;
    }
    // Clears calls_ first so the result holds only this dispatch, then runs it with key set on the
    // shared request.
    std::vector<std::string> open(std::uint16_t key) {
        calls_.clear();
        request_.key = key;
        open_entry_viewer(h_.ui, files_, request_, hooks_, state_, prompter_);
        return calls_;
    }
    // Writes straight into the Ui's option array, narrowed to one byte, so the next open sees the
    // change.
    void option(loader::Option which, int value) {
        h_.ui.options[which] = static_cast<std::uint8_t>(value);
    }

    vellum::testing::TempDir temp_;
    std::filesystem::path dir_;
    ui::test::UiHarness h_;
    files::FileTable files_;
    NoPrompter prompter_;
    ViewerHooks hooks_;
    ViewerState state_;
    EntryViewerRequest request_;
    std::vector<std::string> calls_;
    std::vector<std::uint16_t> answers_;
};

using Calls = std::vector<std::string>;

// With the three external options at 0, each key reaches its internal tool. At 1, each reaches its
// command with the path in single quotes. kDiskHexEditCommand on a host file does nothing.
TEST_F(Dispatch, InternalOrExternalByOptionAndOpenResult) {
    option(loader::Option::ExternalViewer, 0);
    option(loader::Option::ExternalTextEditor, 0);
    option(loader::Option::ExternalHexEditor, 0);
    EXPECT_EQ(open(kViewKey), Calls{"viewer 5"});
    EXPECT_EQ(open(kEditKey), Calls{"editor 5"});
    EXPECT_EQ(open(kHexEditKey), Calls{"hex 5"});
    EXPECT_EQ(open(kHexEditCommand), Calls{"hex 5"});
    EXPECT_EQ(open(kDiskHexEditCommand), Calls{});
    option(loader::Option::ExternalViewer, 1);
    option(loader::Option::ExternalTextEditor, 1);
    option(loader::Option::ExternalHexEditor, 1);
    // The expected argument is the directory joined with the name, wrapped in single quotes.
    const std::string path = "'" + (dir_ / "small.txt").string() + "'";
    EXPECT_EQ(open(kViewKey), Calls{"external view " + path + " " + std::to_string(kViewKey)});
    EXPECT_EQ(open(kEditKey), Calls{"external ed " + path + " " + std::to_string(kEditKey)});
    EXPECT_EQ(open(kHexEditKey),
              Calls{"external hexed " + path + " " + std::to_string(kHexEditKey)});
    // "@VIEW", "@EDIT", "@HEX" always take the internal tools.
    EXPECT_EQ(open(kOpenResultView), Calls{"viewer 5"});
    // These open-result keys ignore the external options, which are still set to 1 here.
    EXPECT_EQ(open(kOpenResultEdit), Calls{"editor 5"});
    EXPECT_EQ(open(kOpenResultHex), Calls{"hex 5"});
    // A name with a quote reaches the shell quoted.
    request_.where.host_name = "it's big.txt";
    // A quote inside the name closes the quoting, adds an escaped quote and opens it again, so
    // "it's" becomes 'it'\''s'.
    EXPECT_EQ(open(kViewKey), Calls{"external view '" + dir_.string() + "/it'\\''s big.txt' " +
                                    std::to_string(kViewKey)});
}

// On a D64 panel, kHexEditKey and kDiskHexEditCommand both open the sector editor, and
// kHexEditCommand opens nothing.
TEST_F(Dispatch, DiskImagePanelsGiveAltF4ToTheSectorEditor) {
    request_.where.container_type = formats::kContainerD64;
    EXPECT_EQ(open(kHexEditKey), Calls{"sector"});
    EXPECT_EQ(open(kDiskHexEditCommand), Calls{"sector"});
    EXPECT_EQ(open(kHexEditCommand), Calls{});
}

TEST_F(Dispatch, EntriesOfContainersAndDirectories) {
    // A container entry never goes to an external program.
    option(loader::Option::ExternalViewer, 1);
    // Builds a small T64: a 0x40-byte header with the signature text at its start, one 32-byte
    // directory record, then "DATA" at offset 0x60, where the entry points.
    std::vector<std::uint8_t> tape(0x40 + 32, 0);
    const std::string head = "C64S tape file";
    std::copy(head.begin(), head.end(), tape.begin());
    tape[0x22] = 1;
    std::ofstream(dir_ / "t.t64", std::ios::binary)
        << std::string(tape.begin(), tape.end()) << "DATA";
    request_.where.container_file = "t.t64";
    request_.where.container_type = formats::kContainerT64;
    request_.where.entry.offset = 0x60;
    request_.where.entry.size = 6;
    request_.where.entry.track = 0x08;
    request_.where.entry.sector = 0x01;
    // ExternalViewer is on, yet the entry opens in the internal viewer, whose io has the entry's
    // size of 6 bytes.
    EXPECT_EQ(open(kViewKey), Calls{"viewer 6"});
    // Directories: nothing for F3 and Alt-F4; F4 edits a new file.
    request_.where = {};
    request_.where.directory = dir_.string();
    request_.where.host_name = "sub";
    request_.where.is_directory = true;
    EXPECT_EQ(open(kViewKey), Calls{});
    EXPECT_EQ(open(kHexEditKey), Calls{});
    option(loader::Option::ExternalTextEditor, 0);
    // The editor gets no io for a directory, so it logs "new".
    EXPECT_EQ(open(kEditKey), Calls{"editor new"});
}

// The 64001-byte file is over the size rule and the 5-byte one is under it. Each branch is decided
// by the option and by whether an editor command is set.
TEST_F(Dispatch, LargeFilesAndTheExternalEditor) {
    request_.where.host_name = "it's big.txt";
    option(loader::Option::ExternalTextEditor, 0);
    // Option 136 on without a command: explained, then the internal editor.
    option(loader::Option::ExternalWhenTooLarge, 1);
    request_.external.editor.clear();
    // The queued Enter closes the explanation box, and then the internal editor opens.
    h_.console.key(pk::kKeyEnter);
    EXPECT_EQ(open(kEditKey), Calls{"editor 64001"});
    // With a command: it runs.
    request_.external.editor = "ed";
    EXPECT_EQ(open(kEditKey).size(), 1u);
    // rfind(prefix, 0) == 0 is a prefix test. The rest of the line holds the quoted path and the
    // key.
    EXPECT_EQ(calls_[0].rfind("external ed ", 0), 0u);
    // Option 136 off: asked; Yes runs it, No opens the internal one, Esc nothing.
    option(loader::Option::ExternalWhenTooLarge, 0);
    // Each answer key is queued before open so that the Yes/No question reads it.
    h_.console.key('Y');
    EXPECT_EQ(open(kEditKey).size(), 1u);
    EXPECT_EQ(calls_[0].rfind("external ed ", 0), 0u);
    h_.console.key('N');
    EXPECT_EQ(open(kEditKey), Calls{"editor 64001"});
    h_.console.key(pk::kKeyEsc);
    EXPECT_EQ(open(kEditKey), Calls{});
    // A small file never asks.
    request_.where.host_name = "small.txt";
    EXPECT_EQ(open(kEditKey), Calls{"editor 5"});
}

TEST_F(Dispatch, ToolsChainOnTheKeysTheyAnswer) {
    option(loader::Option::ExternalTextEditor, 0);
    // From F3 the viewer answers kToolEditor, so the editor opens. The editor answers kToolEditor
    // too, which reopens the viewer. That viewer answers 0, which ends the chain.
    answers_ = {kToolEditor, kToolEditor, 0};
    EXPECT_EQ(open(kViewKey), (Calls{"viewer 5", "editor 5", "viewer 5"}));
    answers_ = {kToolPrint};
    EXPECT_EQ(open(kViewKey), (Calls{"viewer 5", "print 5"}));
    answers_ = {kToolDisassembler};
    EXPECT_EQ(open(kHexEditKey), (Calls{"hex 5", "disassemble 5"}));
    // The basic listing uses up the trailing 0, so the chain stops after it.
    answers_ = {kToolBasicListing, 0};
    EXPECT_EQ(open(kViewKey), (Calls{"viewer 5", "basic 5"}));
    // From the viewer, 0x6800 takes the external editor when option 18 is set.
    option(loader::Option::ExternalTextEditor, 1);
    answers_ = {kToolEditor};
    // kOpenResultView forces the internal viewer, but the editor it chains to still follows
    // ExternalTextEditor, so the second call is external.
    const Calls chained = open(kOpenResultView);
    ASSERT_EQ(chained.size(), 2u);
    EXPECT_EQ(chained[1].rfind("external ed ", 0), 0u);
}

}  // namespace
}  // namespace vellum::editors
