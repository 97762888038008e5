/*
 * Runs the screen saver's modules. Each module is a plain struct whose step draws one frame into
 * the CellScreen and returns the milliseconds until its next frame; frame 0 tells it to set up
 * from scratch. make_saver_module builds a module from the settings, and step_saver_module
 * dispatches through the variant. SaverSession ties these together: it picks a module with
 * next_saver_module and starts it, which clears the screen and resets the frame count. It then
 * steps the module on each advance and, in random mode, swaps modules once their minutes are up. A
 * single SaverRandom, seeded once per session, feeds every random choice.
 */
#include "ui/saver_modules.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vellum::ui {

namespace {

using loader::Option;
using platform::Cell;
using platform::CellScreen;

constexpr Cell kDark{' ', 0x00};
constexpr int64_t kMinuteMs = 60000;

constexpr std::array<const char*, kSaverModuleCount> kModuleNames = {
    "Blank", "Star field", "Worms", "Falling PETSCII", "Bouncing clock", "READY prompt", "Life"};

// The limits here are what saver_parameter checks against. An option with no entry in this table
// is passed through unchecked.
constexpr std::array<SaverParameter, 16> kParameters = {{
    {Option::SaverStarCount, SaverModuleKind::StarField, 10, 200},
    {Option::SaverStarSpeed, SaverModuleKind::StarField, 1, 9},
    {Option::SaverWormCount, SaverModuleKind::Worms, 1, 20},
    {Option::SaverWormLength, SaverModuleKind::Worms, 2, 60},
    {Option::SaverWormSpeed, SaverModuleKind::Worms, 1, 9},
    {Option::SaverPetsciiDensity, SaverModuleKind::FallingPetscii, 1, 100},
    {Option::SaverPetsciiSpeed, SaverModuleKind::FallingPetscii, 1, 9},
    {Option::SaverPetsciiTrail, SaverModuleKind::FallingPetscii, 1, 24},
    {Option::SaverClockSpeed, SaverModuleKind::BouncingClock, 1, 9},
    {Option::SaverClockDate, SaverModuleKind::BouncingClock, 0, 1},
    {Option::SaverReadyBlink, SaverModuleKind::ReadyPrompt, 0, 1},
    {Option::SaverReadyColours, SaverModuleKind::ReadyPrompt, 0, 1},
    {Option::SaverLifeDensity, SaverModuleKind::Life, 5, 90},
    {Option::SaverLifeSpeed, SaverModuleKind::Life, 1, 20},
    {Option::SaverLifeReseed, SaverModuleKind::Life, 10, 250},
    {Option::SaverLifeWrap, SaverModuleKind::Life, 0, 1},
}};

// Parameter options are numbered consecutively from SaverStarCount, so subtracting it gives an
// index into the settings' saver_parameters array and the loader's defaults array.
constexpr size_t kFirstParameter = static_cast<size_t>(Option::SaverStarCount);

size_t parameter_slot(Option option) {
    return static_cast<size_t>(option) - kFirstParameter;
}

// Speeds 1 to 9 as frame times of 200 down to 40 milliseconds.
int speed_delay(int speed) {
    // Out-of-range speeds are clamped first, so speed 0 gives 200 ms and speed 12 gives 40 ms.
    // Speed 5 gives 220 - 100 = 120 ms.
    return 220 - 20 * std::clamp(speed, 1, 9);
}

// Bounds-checked, so modules can draw partly off screen without checking coordinates themselves.
void put(CellScreen& screen, int col, int row, uint8_t ch, uint8_t attr) {
    if (screen.contains(col, row)) {
        screen.at(col, row) = Cell{ch, attr};
    }
}

void put_text(CellScreen& screen, int col, int row, std::string_view text, uint8_t attr) {
    for (char c : text) {
        put(screen, col++, row, static_cast<uint8_t>(c), attr);
    }
}

// Bright colours the moving things take in turn.
constexpr std::array<uint8_t, 7> kBrightColours = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x09, 0x0F};

// Big digits three cells wide and five high; '#' a full block.
constexpr std::array<const char*, 10> kDigitRows = {
    "###"
    "# #"
    "# #"
    "# #"
    "###",
    "  #"
    "  #"
    "  #"
    "  #"
    "  #",
    "###"
    "  #"
    "###"
    "#  "
    "###",
    "###"
    "  #"
    "###"
    "  #"
    "###",
    "# #"
    "# #"
    "###"
    "  #"
    "  #",
    "###"
    "#  "
    "###"
    "  #"
    "###",
    "###"
    "#  "
    "###"
    "# #"
    "###",
    "###"
    "  #"
    "  #"
    "  #"
    "  #",
    "###"
    "# #"
    "###"
    "# #"
    "###",
    "###"
    "# #"
    "###"
    "  #"
    "###"};
constexpr int kBigHeight = 5;

// Draws "HH:MM" in big digits; a blank in the text leaves a digit's place empty.
void draw_big_time(CellScreen& screen, int col, int row, std::string_view text, uint8_t attr) {
    for (char c : text) {
        if (c == ':') {
            // The colon is two dots, on the second and fourth of the five rows, and takes two
            // columns: one drawn and one gap.
            put(screen, col, row + 1, 0xDB, attr);
            put(screen, col, row + 3, 0xDB, attr);
            col += 2;
            continue;
        }
        if (c >= '0' && c <= '9') {
            const char* glyph = kDigitRows[static_cast<size_t>(c - '0')];
            for (int r = 0; r < kBigHeight; ++r)
                for (int x = 0; x < 3; ++x)
                    if (glyph[r * 3 + x] == '#')
                        put(screen, col + x, row + r, 0xDB, attr);
        }
        // Three cells of digit plus one gap. A blank also advances four cells, which keeps " 1:05"
        // aligned like "11:05".
        col += 4;
    }
}

// Counts what draw_big_time advances, minus the trailing gap. For example, "12:34" is 4 + 4 + 2 +
// 4 + 4 = 18, less one gives 17. Empty text gives 0.
int big_text_width(std::string_view text) {
    int width = 0;
    for (char c : text)
        width += c == ':' ? 2 : 4;
    return std::max(width - 1, 0);
}

// CP437 characters close to the C64's graphic characters.
constexpr std::array<uint8_t, 20> kPetsciiGlyphs = {0x03, 0x04, 0x05, 0x06, 0xB0, 0xB1, 0xB2,
                                                    0xB3, 0xC4, 0xC5, 0xDA, 0xBF, 0xC0, 0xD9,
                                                    0xDC, 0xDD, 0xDE, 0xDF, 0xFE, 0x07};

// One glyph in three is a capital letter A to Z; the rest come from the table.
uint8_t petscii_glyph(SaverRandom& random) {
    if (random.below(3) == 0)
        return static_cast<uint8_t>('A' + random.below(26));
    return kPetsciiGlyphs[static_cast<size_t>(
        random.below(static_cast<int>(kPetsciiGlyphs.size())))];
}

}  // namespace

const std::array<const char*, kSaverModuleCount>& saver_module_names() {
    return kModuleNames;
}

const std::array<SaverParameter, 16>& saver_parameter_table() {
    return kParameters;
}

int saver_parameter_default(Option option) {
    return loader::kSaverParameterDefaults[parameter_slot(option)];
}

// A stored value outside the parameter's low..high limits gives the loader default instead. For
// example, a star count of 5 against a low limit of 10 gives the default.
int saver_parameter(const loader::MirroredSettings& settings, Option option) {
    const int value = settings.saver_parameters[parameter_slot(option)];
    for (const SaverParameter& p : kParameters)
        if (p.option == option)
            return value < p.low || value > p.high ? saver_parameter_default(option) : value;
    return value;
}

SaverRandom::SaverRandom(uint64_t seed) {
    // One round of splitmix so that near seeds start far apart.
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Folds the 64-bit mix into the 32-bit state.
    state_ = static_cast<uint32_t>(z ^ (z >> 32));
    // Xorshift stuck at zero would return zero forever, so a zero state is replaced with a fixed
    // nonzero value.
    if (state_ == 0)
        state_ = 0x6D2B79F5u;
}

uint32_t SaverRandom::next() {
    uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return x;
}

int SaverRandom::below(int n) {
    if (n <= 0)
        return 0;
    // The modulo gives 0..n-1 for any positive n.
    return static_cast<int>(next() % static_cast<uint32_t>(n));
}

uint64_t clock_seed(int64_t milliseconds, const std::tm& local) {
    // Packs the wall clock into one number, counting seconds with each coarser field scaled up, so
    // that two runs at different times give different values.
    const uint64_t wall = static_cast<uint64_t>(local.tm_sec) +
                          60u * (static_cast<uint64_t>(local.tm_min) +
                                 60u * (static_cast<uint64_t>(local.tm_hour) +
                                        24u * (static_cast<uint64_t>(local.tm_yday) +
                                               366u * static_cast<uint64_t>(local.tm_year))));
    return static_cast<uint64_t>(milliseconds) * 0x100000001B3ULL ^ wall;
}

// --- Blank

int BlankSaver::step(CellScreen& screen, SaverRandom&, int64_t frame, const SaverNow&) {
    // Clears once and then only waits. The minute-long delay may be shortened by the session when
    // a module switch is due.
    if (frame == 0)
        screen.clear(kDark);
    return static_cast<int>(kMinuteMs);
}

// --- Star field

StarFieldSaver::StarFieldSaver(const loader::MirroredSettings& settings)
    : count(saver_parameter(settings, Option::SaverStarCount)),
      speed(saver_parameter(settings, Option::SaverStarSpeed)) {}

int StarFieldSaver::step(CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow&) {
    // A star starts at a random x and y in -1000..1000. At the start it may be at any depth from 1
    // to 1000; after that, replacements start at the far plane.
    const auto fresh = [&random](bool anywhere) {
        Star s;
        s.x = random.below(2001) - 1000;
        s.y = random.below(2001) - 1000;
        s.z = anywhere ? 1 + random.below(1000) : 1000;
        return s;
    };
    if (frame == 0) {
        stars.clear();
        for (int i = 0; i < count; ++i)
            stars.push_back(fresh(true));
    }
    // Erases only last frame's cells rather than clearing the whole screen.
    for (const auto& [col, row] : drawn)
        put(screen, col, row, ' ', 0x00);
    drawn.clear();
    const int half_cols = screen.cols() / 2;
    const int half_rows = screen.rows() / 2;
    for (Star& s : stars) {
        // Frame 0 draws the initial positions without moving. After that, depth drops by six per
        // speed step; speed 5 takes 30 off each 50 ms frame.
        if (frame > 0)
            s.z -= speed * 6;
        // Perspective divide. With 80 columns, half_cols is 40, so x = 500 lands at column 60 at
        // depth 1000. At depth 500 it lands at column 80, which is off screen, so the star is
        // replaced.
        int col = half_cols + s.x * half_cols / std::max(s.z, 1);
        int row = half_rows + s.y * half_rows / std::max(s.z, 1);
        if (s.z < 10 || !screen.contains(col, row)) {
            s = fresh(false);
            // A fresh star is at depth 1000, so dividing without the guard is fine here.
            col = half_cols + s.x * half_cols / s.z;
            row = half_rows + s.y * half_rows / s.z;
        }
        // Glyph and colour go by depth band: over 600, over 300, over 120, and nearest.
        const uint8_t ch = s.z > 600 ? 0xFA : s.z > 300 ? 0xF9 : s.z > 120 ? '+' : '*';
        const uint8_t attr = s.z > 600 ? 0x08 : s.z > 300 ? 0x07 : 0x0F;
        put(screen, col, row, ch, attr);
        drawn.emplace_back(col, row);
    }
    return 50;
}

// --- Worms

WormsSaver::WormsSaver(const loader::MirroredSettings& settings)
    : count(saver_parameter(settings, Option::SaverWormCount)),
      length(saver_parameter(settings, Option::SaverWormLength)),
      speed(saver_parameter(settings, Option::SaverWormSpeed)) {}

int WormsSaver::step(CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow&) {
    const int cols = screen.cols();
    const int rows = screen.rows();
    // The screen was cleared by start_module, so each worm starts as one cell at a random place,
    // heading in one of four directions, with colours taken in turn.
    if (frame == 0) {
        worms.clear();
        for (int i = 0; i < count; ++i) {
            Worm w;
            w.cells.emplace_back(random.below(cols), random.below(rows));
            const int way = random.below(4);
            w.dx = way == 0 ? 1 : way == 1 ? -1 : 0;
            w.dy = way == 2 ? 1 : way == 3 ? -1 : 0;
            w.attr = kBrightColours[static_cast<size_t>(i) % kBrightColours.size()];
            worms.push_back(w);
        }
    }
    for (Worm& w : worms) {
        // Now and then a turn to the left or right.
        if (random.below(100) < 20) {
            const int dx = w.dx;
            if (random.below(2) == 0) {
                w.dx = -w.dy;
                w.dy = dx;
            } else {
                w.dx = w.dy;
                w.dy = -dx;
            }
        }
        auto [col, row] = w.cells.front();
        // Reverses a component that would leave the screen before the head moves.
        if (col + w.dx < 0 || col + w.dx >= cols)
            w.dx = -w.dx;
        if (row + w.dy < 0 || row + w.dy >= rows)
            w.dy = -w.dy;
        // A worm squeezed into one cell of width or height stays put.
        if (col + w.dx >= 0 && col + w.dx < cols)
            col += w.dx;
        if (row + w.dy >= 0 && row + w.dy < rows)
            row += w.dy;
        // The old head is redrawn as a body cell, and the new head is drawn at the front.
        put(screen, w.cells.front().first, w.cells.front().second, 0xB1, w.attr);
        w.cells.emplace_front(col, row);
        put(screen, col, row, 0x02, w.attr);
        // Trims the tail back to the configured length; this matters only once the worm has grown
        // that long.
        while (static_cast<int>(w.cells.size()) > length) {
            const auto [tail_col, tail_row] = w.cells.back();
            w.cells.pop_back();
            // Left alone when the worm's own body still covers the cell.
            if (std::find(w.cells.begin(), w.cells.end(), std::make_pair(tail_col, tail_row)) ==
                w.cells.end())
                put(screen, tail_col, tail_row, ' ', 0x00);
        }
    }
    return speed_delay(speed);
}

// --- Falling PETSCII

FallingPetsciiSaver::FallingPetsciiSaver(const loader::MirroredSettings& settings)
    : density(saver_parameter(settings, Option::SaverPetsciiDensity)),
      speed(saver_parameter(settings, Option::SaverPetsciiSpeed)),
      trail(saver_parameter(settings, Option::SaverPetsciiTrail)) {}

int FallingPetsciiSaver::step(CellScreen& screen, SaverRandom& random, int64_t frame,
                              const SaverNow&) {
    const int cols = screen.cols();
    const int rows = screen.rows();
    // Also rebuilds the per-column heads when the column count changes, so the indexing below
    // stays in range.
    if (frame == 0 || static_cast<int>(heads.size()) != cols)
        heads.assign(static_cast<size_t>(cols), -1);
    for (int col = 0; col < cols; ++col) {
        int& head = heads[static_cast<size_t>(col)];
        if (head < 0) {
            // About `density` columns in a hundred start within eight frames.
            if (random.below(800) < density)
                head = 0;
            else
                continue;
        } else {
            // An active column's head moves down one row per frame.
            ++head;
        }
        if (head < rows) {
            put(screen, col, head, petscii_glyph(random), 0x0F);
        }
        // The cell just above the head is recoloured, leaving its glyph in place.
        if (head - 1 >= 0 && head - 1 < rows)
            screen.at(col, head - 1).attr = 0x09;
        // Dims the middle of the trail. With trail 8 that is head - 4, and the cell at head - 8 is
        // erased. The head - 1 check keeps short trails (1 or 2) from overwriting the cell just
        // recoloured.
        const int dim = head - (trail + 1) / 2;
        if (dim >= 0 && dim < rows && dim < head - 1)
            screen.at(col, dim).attr = 0x01;
        const int gone = head - trail;
        if (gone >= 0 && gone < rows)
            put(screen, col, gone, ' ', 0x00);
        // The column is freed only once the erase point has reached the last row, so the head runs
        // past the bottom while its trail drains.
        if (gone >= rows - 1)
            head = -1;
    }
    return speed_delay(speed);
}

// --- Bouncing clock

BouncingClockSaver::BouncingClockSaver(const loader::MirroredSettings& settings)
    : speed(saver_parameter(settings, Option::SaverClockSpeed)),
      date(saver_parameter(settings, Option::SaverClockDate) != 0),
      twenty_four_hour(settings.clock_24_hour != 0) {}

int BouncingClockSaver::step(CellScreen& screen, SaverRandom& random, int64_t frame,
                             const SaverNow& now) {
    int hour = now.local.tm_hour;
    std::string_view suffix;
    // In 12-hour mode, hour 0 becomes 12 am and 13 becomes 1 pm.
    if (!twenty_four_hour) {
        suffix = hour >= 12 ? "pm" : "am";
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    char time_text[8];
    // Hours below ten get a leading blank in 12-hour mode, so the text keeps its five characters
    // and its width.
    std::snprintf(time_text, sizeof time_text,
                  hour < 10 && !twenty_four_hour ? " %d:%02d" : "%02d:%02d", hour,
                  now.local.tm_min);
    char date_text[32] = "";
    if (date)
        std::strftime(date_text, sizeof date_text, "%a %d %b %Y", &now.local);
    const int time_width = big_text_width(time_text);
    // The box is wide enough for the big time plus a space and the suffix, or for the date,
    // whichever is wider. For example, "12:34" with "pm" gives 17 + 1 + 2 = 20.
    const int width =
        std::max(time_width + (suffix.empty() ? 0 : 1 + static_cast<int>(suffix.size())),
                 static_cast<int>(std::string_view(date_text).size()));
    const int height = kBigHeight + (date ? 2 : 0);
    // The clock's top-left may be anywhere from 0 to room inclusive; on a screen smaller than the
    // box this is 0.
    const int room_cols = std::max(screen.cols() - width, 0);
    const int room_rows = std::max(screen.rows() - height, 0);
    if (frame == 0) {
        col = random.below(room_cols + 1);
        row = random.below(room_rows + 1);
        dx = random.below(2) == 0 ? 1 : -1;
        dy = random.below(2) == 0 ? 1 : -1;
        attr = kBrightColours[static_cast<size_t>(random.below(7))];
    } else {
        bool bounced = false;
        // The direction flips before the step, so the clock turns at the edge instead of stopping
        // for a frame.
        if (col + dx < 0 || col + dx > room_cols) {
            dx = -dx;
            bounced = true;
        }
        if (row + dy < 0 || row + dy > room_rows) {
            dy = -dy;
            bounced = true;
        }
        // The clamp keeps the position inside the room even after a resize has shrunk it.
        col = std::clamp(col + dx, 0, room_cols);
        row = std::clamp(row + dy, 0, room_rows);
        if (bounced)
            attr = kBrightColours[(static_cast<size_t>(frame) / 7 + 1) % kBrightColours.size()];
    }
    // The whole screen is redrawn each frame because the clock moves as a block.
    screen.clear(kDark);
    draw_big_time(screen, col, row, time_text, attr);
    if (!suffix.empty())
        put_text(screen, col + time_width + 1, row + kBigHeight - 1, suffix, attr);
    if (date)
        put_text(screen, col, row + kBigHeight + 1, date_text, static_cast<uint8_t>(attr & 0x07));
    // Speed 1 gives 550 ms and speed 9 gives 150 ms.
    return 600 - 50 * std::clamp(speed, 1, 9);
}

// --- READY prompt

ReadyPromptSaver::ReadyPromptSaver(const loader::MirroredSettings& settings)
    : blink(saver_parameter(settings, Option::SaverReadyBlink) != 0),
      c64_colours(saver_parameter(settings, Option::SaverReadyColours) != 0) {}

int ReadyPromptSaver::step(CellScreen& screen, SaverRandom& random, int64_t, const SaverNow& now) {
    static constexpr std::string_view kReady = "READY.";
    const int room_cols = std::max(screen.cols() - static_cast<int>(kReady.size()), 0);
    const int room_rows = std::max(screen.rows() - 2, 0);
    // Minutes are counted from the module's start because now.ms is relative to it, so the first
    // step always places the prompt.
    const int64_t this_minute = now.ms / kMinuteMs;
    if (this_minute != minute) {
        // A new place each minute, never the one it had.
        const int old_col = col;
        const int old_row = row;
        // Up to eight tries for a place that differs from the old one. On the first placement,
        // minute is -1, so the first try is taken.
        for (int tries = 0; tries < 8; ++tries) {
            col = random.below(room_cols + 1);
            row = random.below(room_rows + 1);
            if (minute < 0 || col != old_col || row != old_row)
                break;
        }
        minute = this_minute;
    }
    const uint8_t attr = c64_colours ? 0x19 : 0x07;
    screen.clear(Cell{' ', attr});
    put_text(screen, col, row, kReady, attr);
    const int64_t half = now.ms % 1000;
    // With blinking on, the cursor shows in the first half of each second.
    if (!blink || half < 500)
        put(screen, col, row + 1, 0xDB, attr);
    // Sleeps until the next half-second or minute boundary. For example, at ms 61200, to_minute is
    // 58800 and to_blink is 300, so it waits 300 ms.
    const int64_t to_minute = kMinuteMs - now.ms % kMinuteMs;
    const int64_t to_blink = 500 - now.ms % 500;
    return static_cast<int>(blink ? std::min(to_blink, to_minute) : to_minute);
}

// --- Life

LifeSaver::LifeSaver(const loader::MirroredSettings& settings)
    : density(saver_parameter(settings, Option::SaverLifeDensity)),
      speed(saver_parameter(settings, Option::SaverLifeSpeed)),
      reseed_after(saver_parameter(settings, Option::SaverLifeReseed)),
      wrap(saver_parameter(settings, Option::SaverLifeWrap) != 0) {}

std::vector<uint8_t> life_next_generation(const std::vector<uint8_t>& cells, int cols, int rows,
                                          bool wrap) {
    std::vector<uint8_t> next(cells.size(), 0);
    // A size that disagrees with cols × rows gives an all-dead world of cells' size.
    if (cols <= 0 || rows <= 0 || cells.size() != static_cast<size_t>(cols) * rows)
        return next;
    const auto alive = [&](int c, int r) {
        if (wrap) {
            // Neighbour offsets are only -1..cols, so adding one width before the modulo is enough
            // to wrap.
            c = (c + cols) % cols;
            r = (r + rows) % rows;
        } else if (c < 0 || c >= cols || r < 0 || r >= rows) {
            return 0;
        }
        return cells[static_cast<size_t>(r) * cols + c] != 0 ? 1 : 0;
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int neighbours = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (dr != 0 || dc != 0)
                        neighbours += alive(c + dc, r + dr);
            const size_t i = static_cast<size_t>(r) * cols + c;
            // A survivor ages by one, stopping at 255; a birth starts at age 1. Every other cell
            // stays 0.
            if (cells[i] != 0 && (neighbours == 2 || neighbours == 3))
                next[i] = static_cast<uint8_t>(std::min(cells[i] + 1, 255));
            else if (cells[i] == 0 && neighbours == 3)
                next[i] = 1;
        }
    }
    return next;
}

int LifeSaver::step(CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow&) {
    // Compares alive versus dead only, so ageing cells do not hide a still world.
    const auto same_life = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](uint8_t x, uint8_t y) { return (x != 0) == (y != 0); });
    };
    const auto seed = [&]() {
        cols = screen.cols();
        rows = screen.rows();
        cells.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
        for (uint8_t& c : cells)
            c = random.below(100) < density ? 1 : 0;
        previous.clear();
        generation = 0;
    };
    // A screen of a new size reseeds, because the cell grid is indexed by the old cols and rows.
    if (frame == 0 || cols != screen.cols() || rows != screen.rows()) {
        seed();
    } else {
        std::vector<uint8_t> next = life_next_generation(cells, cols, rows, wrap);
        // A world gone still or blinking between two states starts anew.
        const bool stuck = same_life(next, cells) || same_life(next, previous);
        previous = std::move(cells);
        cells = std::move(next);
        // Reseeds after reseed_after generations even if the world is still active.
        if (++generation >= reseed_after || stuck)
            seed();
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const uint8_t age = cells[static_cast<size_t>(r) * cols + c];
            // Newborn cells get one colour and older cells another.
            screen.at(c, r) =
                age == 0 ? kDark : Cell{0xFE, age == 1 ? uint8_t{0x0A} : uint8_t{0x02}};
        }
    }
    // Speed is in generations per second: 20 gives 50 ms.
    return 1000 / std::clamp(speed, 1, 20);
}

// --- Modules and the session

SaverModule make_saver_module(SaverModuleKind kind, const loader::MirroredSettings& settings) {
    switch (kind) {
        case SaverModuleKind::Blank:
            return BlankSaver{};
        case SaverModuleKind::StarField:
            return StarFieldSaver(settings);
        case SaverModuleKind::Worms:
            return WormsSaver(settings);
        case SaverModuleKind::FallingPetscii:
            return FallingPetsciiSaver(settings);
        case SaverModuleKind::BouncingClock:
            return BouncingClockSaver(settings);
        case SaverModuleKind::ReadyPrompt:
            return ReadyPromptSaver(settings);
        case SaverModuleKind::Life:
            return LifeSaver(settings);
    }
    // Reached only for a kind outside the enumerators.
    return BlankSaver{};
}

int step_saver_module(SaverModule& module, CellScreen& screen, SaverRandom& random, int64_t frame,
                      const SaverNow& now) {
    // Calls whichever module the variant holds, keeping its state in place between frames.
    return std::visit([&](auto& m) { return m.step(screen, random, frame, now); }, module);
}

SaverChoice saver_choice(const loader::MirroredSettings& settings) {
    SaverChoice choice;
    choice.random = settings.saver_module_choice != 0;
    // A module time of 0 is taken as one minute.
    choice.minutes = settings.saver_module_minutes == 0 ? 1 : settings.saver_module_minutes;
    for (size_t i = 0; i < choice.selected.size(); ++i)
        choice.selected[i] = settings.saver_modules[i] != 0;
    return choice;
}

SaverModuleKind next_saver_module(const SaverChoice& choice, SaverRandom& random, int current) {
    std::vector<int> selected;
    for (int i = 0; i < kSaverModuleCount; ++i)
        if (choice.selected[static_cast<size_t>(i)])
            selected.push_back(i);
    if (selected.empty())
        return SaverModuleKind::Blank;
    // Without random, the first selected module runs for the whole session.
    if (!choice.random)
        return static_cast<SaverModuleKind>(selected.front());
    // Removes the current module only when another remains. For example, selected {1, 3} with
    // current 1 leaves only 3.
    if (selected.size() > 1)
        std::erase(selected, current);
    return static_cast<SaverModuleKind>(
        selected[static_cast<size_t>(random.below(static_cast<int>(selected.size())))]);
}

SaverSession::SaverSession(const loader::MirroredSettings& settings, uint64_t seed)
    : settings_(settings), choice_(saver_choice(settings)), random_(seed) {}

// Resetting frame_ to 0 makes the new module set itself up, and the clear gives it a dark screen
// to draw on.
void SaverSession::start_module(CellScreen& screen, int64_t now_ms, int current) {
    kind_ = next_saver_module(choice_, random_, current);
    module_ = make_saver_module(kind_, settings_);
    module_started_ms_ = now_ms;
    frame_ = 0;
    screen.clear(kDark);
}

int SaverSession::advance(CellScreen& screen, int64_t now_ms, const std::tm& local) {
    // In random mode each module runs this long, measured from its own start.
    const int64_t module_ms = choice_.minutes * kMinuteMs;
    if (!started_) {
        started_ = true;
        // The first call starts a module with current -1, which matches no index, so every
        // selected module is a candidate.
        start_module(screen, now_ms, -1);
    } else if (choice_.random && now_ms - module_started_ms_ >= module_ms) {
        start_module(screen, now_ms, static_cast<int>(kind_));
    }
    SaverNow now;
    // Modules see time since their own start, which ReadyPromptSaver relies on for its minutes.
    now.ms = now_ms - module_started_ms_;
    now.local = local;
    int64_t delay = step_saver_module(module_, screen, random_, frame_, now);
    ++frame_;
    ++frames_;
    if (choice_.random)
        delay = std::min(delay, module_started_ms_ + module_ms - now_ms);
    // At least 1 ms, so the caller never spins on a zero wait.
    return static_cast<int>(std::max<int64_t>(delay, 1));
}

}  // namespace vellum::ui
