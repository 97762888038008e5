/*
 * Gives the program its settings block in one of two ways. It either attaches the loader's block
 * from the two numbers that follow "/B", or makes a private block filled with the loader's
 * defaults. Both paths leave the block and the start mode in a SettingsLink for later start-up
 * steps.
 */
#include "main/settings_link.h"

#include <cerrno>
#include <cstdlib>
#include <span>

#include "loader/settings_block.h"

namespace vellum::main {

namespace {

// Accepts only a whole base-10 number with nothing after it. "12" passes. "12x", an empty string
// and out-of-range values fail, because strtol sets errno for the last case.
bool parse_number(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace

bool attach_loader_block(const std::string& descriptor, const std::string& offset,
                         SettingsLink& link) {
    long fd = 0;
    long off = 0;
    if (!parse_number(descriptor, fd) || !parse_number(offset, off))
        return false;
    std::string error;
    platform::SharedBlock block = platform::SharedBlock::attach(fd, off, loader::kBlockSize, error);
    if (!block.valid())
        return false;
    if (!loader::signature_valid(std::span<const uint8_t>(block.data(), block.size())))
        return false;
    // The status byte shows whether the loader restarted this program after a command. Any other
    // value counts as a fresh start.
    link.start_mode = block.data()[loader::kStatus] == loader::kStatusRestarted
                          ? StartMode::kRestart
                          : StartMode::kFresh;
    link.block = std::move(block);
    return true;
}

bool create_own_block(SettingsLink& link) {
    // Inheritable, so that a program started from here (the disassembler)
    // can reach the same block; a heap block when that is refused.
    std::string error;
    link.block = platform::SharedBlock::create(loader::kBlockSize, error);
    if (!link.block.valid())
        link.block = platform::SharedBlock::heap(loader::kBlockSize);
    // Both the shared block and the heap block were refused, so there is no block at all.
    if (!link.block.valid())
        return false;
    loader::create_block(
        std::span<uint8_t, loader::kBlockSize>(link.block.data(), loader::kBlockSize), "VELLUM");
    link.start_mode = StartMode::kStandAlone;
    return true;
}

}  // namespace vellum::main
