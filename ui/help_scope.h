#pragma once
// The help context a dialog or tool sets for its own life: what F1 showed
// before comes back on every way out.
#include "ui/ui.h"

namespace vellum::ui {

class HelpScope {
  public:
    HelpScope(Ui& ui, HelpContext own) : ui_(ui), saved_(ui.help) { ui.help = own; }
    ~HelpScope() { ui_.help = saved_; }
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;

  private:
    Ui& ui_;
    HelpContext saved_;
};

// The same for the topic alone, for the callers that let the page stay as
// their dialog leaves it.
class HelpTopicScope {
  public:
    HelpTopicScope(Ui& ui, int own_topic) : ui_(ui), saved_(ui.help.topic) {
        ui.help.topic = own_topic;
    }
    ~HelpTopicScope() { ui_.help.topic = saved_; }
    HelpTopicScope(const HelpTopicScope&) = delete;
    HelpTopicScope& operator=(const HelpTopicScope&) = delete;

  private:
    Ui& ui_;
    int saved_;
};

}  // namespace vellum::ui
