/*
 * Implements an engine prompter interface by passing each of its general calls unchanged to a base
 * formats::Prompter held by reference. Messages, questions, names and progress therefore all
 * appear in the base's boxes, and a subclass overrides only the dialogs its own engine adds. The
 * forwarder keeps no state of its own besides that reference.
 */
#pragma once
// A prompter of one of the engines' interfaces whose plain messages,
// questions, names and progress go to another prompter (the panels' boxes);
// the screen sides of the engines add only their own dialogs.
#include <string>
#include <string_view>
#include <vector>

#include "formats/prompter.h"

namespace vellum::ops {

// Interface must declare every method below as virtual; any further pure methods it has keep this
// class abstract until a subclass defines them.
template <class Interface>
class ForwardingPrompter : public Interface {
  public:
    // Only a reference is stored, so the base prompter must outlive this object.
    explicit ForwardingPrompter(formats::Prompter& base) : base_(base) {}

    void message(std::string_view title, const std::vector<std::string>& lines) override {
        base_.message(title, lines);
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        return base_.ask(title, lines, default_yes);
    }
    void progress(std::string_view title, std::string_view text, int done, int total) override {
        base_.progress(title, text, done, total);
    }
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override {
        return base_.ask_extended_dos(question);
    }
    void begin_work(std::string_view title, const std::vector<std::string>& lines) override {
        base_.begin_work(title, lines);
    }
    void end_work() override { base_.end_work(); }
    bool cancel_requested() override { return base_.cancel_requested(); }
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        return base_.ask_name(request);
    }
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        return base_.ask_file_exists(name);
    }
    // The request goes by non-const reference, so whatever the base writes into it reaches the
    // engine.
    formats::QuestionAnswer ask_question(formats::QuestionRequest& request) override {
        return base_.ask_question(request);
    }
    formats::QuestionAnswer ask_yes_no_cancel(std::string_view title,
                                              const std::vector<std::string>& lines,
                                              bool default_yes) override {
        return base_.ask_yes_no_cancel(title, lines, default_yes);
    }
    int ask_choice(const formats::ChoiceQuestion& question) override {
        return base_.ask_choice(question);
    }

  protected:
    // Protected so subclasses can send their own dialogs' plain parts to the same base.
    formats::Prompter& base_;
};

}  // namespace vellum::ops
