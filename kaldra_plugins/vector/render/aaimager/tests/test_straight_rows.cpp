#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "PixelRows.h"
#include "StraightRows.h"

namespace {

// Every destination alpha under every colour alpha, random channels: the
// imagers' compositing gives what the row's own composite gives.
TEST(StraightRows, CompositeMatchesTheRowOwn) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint32_t n = 257;  // odd: pairs of pixels and a last one
    std::unique_ptr<QORPixelRow> ours(new_rgba_pixelrow(1, n)), theirs(new_rgba_pixelrow(1, n));
    for (int a = 0; a < 256; ++a) {
        for (uint32_t i = 0; i < n; ++i) {
            unsigned char px[4] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(i % 256)};
            std::memcpy(ours->pixel(i), px, 4);
            std::memcpy(theirs->pixel(i), px, 4);
        }
        const RGBAPixel16 c(uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257),
                            uint16_t(a * 257 + byte(rng)));
        // Spans of every length from 1 up: the wide paths and their remainders.
        for (int from = 0, len = 1; from < int(n); from += len, ++len)
            composite_straight8(ours->pixel(0), from, std::min(int(n), from + len), c);
        theirs->composite(0, n, c);
        ASSERT_EQ(0, std::memcmp(ours->pixel(0), theirs->pixel(0), 4 * n)) << "alpha " << a;
    }
}

// Every destination channel value under every translucent colour alpha over
// every translucent or opaque destination alpha, by the span and pixel by
// pixel: the quotients of the new channels, exact multiples among them, and
// the steps towards the colour are those of the row's own composite.
TEST(StraightRows, EveryChannelUnderEveryAlphaPair) {
    std::mt19937 rng(10);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint32_t n = 86;  // 258 channels: every value once at least
    std::unique_ptr<QORPixelRow> ours(new_rgba_pixelrow(1, n)), theirs(new_rgba_pixelrow(1, n));
    for (int a = 1; a < 255; ++a)
        for (int A = 1; A <= 255; ++A) {
            const RGBAPixel16 c(uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257),
                                uint16_t(a * 257));
            for (bool by_pixel : {false, true}) {
                for (uint32_t i = 0; i < n; ++i) {
                    const unsigned char px[4] = {uint8_t(3 * i), uint8_t(3 * i + 1), uint8_t(3 * i + 2), uint8_t(A)};
                    std::memcpy(ours->pixel(i), px, 4);
                    std::memcpy(theirs->pixel(i), px, 4);
                }
                if (by_pixel)
                    for (int x = 0; x < int(n); ++x) composite_straight8_pixel(ours->pixel(0), x, c);
                else
                    composite_straight8(ours->pixel(0), 0, int(n), c);
                theirs->composite(0, n, c);
                ASSERT_EQ(0, std::memcmp(ours->pixel(0), theirs->pixel(0), 4 * n))
                    << "alpha " << a << " under " << A << (by_pixel ? ", by pixel" : "");
            }
        }
}

// Destinations in runs, each span starting anywhere, against the row's own
// composite: clear runs (colour channels left as garbage) between translucent
// and opaque ones; runs of one pixel repeated (four pixels each like one of
// the two last worked out take what those became); runs where one byte now
// and then differs; and runs of a few pixels taken in turn, so that four
// pixels often hold two of them, or one seen longer ago.
TEST(StraightRows, RunsMatchTheRowOwn) {
    enum Pattern { kClearRuns, kEvenRuns, kNearRepeats, kFewValues };
    const Pattern patterns[] = {kClearRuns, kEvenRuns, kNearRepeats, kFewValues};
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> byte(0, 255), run(1, 12);
    const uint32_t n = 301;
    std::unique_ptr<QORPixelRow> ours(new_rgba_pixelrow(1, n)), theirs(new_rgba_pixelrow(1, n));
    const int others[] = {1, 128, 255};
    for (Pattern pattern : patterns)
        for (int round = 0; round < 64; ++round) {
            bool clear = round % 2 == 0;
            unsigned char px[4] = {0, 0, 0, 0};
            unsigned char few[3][4];
            for (auto& f : few)
                for (unsigned char& v : f) v = uint8_t(byte(rng));
            for (uint32_t i = 0; i < n; clear = !clear) {
                const uint32_t end = std::min(n, i + uint32_t(run(rng)));
                if (pattern == kFewValues)
                    std::memcpy(px, few[byte(rng) % 3], 4);
                else if (pattern != kClearRuns)
                    for (unsigned char& v : px) v = uint8_t(byte(rng));
                for (; i < end; ++i) {
                    if (pattern == kClearRuns) {
                        for (unsigned char& v : px) v = uint8_t(byte(rng));
                        px[3] = uint8_t(clear ? 0 : others[byte(rng) % 3]);
                    } else if (pattern == kNearRepeats && byte(rng) < 16) {
                        px[byte(rng) % 4] ^= 1;
                    }
                    std::memcpy(ours->pixel(i), px, 4);
                    std::memcpy(theirs->pixel(i), px, 4);
                }
            }
            const RGBAPixel16 c(uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257),
                                uint16_t((1 + byte(rng) % 254) * 257));
            for (int from = 0, len = 4 + round % 13; from < int(n); from += len)
                composite_straight8(ours->pixel(0), from, std::min(int(n), from + len), c);
            theirs->composite(0, n, c);
            ASSERT_EQ(0, std::memcmp(ours->pixel(0), theirs->pixel(0), 4 * n)) << "pattern " << pattern << " round " << round;
        }
}

// An opaque fill of every short span at every start within a word (the
// stores of several pixels at once and the overlapping last ones): its pixels
// take the colour, and the pixels either side keep theirs.
TEST(StraightRows, OpaqueFillKeepsToItsSpan) {
    const int n = 48;
    const RGBAPixel16 c(0x1234, 0x5678, 0x9ABC, 65535);
    const unsigned char want[4] = {0x12, 0x56, 0x9A, 255};
    for (int from = 0; from < 4; ++from)
        for (int len = 0; from + len <= n - 4; ++len) {
            unsigned char row[4 * n];
            for (int i = 0; i < 4 * n; ++i) row[i] = uint8_t(i);
            fill_opaque8(row, from, from + len, c);
            for (int x = 0; x < n; ++x) {
                const bool in = x >= from && x < from + len;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(in ? want[k] : uint8_t(4 * x + k), row[4 * x + k])
                        << "span " << from << " + " << len << ", pixel " << x;
            }
        }
}

// The one-pixel form the imager resolves edge pixels with: the same as the
// row's own composite under every colour alpha (clear and opaque included)
// over every destination alpha.
TEST(StraightRows, OnePixelCompositeMatchesTheRowOwn) {
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint32_t n = 256;
    std::unique_ptr<QORPixelRow> ours(new_rgba_pixelrow(1, n)), theirs(new_rgba_pixelrow(1, n));
    for (int a = 0; a < 256; ++a) {
        for (uint32_t i = 0; i < n; ++i) {
            unsigned char px[4] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(i)};
            std::memcpy(ours->pixel(i), px, 4);
            std::memcpy(theirs->pixel(i), px, 4);
        }
        const RGBAPixel16 c(uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257), uint16_t(byte(rng) * 257),
                            uint16_t(a * 257 + byte(rng) % 256));
        for (int x = 0; x < int(n); ++x) composite_straight8_pixel(ours->pixel(0), x, c);
        theirs->composite(0, n, c);
        ASSERT_EQ(0, std::memcmp(ours->pixel(0), theirs->pixel(0), 4 * n)) << "alpha " << a;
    }
}

}  // namespace
