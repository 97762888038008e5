#pragma once
// What the disk formats need from a front end: tell, ask, choose, show progress.
// The UI implements it; tests replace it with a recorder.
#include <string>
#include <string_view>
#include <vector>

namespace vellum::formats {

// Byte that starts an inline markup pair in program texts ("\xF7" "C" centres a line).
inline constexpr char kMarkup = '\xF7';

// A radio list with one check box, as the DOS-type question needs.
struct ChoiceRequest {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> items;
    int selected = 0;
    std::string check_label;
    bool check_value = false;
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    // An attention box (title empty) or a titled warning with the given lines.
    virtual void message(std::string_view title, const std::vector<std::string>& lines) = 0;
    // A yes/no question; true for yes.
    virtual bool ask(std::string_view title, const std::vector<std::string>& lines,
                     bool default_yes) = 0;
    virtual void progress(int done, int total) = 0;
    // Returns the chosen item index, or -1 when cancelled (Esc). May change check_value.
    virtual int choose(ChoiceRequest& request) = 0;
};

// Says nothing and takes every default; for batch use, benchmarks and fuzzing.
class QuietPrompter final : public Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(int, int) override {}
    int choose(ChoiceRequest&) override { return -1; }
};

}  // namespace vellum::formats
