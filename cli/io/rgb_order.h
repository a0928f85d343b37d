// The order of the colour samples of packed RGB pixels in a stream.
#ifndef VELMO_CLI_IO_RGB_ORDER_H
#define VELMO_CLI_IO_RGB_ORDER_H

namespace velmo {

// The frame's own order (B, G, R, A) or red first (R, G, B, A).
enum class RgbOrder { Blue, Red };

}  // namespace velmo

#endif
