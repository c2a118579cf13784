// The wording that the engines' version records share.
#pragma once

namespace quarnel {

// The date of the release, not of the compilation: builds are reproducible.
inline constexpr char kBuildDate[] = "12/26/2026";
inline constexpr char kCopyright[] = "Copyright 2026 The Quarnel Authors";

}  // namespace quarnel
