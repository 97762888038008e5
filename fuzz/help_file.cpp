// The help file reader on any bytes: loading, then every page of every topic.
#include <cstddef>
#include <cstdint>

#include "ui/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellum::ui;
    MemoryHelpSource source(std::span<const uint8_t>(data, size));
    HelpFile file;
    // Stops on any status other than kOk. The third argument is passed as 1u << 24 = 16777216.
    if (load_help_file(source, file, 1u << 24) != HelpStatus::kOk) {
        return 0;
    }
    for (int topic = 0; topic < kHelpTopics; ++topic) {
        const HelpTopic& t = file.topics[static_cast<size_t>(topic)];
        // Topics marked kNoDirectory have no pages and are skipped.
        if (t.directory == kNoDirectory) {
            continue;
        }
        // Four pages are read per topic, whatever the file declares, and every result is thrown
        // away.
        for (int page = 0; page < 4; ++page) {
            HelpPage p;
            read_help_page(source, file, topic, page, p);
        }
    }
    for (size_t i = 0; i < file.index.size(); ++i) {
        (void)file.title(i);
    }
    return 0;
}
