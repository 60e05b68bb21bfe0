#pragma once
// One picture comparison for every test: exact, or within a stated tolerance per channel.
#include <QImage>
#include <gtest/gtest.h>

namespace pv::test {

// Compares size and every pixel's red, green and blue (alpha ignored). On failure the message
// names the first differing pixel and the number of differing pixels.
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, int tolerance = 0);

// A solid 24-bit picture (Format_RGB32) of the given colour.
QImage SolidImage(int width, int height, QRgb colour);

// A grey ramp (Format_RGB32) from 0 at the left to 255 at the right. With `blueStep`, the blue
// component of row y is shifted by y * blueStep (modulo 256), so the rows differ in colour.
QImage GradientImage(int width, int height, int blueStep = 0);

}  // namespace pv::test

#define EXPECT_IMAGES_EQ(actual, expected) EXPECT_TRUE(::pv::test::ImagesMatch((actual), (expected)))
#define EXPECT_IMAGES_NEAR(actual, expected, tol) EXPECT_TRUE(::pv::test::ImagesMatch((actual), (expected), (tol)))
