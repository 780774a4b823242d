/*
 * Checks the calls that lay down image bytes: the tests write through the shared context, then
 * compare bytes(), the position from tell() and output.image_offset. Position and image offset are
 * separate counters, so a test can set one without the other. Writing replaces what stands at the
 * position and lengthens the content when it passes the end.
 */
#include "output/image_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image_fixture.h"

using namespace dscc;

namespace {

using Bytes = std::vector<uint8_t>;

struct ImageWriter : ::testing::Test, ImageBench {};

TEST_F(ImageWriter, BytesWordsLongsAndTextsMostSignificantFirst) {
    put_byte(ctx(), 0x1AB);  // only the low byte
    put_word(ctx(), 0x12345);
    put_long(ctx(), 0x89ABCDEF);
    put_text(ctx(), "Hi");
    // A null text still writes its terminator, so the total is 1 + 2 + 4 + 3 + 1 = 11 bytes.
    put_text(ctx(), nullptr);
    EXPECT_EQ(bytes(), (Bytes{0xAB, 0x23, 0x45, 0x89, 0xAB, 0xCD, 0xEF, 'H', 'i', 0, 0}));
    EXPECT_EQ(ctx().output.image_offset, 11u);
    EXPECT_EQ(tell(ctx()), 11);
}

TEST_F(ImageWriter, AlignEvenPadsOnlyAnOddImageOffset) {
    // The image offset decides, not the file position: the image starts
    // behind the template, at any position.
    ctx().output.position = 5;
    ctx().output.image_offset = 4;
    align_even(ctx());
    EXPECT_EQ(tell(ctx()), 5);
    put_byte(ctx(), 7);
    // The byte took the image offset from 4 to 5, so one zero follows and brings it to 6.
    align_even(ctx());
    EXPECT_EQ(ctx().output.image_offset, 6u);
    EXPECT_EQ(bytes(), (Bytes{0, 0, 0, 0, 0, 7, 0}));
}

TEST_F(ImageWriter, SeekBackOverwritesAndKeepsTheEnd) {
    for (int i = 0; i < 6; ++i) put_byte(ctx(), 0xEE);
    seek(ctx(), 2);
    put_word(ctx(), 0x0102);
    EXPECT_EQ(bytes(), (Bytes{0xEE, 0xEE, 1, 2, 0xEE, 0xEE}));
    seek(ctx(), -3);  // nothing lies before the file's start
    EXPECT_EQ(tell(ctx()), 0);
}

TEST_F(ImageWriter, RoomBeyondTheEndIsZeroFilled) {
    put_byte(ctx(), 1);
    seek(ctx(), 10000);
    put_byte(ctx(), 2);
    Bytes b = bytes();
    ASSERT_EQ(b.size(), 10001u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[10000], 2);
    // The seek skipped positions 1 to 9999, which read back as zeros.
    EXPECT_EQ(std::count(b.begin(), b.end(), 0), 9999);
}

TEST_F(ImageWriter, CurrentOffsetIsTheLowSixteenBits) {
    ctx().output.image_offset = 0x12345;
    EXPECT_EQ(current_offset(ctx()), 0x2345);
}

}  // namespace
