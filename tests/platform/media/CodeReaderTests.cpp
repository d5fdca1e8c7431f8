#include "media/CodePicture.h"
#include "media/CodeReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace media;

namespace {

// Black ('#') and white pixels, row by row.
ui::Bitmap pixels(const std::vector<std::string>& rows) {
    const int width = int(rows.front().size()), height = int(rows.size());
    std::vector<std::uint8_t> rgba;
    for (const auto& row : rows) {
        for (char c : row) {
            const std::uint8_t value = c == '#' ? 0 : 255;
            rgba.insert(rgba.end(), {value, value, value, 255});
        }
    }
    return *ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
}

} // namespace

// Nine by eight pixels on which ZXing's Aztec detector reads past its matrix and throws std::out_of_range.
TEST(CodeReader, APictureTheReaderThrowsOnHoldsNoCode) {
    auto noise = pixels(
        {".########", ".##.#.###", "##...###.", "###.....#", "..####.#.", "...##...#", ".........", "##...###."});
    EXPECT_TRUE(detail::readCodes(noise, {MetadataObjectType::aztecCode}, {}).empty());

    // The reader still reads after it threw.
    auto aztec = codePicture(MetadataObjectType::aztecCode, "after the noise", 120, 120);
    ASSERT_TRUE(aztec);
    auto codes = detail::readCodes(aztec->bitmap(), {MetadataObjectType::aztecCode}, {});
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<MetadataMachineReadableCodeObject>(codes.front())->stringValue(),
              "after the noise");
}
