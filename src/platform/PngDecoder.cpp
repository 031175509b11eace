/*
 * Decodes PNG bytes with libpng's simplified reader into a packed buffer, then copies each pixel
 * into a JUCE image. Any failure gives an invalid Image.
 */
#include "platform/PngDecoder.h"

#include <png.h>

#include <vector>

namespace corvanta
{
juce::Image decodePng (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    // Checked before allocating. At the limit the buffer is 8192 × 8192 × 4 bytes, 256 MiB.
    if (png.width == 0 || png.height == 0 || png.width > maxPngSide || png.height > maxPngSide)
    {
        // begin_read left reader state allocated, which this early return must release.
        png_image_free (&png);
        return {};
    }

    png.format = PNG_FORMAT_BGRA; // JUCE's ARGB pixel order in memory, before premultiplying
    const auto width = (int) png.width;
    const auto height = (int) png.height;
    std::vector<juce::uint8> pixels ((size_t) width * (size_t) height * 4);
    // A row stride of 0 means rows packed at width × 4 bytes, matching the indexing below.
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* source = pixels.data() + (size_t) y * (size_t) width * 4;
        for (int x = 0; x < width; ++x, source += 4)
            bitmap.setPixelColour (x, y, juce::Colour (source[2], source[1], source[0], source[3]));
    }
    return image;
}
} // namespace corvanta
