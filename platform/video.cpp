/*
 * Resets the one shared display completely, its cursor and spare bytes included.
 */
#include "platform/video.h"

namespace platform {

VideoState Video;

void ResetVideo() {
  Video = VideoState{};
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) Video.Put(x, y, ' ', 0x07);
}

}  // namespace platform
