#pragma once
// What the disk formats need from a front end: tell, ask, the DOS-type
// question, show progress. The screen side implements it and lays out the
// boxes; tests replace it with a recorder.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::formats {

// Byte that starts an inline markup pair in program texts ("\xF7" "C" centres a line).
inline constexpr char kMarkup = '\xF7';

// Why the 40-track DOS type is asked for.
enum class DosQuestionReason {
    kAutoDetectOff,  // the setting says always ask
    kUndetermined,   // scores tied, or none positive
};

// The DOS-type question of a 40-track D64, as plain data.
struct ExtendedDosQuestion {
    DosQuestionReason reason = DosQuestionReason::kUndetermined;
    std::array<int, 3> scores{};  // Speed, Dolphin, ProLogic
    int preselected = 0;          // the best layout, Speed DOS when none is positive
    bool auto_detect = false;     // the auto-detect check box as it starts
};

struct ExtendedDosAnswer {
    int chosen = -1;           // 0-2, or -1 when cancelled
    bool auto_detect = false;  // the check box as the user left it
};

// A name asked for in a text field, with an optional check box.
struct NameRequest {
    std::string title;
    std::vector<std::string> lines;  // above the field
    std::string name;                // the field as it starts
    int max_length = 68;
    bool host_name = false;   // a host name or path, edited as the UTF-8 it is
    std::string check_label;  // empty: no check box
    bool check_value = false;
};

struct NameAnswer {
    bool cancelled = true;
    std::string name;
    bool check_value = false;
};

// The answer to "the destination exists, overwrite?".
enum class OverwriteAnswer {
    kYes,
    kNo,
    kAll,  // yes, and do not ask again for this operation
    kCancel,
};

// A question answered by a key: any key yes, N no, Esc cancel; with an
// optional check box.
enum class QuestionAnswer {
    kYes,
    kNo,
    kCancel,
};
struct QuestionRequest {
    std::string title;
    std::vector<std::string> lines;
    std::string check_label;  // empty: no check box
    bool check_value = false;
};

// A radio list of numbered choices.
struct ChoiceQuestion {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> items;
    int selected = 0;
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    // An attention box (title empty) or a titled warning with the given lines.
    virtual void message(std::string_view title, const std::vector<std::string>& lines) = 0;
    // A yes/no question; true for yes.
    virtual bool ask(std::string_view title, const std::vector<std::string>& lines,
                     bool default_yes) = 0;
    // A progress window with its title and one line of text; done >= total
    // (or total <= 0) closes it.
    virtual void progress(std::string_view title, std::string_view text, int done, int total) = 0;
    virtual ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion& question) = 0;

    // A box that stays while work runs, until end_work.
    virtual void begin_work(std::string_view, const std::vector<std::string>&) {}
    virtual void end_work() {}
    // True when the user asked to stop the running work (Esc).
    virtual bool cancel_requested() { return false; }
    // Without a front end the offered name and check box are taken as they are.
    virtual NameAnswer ask_name(const NameRequest& request) {
        return NameAnswer{false, request.name, request.check_value};
    }
    // Without a front end nothing is overwritten.
    virtual OverwriteAnswer ask_file_exists(std::string_view) { return OverwriteAnswer::kCancel; }
    // Without a front end the answer is yes and the check box stays.
    virtual QuestionAnswer ask_question(QuestionRequest&) { return QuestionAnswer::kYes; }
    // A question with Yes, No and Cancel buttons (Esc cancels); without a
    // front end the preselected button.
    virtual QuestionAnswer ask_yes_no_cancel(std::string_view, const std::vector<std::string>&,
                                             bool default_yes) {
        return default_yes ? QuestionAnswer::kYes : QuestionAnswer::kNo;
    }
    // The chosen item, or -1 when cancelled; without a front end the preselected one.
    virtual int ask_choice(const ChoiceQuestion& question) { return question.selected; }
};

// Says nothing and takes every default, over any prompter interface built on
// this one; for batch use, benchmarks and fuzzing.
template <class Interface>
class QuietOf : public Interface {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion& question) override {
        return ExtendedDosAnswer{-1, question.auto_detect};
    }
};

class QuietPrompter final : public QuietOf<Prompter> {};

}  // namespace vellum::formats
