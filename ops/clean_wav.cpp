/*
 * Turns one channel, or the mix of all channels, of a WAV file into an 8-bit mono square wave, and
 * builds the bytes of a PCM WAV file to hold it. clean_wav loads libsndfile through Sndfile for
 * the length of the call only and reads the frames in blocks. It hands the mono samples to
 * square_wave, which removes the mean, picks a threshold from the peak and counts rising pulses.
 * wav_file_bytes writes the canonical header around the squared samples. wav_channels and
 * clean_wav_name give the channel count and the output name.
 */
#include "ops/clean_wav.h"

#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace vellum::ops {

namespace {

// libsndfile is loaded when a WAV file is read: few runs ever need it, and
// linking it (with its codec libraries) made every start of the main program
// load eight libraries more.
constexpr const char* kSndfileLibrary = "libsndfile.so.1";

// Holds the dlopen handle and the three resolved entry points; the pointers are usable only while
// the object lives, since the destructor closes the library.
class Sndfile {
  public:
    Sndfile() : handle_(::dlopen(kSndfileLibrary, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ != nullptr) {
            open = reinterpret_cast<decltype(&sf_open)>(::dlsym(handle_, "sf_open"));
            close = reinterpret_cast<decltype(&sf_close)>(::dlsym(handle_, "sf_close"));
            readf_float =
                reinterpret_cast<decltype(&sf_readf_float)>(::dlsym(handle_, "sf_readf_float"));
        }
    }
    ~Sndfile() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    Sndfile(const Sndfile&) = delete;
    Sndfile& operator=(const Sndfile&) = delete;
    // True only when the library loaded and all three symbols resolved; a missing library leaves
    // every pointer null.
    bool ok() const { return open != nullptr && close != nullptr && readf_float != nullptr; }

    decltype(&sf_open) open = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_float) readf_float = nullptr;

  private:
    void* handle_;
};

// 8-bit PCM WAV samples are unsigned, so these are the lowest and highest levels.
constexpr std::uint8_t kLow = 0x00;
constexpr std::uint8_t kHigh = 0xFF;

// The canonical 44-byte header of a PCM WAV file.
struct WavHeader {
    static constexpr std::size_t kRiff = 0;
    static constexpr std::size_t kRiffSize = 4;
    static constexpr std::size_t kWave = 8;
    static constexpr std::size_t kFmt = 12;
    static constexpr std::size_t kFmtSize = 16;
    static constexpr std::size_t kFormat = 20;
    static constexpr std::size_t kChannels = 22;
    static constexpr std::size_t kRate = 24;
    static constexpr std::size_t kByteRate = 28;
    static constexpr std::size_t kBlockAlign = 32;
    static constexpr std::size_t kBits = 34;
    static constexpr std::size_t kData = 36;
    static constexpr std::size_t kDataSize = 40;
    static constexpr std::size_t kSize = 44;
};

// Copies the four letters without the array's terminating zero.
void put_text(std::vector<std::uint8_t>& out, std::size_t at, const char (&text)[5]) {
    std::copy(text, text + 4, out.begin() + static_cast<long>(at));
}

// Little-endian: 0x00ABCDEF written with 4 bytes becomes EF CD AB 00.
void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Accepts plain WAV, WAVEX and RF64 containers, whatever their sample encoding.
bool is_wav(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

}  // namespace

SquaredWave square_wave(std::span<const float> samples, int threshold_percent, bool invert) {
    SquaredWave out;
    out.samples.resize(samples.size(), kLow);
    if (samples.empty()) {
        return out;
    }
    double sum = 0;
    for (const float s : samples) {
        sum += s;
    }
    // Subtracting the mean removes any DC offset before the peak is measured.
    const double dc = sum / static_cast<double>(samples.size());
    double peak = 0;
    for (const float s : samples) {
        peak = std::max(peak, std::fabs(s - dc));
    }
    // For example, a peak of 0.8 at 25 percent, if 25 lies within the clamp range, gives a level
    // of 0.2.
    const double level = peak * std::clamp(threshold_percent, kMinThreshold, kMaxThreshold) / 100.0;
    // A silent or constant input leaves every sample low with no pulses.
    if (peak == 0) {
        return out;
    }
    // Hysteresis: a sample between -level and level keeps the previous state, and samples before
    // the first crossing stay low. Samples 0, 1, 0, -1 with level 0.5 give 00 FF FF 00 and one
    // pulse, since only entering the high state counts.
    int state = 0;  // 0 not decided yet, 1 high, -1 low
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = samples[i] - dc;
        if (invert) {
            v = -v;
        }
        if (v > level && state != 1) {
            state = 1;
            ++out.pulses;
        } else if (v < -level && state != -1) {
            state = -1;
        }
        out.samples[i] = state == 1 ? kHigh : kLow;
    }
    return out;
}

std::vector<std::uint8_t> wav_file_bytes(std::span<const std::uint8_t> samples, int rate) {
    // Made at its whole size: GCC 12 takes an insert into a vector of known
    // size for a write past its end.
    const auto data_size = static_cast<std::uint32_t>(samples.size());
    // An odd data size adds one pad byte: 3 samples give 48 bytes, a RIFF size of 40 and a data
    // size of 3.
    std::vector<std::uint8_t> out(WavHeader::kSize + samples.size() + (data_size & 1));
    put_text(out, WavHeader::kRiff, "RIFF");
    put_le(out, WavHeader::kRiffSize, 36 + data_size + (data_size & 1), 4);
    put_text(out, WavHeader::kWave, "WAVE");
    put_text(out, WavHeader::kFmt, "fmt ");
    put_le(out, WavHeader::kFmtSize, 16, 4);
    put_le(out, WavHeader::kFormat, 1, 2);  // PCM
    put_le(out, WavHeader::kChannels, 1, 2);
    put_le(out, WavHeader::kRate, static_cast<std::uint32_t>(rate), 4);
    // Mono 8-bit means one byte per frame, so the byte rate equals the sample rate and the block
    // align is 1.
    put_le(out, WavHeader::kByteRate, static_cast<std::uint32_t>(rate), 4);
    put_le(out, WavHeader::kBlockAlign, 1, 2);
    put_le(out, WavHeader::kBits, 8, 2);
    put_text(out, WavHeader::kData, "data");
    put_le(out, WavHeader::kDataSize, data_size, 4);
    // Chunks are padded to even sizes: the zero byte is there already.
    std::copy(samples.begin(), samples.end(), out.begin() + WavHeader::kSize);
    return out;
}

WavCleanResult clean_wav(const std::string& path, const WavCleanOptions& options) {
    WavCleanResult result;
    const Sndfile sndfile;
    SF_INFO info{};
    // A library that failed to load is reported as kNotReadable, the same as an unreadable file.
    SNDFILE* file = sndfile.ok() ? sndfile.open(path.c_str(), SFM_READ, &info) : nullptr;
    if (file == nullptr) {
        result.error = WavCleanError::kNotReadable;
        return result;
    }
    if (!is_wav(info.format) || info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        sndfile.close(file);
        result.error = WavCleanError::kNotReadable;
        return result;
    }
    // Rate and channel count are filled in before the channel check, so a kNoSuchChannel result
    // still tells the caller how many channels exist.
    result.rate = info.samplerate;
    result.channels = info.channels;
    // Channel 0 means mix all channels; 1 up to the channel count picks one, counted from 1.
    if (options.channel < 0 || options.channel > info.channels) {
        sndfile.close(file);
        result.error = WavCleanError::kNoSuchChannel;
        return result;
    }
    std::vector<float> mono;
    // The buffer holds 4096 interleaved frames, so frame f starts at f times the channel count.
    std::vector<float> frames(static_cast<std::size_t>(info.channels) * 4096);
    for (;;) {
        const sf_count_t got = sndfile.readf_float(file, frames.data(), 4096);
        // A zero or negative count ends reading, whether at end of file or on a read error.
        if (got <= 0) {
            break;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = frames.data() + f * info.channels;
            if (options.channel > 0) {
                mono.push_back(frame[options.channel - 1]);
                continue;
            }
            // Mixing averages the channels, so a stereo frame of 0.4 and 0.2 gives 0.3.
            float sum = 0;
            for (int c = 0; c < info.channels; ++c) {
                sum += frame[c];
            }
            mono.push_back(sum / static_cast<float>(info.channels));
        }
    }
    sndfile.close(file);
    if (mono.empty()) {
        result.error = WavCleanError::kNotReadable;
        return result;
    }
    result.wave = square_wave(mono, options.threshold_percent, options.invert);
    return result;
}

int wav_channels(const std::string& path) {
    const Sndfile sndfile;
    SF_INFO info{};
    SNDFILE* file = sndfile.ok() ? sndfile.open(path.c_str(), SFM_READ, &info) : nullptr;
    if (file == nullptr) {
        return 0;
    }
    sndfile.close(file);
    // Returns 0 for an unreadable, non-WAV or empty file, otherwise the channel count.
    return is_wav(info.format) && info.frames > 0 && info.samplerate > 0 ? info.channels : 0;
}

std::string clean_wav_name(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A leading dot is kept as part of the name: "take.wav" gives "take_clean.wav", ".wav" gives
    // ".wav_clean.wav" and "take" gives "take_clean.wav".
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return base + "_clean.wav";
}

}  // namespace vellum::ops
