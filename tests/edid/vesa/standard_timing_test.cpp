// Standard timing entries ("Timing n"): decoding of the 2-byte codes, the
// Defined / Undefined switch and the Set rules of the four children.

#include "edid/CodecTestSupport.h"

#include <cstdio>
#include <string>

namespace {

using codec_test::Block;
using codec_test::CodecFixture;
using codec_test::Put;

// One row of the decode table: the two code bytes written at Timing 2 and the four texts its
// children must then show.
struct CodeCase {
    uint8_t first;
    uint8_t second;
    const char* x;
    const char* y;
    const char* aspect;
    const char* refresh;
};

class StandardTimingDecode : public CodecFixture, public ::testing::WithParamInterface<CodeCase> {};

// Writes the code into Timing 2, which is bytes 42-43 because timing n starts at byte 38 + 2n, of
// an otherwise empty base block. It repairs the checksum so that Add accepts the block, then reads
// the four children back. Y-Resolution is derived from X and the aspect, so it must be read-only.
TEST_P(StandardTimingDecode, ShowsTheFourFields) {
    const CodeCase& c = GetParam();
    Block b = codec_test::EmptyBase();
    Put(b, 42, {c.first, c.second});  // Timing 2
    edid_test::FixChecksum(b);
    ASSERT_EQ(Add(b), 0);
    const QString t = QStringLiteral("Standard Timings/Timing 2");
    EXPECT_EQ(Text(t), QStringLiteral("Defined"));
    EXPECT_EQ(Text(t + QStringLiteral("/X-Resolution")).toStdString(), c.x);
    EXPECT_EQ(Text(t + QStringLiteral("/Y-Resolution")).toStdString(), c.y);
    EXPECT_EQ(Text(t + QStringLiteral("/Aspect ratio")).toStdString(), c.aspect);
    EXPECT_EQ(Text(t + QStringLiteral("/Refresh rate")).toStdString(), c.refresh);
    EXPECT_TRUE(At(t + QStringLiteral("/Y-Resolution"))->GetFlags() & ECT_READ_ONLY);
}

// Worked row: 0xD1 is 209, and (209 + 31) * 8 = 1920. In the second byte the top two bits pick the
// aspect (11b 16:9, 10b 5:4, 00b 16:10, 01b 4:3) and the low six bits are added to 60. So 0x7F
// gives 4:3 at 63 + 60 = 123 Hz. A first byte of 0x00 gives 31 * 8 = 248, which is below the
// settable range and is tagged reserved.
INSTANTIATE_TEST_SUITE_P(Codes, StandardTimingDecode,
                         ::testing::Values(CodeCase{0xD1, 0xC0, "1920", "1080", "16:9", "60"},
                                           CodeCase{0x81, 0x80, "1280", "1024", "5:4", "60"},
                                           CodeCase{0x81, 0x00, "1280", "800", "16:10", "60"},
                                           CodeCase{0xA9, 0x40, "1600", "1200", "4:3", "60"},
                                           CodeCase{0x61, 0x7F, "1024", "768", "4:3", "123"},
                                           CodeCase{0x00, 0x40, "248 [RESERVED]", "186", "4:3", "60"},
                                           CodeCase{0xFF, 0xC5, "2288", "1287", "16:9", "65"}),
                         // "Code_D1C0": the two bytes of the standard timing code.
                         [](const ::testing::TestParamInfo<CodeCase>& info) {
                             // 16 bytes hold "Code_", four hex digits and the terminator.
                             char name[16];
                             std::snprintf(name, sizeof name, "Code_%02X%02X", unsigned(info.param.first),
                                           unsigned(info.param.second));
                             return std::string(name);
                         });

// Each test starts from an empty base block, in which Timing 5 is undefined, and works only
// through the entry tree.
class StandardTimingSet : public CodecFixture {
protected:
    void SetUp() override { ASSERT_EQ(Add(codec_test::EmptyBase()), 0); }
    const QString t = QStringLiteral("Standard Timings/Timing 5");
    // First byte of Timing 5: 38 + 2 * 5 = 48. The aspect/refresh byte follows at 49.
    static constexpr int kFirst = 38 + 2 * 5;
};

TEST_F(StandardTimingSet, DefinedAndUndefined) {
    EXPECT_EQ(Text(t), QStringLiteral("Undefined"));
    EXPECT_FALSE(At(t)->HasChildren());
    // Index 0 (Defined) writes the default code 0xA9 0x40, which is 1600 x 1200, 4:3, 60 Hz, and
    // creates the four children.
    SetIndex(t, 0);
    EXPECT_EQ(Range(kFirst, 2), (std::vector<uint8_t>{0xA9, 0x40}));
    EXPECT_EQ(Text(t + QStringLiteral("/X-Resolution")), QStringLiteral("1600"));
    EXPECT_EQ(Text(t + QStringLiteral("/Y-Resolution")), QStringLiteral("1200"));
    EXPECT_EQ(Text(t + QStringLiteral("/Aspect ratio")), QStringLiteral("4:3"));
    EXPECT_EQ(Text(t + QStringLiteral("/Refresh rate")), QStringLiteral("60"));
    EXPECT_EQ(At(t)->ChildCount(), 4);

    // Nothing selected: refused, nothing changes.
    SetIndex(t, -1);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Please, select an option")});
    EXPECT_EQ(Range(kFirst, 2), (std::vector<uint8_t>{0xA9, 0x40}));
    EXPECT_EQ(At(t)->ChildCount(), 4);

    // Index 1 (Undefined) writes the 0x01 0x01 filler, drops the children again and keeps the
    // checksum right.
    SetIndex(t, 1);
    EXPECT_EQ(Range(kFirst, 2), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_FALSE(At(t)->HasChildren());
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(StandardTimingSet, XResolution) {
    SetIndex(t, 0);
    const QString x = t + QStringLiteral("/X-Resolution");
    // 1366 is not a multiple of 8, so it is stored as 0x8C, that is (140 + 31) * 8 = 1368, with
    // one precision warning.
    SetInt(x, 1366);
    EXPECT_EQ(Warnings(),
              QStringList{QStringLiteral("Precision - X-Resolution may only be set with precision of 8 pixels")});
    EXPECT_EQ(Byte(kFirst), 0x8C);
    EXPECT_EQ(Text(x), QStringLiteral("1368"));
    // 2288 and 256 are the exact ends of the range (0xFF and 0x01), so no further warning is added
    // and the count stays at one.
    SetInt(x, 2288);
    EXPECT_EQ(Byte(kFirst), 0xFF);
    SetInt(x, 256);
    EXPECT_EQ(Byte(kFirst), 0x01);
    EXPECT_EQ(Warnings().size(), 1);
    // Values outside 256-2288, including zero and negatives, are each refused with the range error
    // and leave the last accepted byte 0x01 in place.
    for (int refused : {2289, 255, 0, -8}) {
        ClearLog();
        SetInt(x, refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 256 - 2288")}) << refused;
    }
    EXPECT_EQ(Byte(kFirst), 0x01);
}

TEST_F(StandardTimingSet, RefreshRateAndAspect) {
    SetIndex(t, 0);
    const QString rate = t + QStringLiteral("/Refresh rate");
    // Only the low six bits take the rate, 123 - 60 = 63, while the 4:3 bits 01b stay: 0x7F. 124
    // and 59 are refused and leave 0x7F. 75 gives 0x40 | 15 = 0x4F.
    SetInt(rate, 123);
    EXPECT_EQ(Byte(kFirst + 1), 0x7F);
    for (int refused : {124, 59}) {
        ClearLog();
        SetInt(rate, refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 60 - 123Hz")}) << refused;
    }
    EXPECT_EQ(Byte(kFirst + 1), 0x7F);
    SetInt(rate, 75);
    EXPECT_EQ(Byte(kFirst + 1), 0x4F);

    // Aspect ratio keeps the refresh bits; Y-Resolution follows.
    SetIndex(t + QStringLiteral("/Aspect ratio"), 3);
    // Aspect index 3 sets bits 7-6 to 11b (0xCF), and Y becomes 1600 * 9 / 16 = 900. Index 0
    // clears them (0x0F), which means 16:10, so Y becomes 1600 * 10 / 16 = 1000.
    EXPECT_EQ(Byte(kFirst + 1), 0xCF);
    EXPECT_EQ(Text(t + QStringLiteral("/Y-Resolution")), QStringLiteral("900"));
    SetIndex(t + QStringLiteral("/Aspect ratio"), 0);
    EXPECT_EQ(Byte(kFirst + 1), 0x0F);
    EXPECT_EQ(Text(t + QStringLiteral("/Y-Resolution")), QStringLiteral("1000"));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

}  // namespace
