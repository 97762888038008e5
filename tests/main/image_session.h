#pragma once
// What the session tests of the image commands share: files put into the
// work directory and read back, a D64 made by cc1541, and the way into it.
#include <fstream>
#include <string>

#include "session_fixture.h"
#include "tests/formats/interop_tools.h"

namespace vellum::testing {

inline std::string shell(const std::string& command) {
    return formats::test::run(command);
}

inline bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class ImageSessionTest : public SessionTest {
  protected:
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    // game.d64 (label "disk", id "id") holding alpha (6 bytes), beta (10
    // bytes) and, when asked, gamma (3 bytes); the program files removed again.
    bool make_disk(bool with_gamma = true) {
        put("a.prg", std::string("\x01\x08"
                                 "AAAA"));
        put("b.prg", std::string("\x01\x08"
                                 "BBBBBBBB"));
        put("c.prg", std::string("\x01\x08"
                                 "C"));
        return shell("cd '" + work_ +
                     "' && timeout 20 cc1541 -q -n disk -i id -f alpha -w a.prg -f beta -w b.prg " +
                     (with_gamma ? "-f gamma -w c.prg " : "") +
                     "game.d64 >/dev/null && rm a.prg b.prg c.prg && echo ok") == "ok\n";
    }
    // Into the only file of the work directory, cursor on its first entry.
    static std::string into_disk() {
        return "key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\n";
    }
};

}  // namespace vellum::testing
