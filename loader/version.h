// The version text the loader's banner and the main program's welcome box show.
#pragma once

namespace vellum::loader {

inline constexpr const char* kVersionText = "V4.00b3";

}  // namespace vellum::loader
