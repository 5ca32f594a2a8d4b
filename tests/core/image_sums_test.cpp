// The sums a device programmer shows for an image.
#include "core/image/image_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "core/image/eprom_image.h"

namespace {

TEST(ImageSums, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  EXPECT_EQ(ImageSum16(ErasedEprom()), 0x8000);  // 32768 * FFh = 7F8000h
  EXPECT_EQ(Hex16(0x7F80), "7F80");
  EXPECT_EQ(Hex32(0x0000ABCDu), "0000ABCD");
}

}  // namespace
