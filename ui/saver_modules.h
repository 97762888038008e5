// The screen saver's modules: each a plain struct whose step draws one frame
// into the screen buffer and answers how long until the next one, driven by
// a frame count and the time the caller's event wait supplies. A session
// picks the modules (the first selected one, or a random selected one each
// module time) and keeps them going.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <variant>
#include <vector>

#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "platform/cell_screen.h"

namespace vellum::ui {

enum class SaverModuleKind : uint8_t {
    Blank,
    StarField,
    Worms,
    FallingPetscii,
    BouncingClock,
    ReadyPrompt,
    Life,
};
inline constexpr int kSaverModuleCount = 7;

// The module names in the order of their selection flags (options 210 to 216).
const std::array<const char*, kSaverModuleCount>& saver_module_names();

// One module parameter of options 220 to 236: its limits and the module it
// belongs to; its default is the loader's.
struct SaverParameter {
    loader::Option option;
    SaverModuleKind module;
    int low;
    int high;
};
const std::array<SaverParameter, 16>& saver_parameter_table();
// A parameter's value; one outside its limits counts as the default.
int saver_parameter(const loader::MirroredSettings& settings, loader::Option option);
int saver_parameter_default(loader::Option option);

// A small generator of the modules' random choices (xorshift).
class SaverRandom {
  public:
    explicit SaverRandom(uint64_t seed);
    uint32_t next();
    // 0 to n - 1; 0 when n is not above 0.
    int below(int n);

  private:
    uint32_t state_;
};

// A seed from the clocks: the monotonic milliseconds and the wall clock.
uint64_t clock_seed(int64_t milliseconds, const std::tm& local);

// The time a step is given: milliseconds since its module started, and the
// wall clock.
struct SaverNow {
    int64_t ms = 0;
    std::tm local{};
};

// A blank screen, as the plain saver had it.
struct BlankSaver {
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);
};

struct StarFieldSaver {
    explicit StarFieldSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    struct Star {
        int x = 0;  // -1000 to 1000 across the screen at the far plane
        int y = 0;
        int z = 1000;  // depth, 1000 far to 1 near
    };
    int count;
    int speed;
    std::vector<Star> stars;
    std::vector<std::pair<int, int>> drawn;  // cells to blank before the next frame
};

struct WormsSaver {
    explicit WormsSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    struct Worm {
        std::deque<std::pair<int, int>> cells;  // head first
        int dx = 1;
        int dy = 0;
        uint8_t attr = 0x0A;
    };
    int count;
    int length;
    int speed;
    std::vector<Worm> worms;
};

struct FallingPetsciiSaver {
    explicit FallingPetsciiSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    int density;
    int speed;
    int trail;
    std::vector<int> heads;  // per column: the row of the falling head, -1 when none
};

struct BouncingClockSaver {
    explicit BouncingClockSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    int speed;
    bool date;
    bool twenty_four_hour;
    int col = 0;
    int row = 0;
    int dx = 1;
    int dy = 1;
    uint8_t attr = 0x0B;
};

// "READY." with a cursor under it, at a new place each minute.
struct ReadyPromptSaver {
    explicit ReadyPromptSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    bool blink;
    bool c64_colours;
    int64_t minute = -1;  // the minute the prompt was last placed in
    int col = 0;
    int row = 0;
};

struct LifeSaver {
    explicit LifeSaver(const loader::MirroredSettings& settings);
    int step(platform::CellScreen& screen, SaverRandom& random, int64_t frame, const SaverNow& now);

    int density;
    int speed;
    int reseed_after;
    bool wrap;
    int cols = 0;
    int rows = 0;
    int generation = 0;
    std::vector<uint8_t> cells;     // 0 dead, else the cell's age in generations (up to 255)
    std::vector<uint8_t> previous;  // two generations back: a still or blinking world starts anew
};

// The next generation of a Life world of cols x rows (0 dead, else alive
// with its age), edges wrapping round or dead.
std::vector<uint8_t> life_next_generation(const std::vector<uint8_t>& cells, int cols, int rows,
                                          bool wrap);

using SaverModule = std::variant<BlankSaver, StarFieldSaver, WormsSaver, FallingPetsciiSaver,
                                 BouncingClockSaver, ReadyPromptSaver, LifeSaver>;

SaverModule make_saver_module(SaverModuleKind kind, const loader::MirroredSettings& settings);
// Draws the module's frame and answers milliseconds until its next one.
int step_saver_module(SaverModule& module, platform::CellScreen& screen, SaverRandom& random,
                      int64_t frame, const SaverNow& now);

// Which modules run (options 208 to 216).
struct SaverChoice {
    bool random = true;   // else the first selected module only
    int64_t minutes = 1;  // each module's time when random; 0 counts as 1
    std::array<bool, kSaverModuleCount> selected = {};
};
SaverChoice saver_choice(const loader::MirroredSettings& settings);
// The module after `current` (-1 at the start): the first selected one, or a
// random selected one other than `current` when there is another. Blank
// when none is selected.
SaverModuleKind next_saver_module(const SaverChoice& choice, SaverRandom& random, int current);

// One run of the screen saver: the module in turn and its frames.
class SaverSession {
  public:
    SaverSession(const loader::MirroredSettings& settings, uint64_t seed);
    // Draws what is due at `now_ms` (any clock that only goes forward) and
    // answers the milliseconds until something is due again.
    int advance(platform::CellScreen& screen, int64_t now_ms, const std::tm& local);
    SaverModuleKind module() const { return kind_; }
    int64_t frames() const { return frames_; }

  private:
    void start_module(platform::CellScreen& screen, int64_t now_ms, int current);

    loader::MirroredSettings settings_;
    SaverChoice choice_;
    SaverRandom random_;
    SaverModuleKind kind_ = SaverModuleKind::Blank;
    SaverModule module_;
    bool started_ = false;
    int64_t module_started_ms_ = 0;
    int64_t frame_ = 0;
    int64_t frames_ = 0;
};

}  // namespace vellum::ui
