// vellum-cli SRC convert g64|d64|sixpack|zipcode [--overwrite] [DEST]: what
// F11 turns a D64, F64, G64, Sixpack set or ZipCode set into, without a
// screen. The choice and the name window take the kind and DEST given; an
// existing destination is replaced only with --overwrite.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "files/names.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "ops/check_report.h"
#include "ops/convert_entry.h"
#include "ops/gcr_convert.h"
#include "ops/zip_convert.h"
#include "platform/cp437.h"
#include "tools/cli_messages.h"

namespace {

using namespace vellum;

constexpr const char* kUsage =
    "usage: vellum-cli SRC convert g64|d64|sixpack|zipcode [--overwrite] [DEST]\n";

// The destination kinds by their word, with the item each stands for in the
// conversion's choice ("N-" and the padding aside).
struct Target {
    std::string_view word;
    std::string_view item;
};
constexpr Target kTargets[] = {
    {"g64", "G64 GCR disk image"},
    {"d64", "D64 with error block"},
    {"sixpack", "ZipCode 6-pack (GCR)"},
    {"zipcode", ""},  // the ZipCode parts, a conversion of its own
};

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Answers the choice with the kind asked for, the name window with the
// destination given, and the overwrite question from --overwrite; messages
// go to standard error.
class ConvertPrompter final : public formats::Prompter {
  public:
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        print_message(title, lines);
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        message(title, lines);
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override {
        return formats::ExtendedDosAnswer{-1, question.auto_detect};
    }
    int ask_choice(const formats::ChoiceQuestion& question) override {
        std::string offered;
        for (std::size_t i = 0; i < question.items.size(); ++i) {
            // "1-G64 GCR disk image  ": the text after the number.
            const std::string_view item = question.items[i];
            const std::string text = trimmed(item.substr(item.find('-') + 1));
            if (text == item_) {
                return static_cast<int>(i);
            }
            for (const Target& t : kTargets) {
                if (t.item == text) {
                    offered += std::string(offered.empty() ? "" : ", ") + std::string(t.word);
                }
            }
        }
        std::fprintf(stderr, "%s: converts to %s only\n", source_.c_str(), offered.c_str());
        refused_ = true;
        return -1;
    }
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        return formats::NameAnswer{false, name_.empty() ? request.name : name_,
                                   request.check_value};
    }
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        if (overwrite_) {
            return formats::OverwriteAnswer::kYes;
        }
        std::fprintf(stderr, "%s exists (--overwrite replaces it)\n",
                     platform::cp437_to_utf8(name).c_str());
        refused_ = true;
        return formats::OverwriteAnswer::kCancel;
    }

    std::string source_;
    std::string item_;  // the choice's item to take
    std::string name_;  // the destination; empty: the name offered
    bool overwrite_ = false;
    bool refused_ = false;
};

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string directory_of(const std::string& path) {
    const std::string base = files::base_name(path);
    const std::string dir = path.substr(0, path.size() - base.size());
    return dir.empty() ? "." : dir;
}

}  // namespace

// Exit status: 0 written, 1 refused or failed (a line on standard error), 2 usage.
int convert_command(int argc, char** argv) {
    const std::string source = argv[1];
    ConvertPrompter prompter;
    std::vector<std::string> words;  // KIND [DEST]
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--overwrite") == 0) {
            prompter.overwrite_ = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    const Target* target = nullptr;
    for (const Target& t : kTargets) {
        if (!words.empty() && t.word == words[0]) {
            target = &t;
        }
    }
    if (target == nullptr || words.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string dest = words.size() == 2 ? words[1] : "";
    // No DEST: beside the source; a directory: the offered name in it.
    std::string dest_dir = directory_of(source);
    if (!dest.empty() && is_directory(dest)) {
        dest_dir = dest;
    } else if (!dest.empty()) {
        dest_dir = directory_of(dest);
        prompter.name_ = dest;
    }
    prompter.source_ = source;
    prompter.item_ = target->item;

    if (struct stat st{}; ::stat(source.c_str(), &st) != 0) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), std::strerror(errno));
        return 1;
    }
    files::FileTable table;
    std::random_device device;
    std::mt19937 random(device());
    ops::ConvertContext context{table, prompter, 10,
                                [&random] { return static_cast<std::uint8_t>(random() & 0xFF); }};
    const ops::ShortcutKind shortcut = ops::shortcut_kind(context, source);
    const bool ask_name = !prompter.name_.empty();
    const std::string_view word = target->word;
    if (word == "zipcode") {
        if (shortcut != ops::ShortcutKind::kImage) {
            std::fprintf(stderr, "%s: only a D64 or X64 converts to ZipCode parts\n",
                         source.c_str());
            return 1;
        }
        const formats::Detection d = formats::detect_container(table, source.c_str());
        const bool forty = d.type() == formats::kContainerD64 && d.has(formats::kDetectFortyTracks);
        return ops::disk_image_to_zipcode(context, source, dest_dir, ask_name, forty) == 0 ? 0 : 1;
    }
    if (shortcut == ops::ShortcutKind::kZipSet) {
        if (word != "d64") {
            std::fprintf(stderr, "%s: a ZipCode set converts to d64 only\n", source.c_str());
            return 1;
        }
        return ops::zipcode_to_disk_image(context, source, dest_dir, ask_name) == 0 ? 0 : 1;
    }
    const ops::GcrConvertResult result = ops::convert_gcr(context, source, dest_dir);
    if (result == ops::GcrConvertResult::kNotGcr) {
        std::fprintf(stderr, "%s: not a D64, F64, G64, Sixpack or ZipCode file\n", source.c_str());
    } else if (result == ops::GcrConvertResult::kCancelled && !prompter.refused_) {
        std::fprintf(stderr, "%s: not converted\n", source.c_str());
    }
    return result == ops::GcrConvertResult::kDone ? 0 : 1;
}
