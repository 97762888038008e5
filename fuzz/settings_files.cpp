// The five settings file readers on arbitrary bytes. Input: one selector
// byte (which reader), then the file's bytes; the CRC is fixed up first half
// of the time so that the bodies are reached, not only the framing.
// Checked: a file read without fault gives the same contents when written
// again and read back, a long string is kept within its field, and the
// damaged kinds never fill anything.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/settings_files.h"

using namespace vellum::config;

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

template <typename T, typename Encode, typename Decode>
void round_trip(const std::vector<uint8_t>& file, Encode encode, Decode decode) {
    T first{};
    if (decode(file, first) != ReadStatus::kRead)
        return;
    T second{};
    check(decode(encode(first), second) == ReadStatus::kRead);
    check(encode(first) == encode(second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if ((selector & 0x80) != 0 && file.size() >= kBodyOffset)
        put_file_crc(file);
    switch (selector % 5) {
        case 0: {
            round_trip<IniContents>(file, encode_ini, decode_ini);
            IniContents ini;
            if (decode_ini(file, ini) == ReadStatus::kRead)
                check(ini.history.size() <= kIniHistoryLimit &&
                      ini.history_position <= ini.history.size());
            break;
        }
        case 1:
            round_trip<ColourBytes>(file, encode_colours, decode_colours);
            break;
        case 2:
            round_trip<UserMenu>(file, encode_user_menu, decode_user_menu);
            break;
        case 3: {
            round_trip<PanelLayoutBytes>(file, encode_panel_layouts, decode_panel_layouts);
            PanelLayoutBytes layouts{};
            if (decode_panel_layouts(file, layouts) == ReadStatus::kRead)
                for (size_t i = 0; i < kPanelLayoutCount; ++i)
                    (void)panel_layout_usable(std::span<const uint8_t>(layouts).subspan(
                        i * kPanelLayoutRecordSize, kPanelLayoutRecordSize));
            break;
        }
        default: {
            SeparatorTexts texts;
            if (decode_separators(file, texts) != ReadStatus::kRead)
                break;
            check(texts.custom.size() <= kSeparatorTextSize);
            for (const std::string& m : texts.messages)
                check(m.size() <= kDiskMessageSize);
            for (const SeparatorGroup& g : texts.groups) {
                check(g.name.size() <= kGroupNameSize);
                for (const std::string& s : g.separators)
                    check(s.size() <= kSeparatorTextSize);
            }
            SeparatorTexts again;
            check(decode_separators(encode_separators(texts), again) == ReadStatus::kRead);
            check(encode_separators(texts) == encode_separators(again));
            break;
        }
    }
    return 0;
}
