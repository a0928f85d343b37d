#pragma once
// The order of the colour samples of packed RGB pixels in a stream.

namespace velmo {

// The frame's own order (B, G, R, A) or red first (R, G, B, A).
enum class RgbOrder { Blue, Red };

}  // namespace velmo
