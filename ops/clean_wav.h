#pragma once
// Clean WAV: a C64 tape recording squared. Any PCM or float WAV is read, one
// channel or the mix taken, its DC offset removed, and a Schmitt trigger at
// plus and minus a share of the peak turns it into an 8-bit mono WAV of
// only 0x00 and 0xFF at the same rate.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellum::ops {

inline constexpr int kMinThreshold = 1;
inline constexpr int kMaxThreshold = 50;

struct WavCleanOptions {
    int channel = 0;  // 0 the mix of all channels, else 1..channels
    int threshold_percent = 10;
    bool invert = false;
};

struct SquaredWave {
    std::vector<std::uint8_t> samples;  // 0x00 or 0xFF each
    std::uint32_t pulses = 0;           // times the signal went high
};

// The Schmitt trigger over samples whose DC offset is removed here; below the
// first crossing the output is low.
SquaredWave square_wave(std::span<const float> samples, int threshold_percent, bool invert);

// An 8-bit unsigned mono PCM WAV file of the samples.
std::vector<std::uint8_t> wav_file_bytes(std::span<const std::uint8_t> samples, int rate);

enum class WavCleanError { kNone, kNotReadable, kNoSuchChannel };

struct WavCleanResult {
    WavCleanError error = WavCleanError::kNone;
    int rate = 0;
    int channels = 0;
    SquaredWave wave;
};

WavCleanResult clean_wav(const std::string& path, const WavCleanOptions& options);

// The channels of a WAV file; 0 when it is none libsndfile reads.
int wav_channels(const std::string& path);

// NAME_clean.wav for NAME.wav (any extension cut).
std::string clean_wav_name(const std::string& name);

}  // namespace vellum::ops
