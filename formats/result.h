#pragma once
// What a format operation reports: a named code of its module, with the host
// error and the count or position behind it. The operation shows nothing; the
// caller picks the text for the code from the module's text table and shows
// it through its prompter, so the screen and the command line say the same.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/prompter.h"

namespace vellum::formats {

// `Code` is an enum class of one module whose first enumerator, kDone, is
// success.
template <class Code>
struct Result {
    Code code{};
    int error = 0;           // the errno (or files:: error) behind a host failure, else 0
    std::int64_t count = 0;  // rows, slots or a position, where the function says so
    bool ok() const { return code == Code{}; }
};

// A box a caller shows for a result: an attention box when the title is
// empty; nothing at all when there are no lines.
struct Message {
    std::string title;
    std::vector<std::string> lines;
    bool empty() const { return lines.empty(); }
};

inline void tell(Prompter& prompter, const Message& message) {
    if (!message.empty()) {
        prompter.message(message.title, message.lines);
    }
}

inline void tell(Prompter& prompter, const std::vector<Message>& messages) {
    for (const Message& message : messages) {
        tell(prompter, message);
    }
}

}  // namespace vellum::formats
