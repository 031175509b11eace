/*
 * Tests decodePng on PNGs written by JUCE's encoder and on the bundled logo, checking size, exact
 * alpha and colours within 2 per channel. It then feeds the decoder empty, truncated, corrupt and
 * oversized data, all of which must give an invalid image. withWidth rewrites the big-endian width
 * in the IHDR chunk and recomputes that chunk's CRC with zlib, so the enlarged header still passes
 * its checksum.
 */
#include "platform/PngDecoder.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace corvanta
{
namespace
{
    // Encodes with JUCE's own PNG writer, giving input that the decoder must read back.
    juce::MemoryBlock encode (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** The PNG with its header's width replaced, its checksum made right again. */
    juce::MemoryBlock withWidth (juce::MemoryBlock png, juce::uint32 width)
    {
        // After the 8-byte signature come IHDR's 4-byte length and its 4-byte type at offset 12;
        // the width is the first 4 data bytes at 16, written most significant byte first.
        auto* bytes = static_cast<unsigned char*> (png.getData());
        for (int i = 0; i < 4; ++i) // IHDR's data starts at byte 16
            bytes[16 + i] = (unsigned char) (width >> (24 - 8 * i));
        // The CRC covers the 4 type bytes and the 13 data bytes, 17 bytes from offset 12, and is
        // stored big-endian at 29, right after the data.
        const auto crc = (juce::uint32) crc32 (0, bytes + 12, 17); // type and data
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = (unsigned char) (crc >> (24 - 8 * i));
        return png;
    }
} // namespace

TEST (PngDecoder, DecodesWhatTheFrameworkWritesWithItsAlpha)
{
    // Three opaque or half-transparent pixels on a cleared 3 by 2 image; the other pixels stay
    // fully transparent.
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colour (0xffff0000));
    image.setPixelAt (1, 0, juce::Colour (0x8000ff00));
    image.setPixelAt (2, 1, juce::Colour (0xff0000ff));
    const auto png = encode (image);

    const auto decoded = decodePng (png.getData(), png.getSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 3);
    EXPECT_EQ (decoded.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const auto a = image.getPixelAt (x, y), b = decoded.getPixelAt (x, y);
            // Alpha must match exactly, while each colour channel may differ by up to 2.
            EXPECT_EQ (a.getAlpha(), b.getAlpha()) << x << "," << y;
            EXPECT_NEAR (a.getRed(), b.getRed(), 2) << x << "," << y;
            EXPECT_NEAR (a.getGreen(), b.getGreen(), 2) << x << "," << y;
            EXPECT_NEAR (a.getBlue(), b.getBlue(), 2) << x << "," << y;
        }

    // The bundled logo must decode at its full 1024 by 1024 size, with its alpha varying from
    // corner to centre.
    const auto logo = decodePng (BinaryData::logomidi_png, (size_t) BinaryData::logomidi_pngSize);
    EXPECT_EQ (logo.getWidth(), 1024);
    EXPECT_EQ (logo.getHeight(), 1024);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0) << "the logo's corners are clear";
    EXPECT_EQ (logo.getPixelAt (512, 512).getAlpha(), 255);
}

TEST (PngDecoder, BytesThatAreNoReadablePngGiveNoImage)
{
    const auto* logo = BinaryData::logomidi_png;
    const auto logoSize = (size_t) BinaryData::logomidi_pngSize;
    const auto small = encode (juce::Image (juce::Image::ARGB, 4, 4, true));
    const auto huge = withWidth (small, 100000);
    const char garbage[] = "\x89PNG\r\n\x1a\nnot really";

    struct Case
    {
        const char* name;
        const void* data;
        size_t size;
    };
    // Each case must give an invalid image: a null or zero-length input, a signature followed by
    // junk, the logo cut at several points, and a small PNG whose header claims a width of 100000.
    const Case cases[] {
        { "nothing", nullptr, 0 },
        { "empty", garbage, 0 },
        { "a signature and garbage", garbage, sizeof (garbage) },
        { "the signature alone", logo, 8 },
        { "cut inside the header", logo, 20 },
        { "cut after the header", logo, 40 },
        { "cut halfway", logo, logoSize / 2 },
        { "no end chunk, the last checksum cut", logo, logoSize - 13 },
        { "100000 pixels wide", huge.getData(), huge.getSize() },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (decodePng (c.data, c.size).isValid()) << c.name;
}
} // namespace corvanta
