// The 18-byte descriptor codec: type entry and templates, reserved bytes,
// detailed timing fields, sync and stereo, Quick Config presets, and the
// display descriptors (text, range limits with GTF / CVT, colour point,
// standard timing identifications).

#include "edid/BuildOptions.h"
#include "edid/CodecTestSupport.h"
#include "edid/vesa/DisplayDescriptor.h"
#include "edid/vesa/TimingPresets.h"
#include "edid/vesa/VESA_EDID.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using codec_test::Block;
using codec_test::CodecFixture;
using codec_test::Put;

// Offset of Descriptor 2 in the base block. The 18-byte descriptors start at 54, so the second one
// is at 54 + 18 = 72.
constexpr int kAt = 72;  // Descriptor 2 of the base block
const QString kDesc = QStringLiteral("18-Byte data blocks/Descriptor 2");

// Builds the path of an entry below Descriptor 2. For example, Sub("Pixel Clock") gives "18-Byte
// data blocks/Descriptor 2/Pixel Clock".
QString Sub(const char* path) { return kDesc + QLatin1Char('/') + QString::fromLatin1(path); }

class DescriptorFixture : public CodecFixture {
protected:
    // A base block of the given minor version with these 18 bytes at Descriptor 2.
    void Load(const std::vector<uint8_t>& bytes, uint8_t minor = 4) {
        // The 18 descriptor bytes are zeroed before the given bytes are copied in, so a short list
        // leaves the rest zero. The checksum is fixed after that, so Add accepts the block at
        // index 0.
        Block b = codec_test::EmptyBase(1, minor);
        std::memset(b.data() + kAt, 0, 18);
        Put(b, kAt, bytes);
        edid_test::FixChecksum(b);
        ASSERT_EQ(Add(b), 0);
    }
    // D reads back the whole descriptor. DB reads one byte counted from the start of the
    // descriptor, so DB(17) is its last byte.
    std::vector<uint8_t> D() const { return Range(kAt, 18); }
    uint8_t DB(int i) const { return Byte(kAt + i); }
    // Writes straight into the stored block, bypassing the entries and the checksum. Tests use it
    // to check how raw bytes decode without going through any set path.
    uint8_t* Mutable() { return collection_.GetBlock(0)->MutableBytes() + kAt; }
    QStringList ChildNames(const QString& path) {
        QStringList names;
        ECEntry* e = At(path);
        // Lists the direct children in order. A path that does not resolve gives an empty list.
        for (int i = 0; e && i < e->ChildCount(); ++i) names << e->GetChild(i)->GetName();
        return names;
    }
};

std::vector<uint8_t> Bytes18(std::initializer_list<uint8_t> head) {
    // Pads the given head bytes with zeros to a full 18-byte descriptor.
    std::vector<uint8_t> v(18, 0);
    std::copy(head.begin(), head.end(), v.begin());
    return v;
}

// ---------------------------------------------------------------------------
// Type entry

struct TypeCase {
    // One row: the tag in byte 3, the block's minor revision, the expected type text and the
    // expected suffix.
    uint8_t tag;
    uint8_t minor;
    const char* type;
    const char* suffix;
};

class DescriptorType : public DescriptorFixture, public ::testing::WithParamInterface<TypeCase> {};

// The type text follows tag byte 3, and the suffix follows the block revision. Tags F7 to FA under
// revision 3 get the not-valid suffix, while FA under revision 4 does not. The flags are compared
// as one whole value.
TEST_P(DescriptorType, ShowsTheTypeTextAndSuffix) {
    const TypeCase& c = GetParam();
    Load({0, 0, 0, c.tag}, c.minor);
    ECEntry* root = At(kDesc);
    EXPECT_EQ(root->GetValue().Text.toStdString(), c.type);
    EXPECT_EQ(root->GetInfo()->Suffix.toStdString(), c.suffix);
    EXPECT_EQ(root->GetFlags(), 0xA045u);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, DescriptorType,
    ::testing::Values(TypeCase{0x05, 4, "Manufacturer specific [Not supported]", ""},
                      TypeCase{0x00, 4, "Manufacturer specific [Not supported]", ""}, TypeCase{0x10, 4, "Dummy", ""},
                      TypeCase{0x11, 4, "Undefined [RESERVED]", ""}, TypeCase{0xF6, 4, "Undefined [RESERVED]", ""},
                      TypeCase{0xF7, 3, "Established timings III", " [Not valid in this block]"},
                      TypeCase{0xF8, 3, "CVT 3byte timing codes", " [Not valid in this block]"},
                      TypeCase{0xF9, 3, "Display color management", " [Not valid in this block]"},
                      TypeCase{0xFA, 3, "Standard Timing identifications", " [Not valid in this block]"},
                      TypeCase{0xFA, 4, "Standard Timing identifications", ""},
                      TypeCase{0xFB, 3, "Color Point data", ""}, TypeCase{0xFC, 3, "Display product name", ""},
                      TypeCase{0xFD, 3, "Display range limits", ""}, TypeCase{0xFE, 3, "Alphanumeric data string", ""},
                      TypeCase{0xFF, 3, "Display product serial number", ""}),
    // "Tag_FA_Rev4": the tag byte and the block's revision the row decodes under.
    [](const ::testing::TestParamInfo<TypeCase>& info) {
        char name[16];
        // Tag and revision together make each name unique, as gtest requires, e.g. "Tag_F7_Rev3".
        std::snprintf(name, sizeof name, "Tag_%02X_Rev%u", unsigned(info.param.tag), unsigned(info.param.minor));
        return std::string(name);
    });

// A manufacturer-specific tag decodes to the reserved-byte entry alone.
TEST_F(DescriptorFixture, UnsupportedTagHasOnlyTheReservedByte) {
    Load({0, 0, 0, 0x05});
    EXPECT_EQ(ChildNames(kDesc), QStringList{QStringLiteral("RESERVED Byte 3")});
    EXPECT_EQ(Text(kDesc), QStringLiteral("Manufacturer specific [Not supported]"));
}

// Index -1 is refused with an error. The bytes and the type text stay as loaded.
TEST_F(DescriptorFixture, NotSelectedTypeIsRefusedAndChangesNothing) {
    Load({0, 0, 0, 0x05, 0, 1, 2, 3});
    const std::vector<uint8_t> before = D();
    SetIndex(kDesc, -1);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Please, select an option")});
    EXPECT_EQ(D(), before);
    EXPECT_EQ(Text(kDesc), QStringLiteral("Manufacturer specific [Not supported]"));
}

TEST_F(DescriptorFixture, StandardTimingIdsIn13StillBuildTheTimings) {
    // Revision 1.3 marks FA as not valid, yet Timing 9 to 14 are still built. Bytes 5 and 6 (D1
    // C0) decode to 1920, a 01 01 pair reads as Undefined, and byte 17 = 0x0A reads Good.
    Load({0, 0, 0, 0xFA, 0, 0xD1, 0xC0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0A}, 3);
    EXPECT_EQ(ChildNames(kDesc).join(QLatin1Char('|')).toStdString(),
              "RESERVED Byte 3|Timing 9|Timing 10|Timing 11|Timing 12|Timing 13|Timing 14|RESERVED Byte 5|"
              "RESERVED Byte 17");
    EXPECT_EQ(Text(Sub("Timing 9/X-Resolution")), QStringLiteral("1920"));
    EXPECT_EQ(Text(Sub("Timing 10")), QStringLiteral("Undefined"));
    EXPECT_EQ(Text(Sub("RESERVED Byte 17")), QStringLiteral("Good"));
    // Changing the type to colour point data drops the suffix.
    SetIndex(kDesc, 5);
    At(kDesc)->GetValue();
    EXPECT_TRUE(At(kDesc)->GetInfo()->Suffix.isEmpty());
    EXPECT_EQ(Text(kDesc), QStringLiteral("Color Point data"));
}

struct TemplateCase {
    int index;
    std::vector<uint8_t> bytes;
    bool warns13;
};

TEST_F(DescriptorFixture, EveryTypeWritesItsTemplate) {
    Load({0, 0, 0, 0xFC, 0, 'X', 'Y', 0x0A, 0x20}, 3);
    // Indices 6 to 9 write tags FA, F9, F8 and F7, which warn in this 1.3 block. Index 0 writes
    // the detailed timing template and index 10 writes the 0x10 tag.
    const TemplateCase cases[] = {
        {0, edid_fixtures::Dtd1080p(1600, 900), false},
        {1, Bytes18({0, 0, 0, 0xFF}), false},
        {2, Bytes18({0, 0, 0, 0xFE}), false},
        {3, Bytes18({0, 0, 0, 0xFD}), false},
        {4, Bytes18({0, 0, 0, 0xFC}), false},
        {5, {0, 0, 0, 0xFB, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x20, 0x20}, false},
        {6, {0, 0, 0, 0xFA, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0A}, true},
        {7, Bytes18({0, 0, 0, 0xF9}), true},
        {8, Bytes18({0, 0, 0, 0xF8}), true},
        {9, Bytes18({0, 0, 0, 0xF7}), true},
        {10, Bytes18({0, 0, 0, 0x10}), false},
    };
    for (const TemplateCase& c : cases) {
        // Dirty every byte first: the template replaces all 18.
        std::memset(Mutable(), 0x5A, 18);
        ClearLog();
        SetIndex(kDesc, c.index);
        EXPECT_EQ(D(), c.bytes) << "index " << c.index;
        if (c.warns13) {
            EXPECT_EQ(
                Warnings(),
                QStringList{QStringLiteral("Warning: This type is not valid for current version of parent block")});
        } else {
            EXPECT_TRUE(Warnings().isEmpty()) << c.index;
        }
        // Every template write leaves the block checksum valid.
        EXPECT_TRUE(edid_test::ChecksumGood(Bytes())) << c.index;
    }
    // Established timings III in 1.3: the reserved byte entry only.
    SetIndex(kDesc, 9);
    EXPECT_EQ(ChildNames(kDesc), QStringList{QStringLiteral("RESERVED Byte 3")});
    // Detailed timing template: the timing fields with 148500 kHz.
    SetIndex(kDesc, 0);
    EXPECT_EQ(Text(Sub("Pixel Clock")), QStringLiteral("148500"));
    EXPECT_EQ(Text(Sub("Horizontal Video Size")), QStringLiteral("1600"));
    EXPECT_EQ(Text(Sub("Vertical Video Size")), QStringLiteral("900"));
}

TEST_F(DescriptorFixture, ReservedByteEntry) {
    // Byte 2 of the descriptor, shown as "RESERVED Byte 3", holds 0x05 and reads BAD. Setting it
    // to 0 writes 0 and reads "OK (0)".
    Load({0, 0, 0x05, 0x10});
    const QString reserved = Sub("RESERVED Byte 3");
    EXPECT_EQ(Text(reserved), QStringLiteral("BAD (5"));
    EXPECT_EQ(At(reserved)->GetValue().Integer, 0);
    SetInt(reserved, 0);
    EXPECT_EQ(DB(2), 0);
    EXPECT_EQ(Text(reserved), QStringLiteral("OK (0)"));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

// ---------------------------------------------------------------------------
// Detailed timing fields

const std::vector<uint8_t> k1080p = edid_fixtures::Dtd1080p(600, 340);

TEST_F(DescriptorFixture, DetailedTimingDecode) {
    // The expected texts are the fields of the fixture's 1920x1080 timing. The image size is given
    // as 600 by 340.
    Load(k1080p);
    const std::pair<const char*, const char*> expected[] = {
        {"Pixel Clock", "148500"},
        {"Horizontal addressable video", "1920"},
        {"Horizontal Blanking", "280"},
        {"Vertical addressable video", "1080"},
        {"Vertical blanking", "45"},
        {"Horizontal Front Porch", "88"},
        {"Horizontal pulse width", "44"},
        {"Vertical Front Porch", "4"},
        {"Vertical pulse width", "5"},
        {"Horizontal Video Size", "600"},
        {"Vertical Video Size", "340"},
        {"Left or Right border", "0"},
        {"Top or Bottom border", "0"},
        {"Interlaced", "No"},
        {"Stereo viewing support", "No Stereo"},
        {"Sync Signal Definition", "Digital"},
        {"Sync Signal Definition/Digital Sync type", "Digital Separate"},
        {"Sync Signal Definition/Digital Sync type/V-Sync polarity", "Positive"},
        {"Sync Signal Definition/H-Sync polarity", "Positive"},
    };
    // Each failure message names the path that failed.
    for (const auto& [path, text] : expected) EXPECT_EQ(Text(Sub(path)).toStdString(), text) << path;
}

TEST_F(DescriptorFixture, PixelClock) {
    Load(k1080p);
    const QString clock = Sub("Pixel Clock");
    // 25175 is not a multiple of 10. An error is logged, yet 25170 is stored as 2517 = 0x09D5 in
    // little-endian order (D5 09).
    SetInt(clock, 25175);
    EXPECT_EQ(Errors(),
              QStringList{QStringLiteral("Precision - Pixel clock may only be set with precision of 10 kHz")});
    EXPECT_EQ(DB(0), 0xD5);
    EXPECT_EQ(DB(1), 0x09);
    EXPECT_EQ(Text(clock), QStringLiteral("25170"));
    // 9, 655351, 0 and -10 are all refused with the same range text, and the stored 25170 stays.
    for (int refused : {9, 655351, 0, -10}) {
        ClearLog();
        SetInt(clock, refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 10 - 655350")}) << refused;
    }
    EXPECT_EQ(Text(clock), QStringLiteral("25170"));
    // The top of the range, 655350, stores 65535 = FF FF.
    SetInt(clock, 655350);
    EXPECT_EQ(DB(0), 0xFF);
    EXPECT_EQ(DB(1), 0xFF);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

struct FieldCase {
    // One field: its entry name, the largest value it accepts and the exact error text for values
    // outside 0 to that maximum.
    const char* name;
    int max;
    const char* refusal;
};

// Every packed field takes its whole range and leaves every other field as it was.
TEST_F(DescriptorFixture, PackedFieldsChangeOnlyTheirOwnBits) {
    // Alternating 0x55, 0xAA and 0x5A bytes mix set and clear bits in every packed byte. Any stray
    // write into a neighbouring field then shows up as a changed value. Byte 17, 0x1E, must
    // survive every set.
    Load({0x01, 0x00, 0x55, 0xAA, 0x5A, 0x55, 0xAA, 0x5A, 0x55, 0xAA, 0x5A, 0x5A, 0x55, 0xAA, 0x5A, 0x12, 0x34, 0x1E});
    const FieldCase fields[] = {
        {"Horizontal addressable video", 4095, "Out of range - Possible range 0 - 4095"},
        {"Horizontal Blanking", 4095, "Out of range - Possible range 0 - 4095"},
        {"Vertical addressable video", 4095, "Out of range - Possible range 0 - 4095"},
        {"Vertical blanking", 4095, "Out of range - Possible range 0 - 4095"},
        {"Horizontal Front Porch", 1023, "Out of range - Possible range 0 - 1023"},
        {"Horizontal pulse width", 1023, "Out of range - Possible range 0 - 1023"},
        {"Vertical Front Porch", 63, "Out of range - Possible range 0 - 63"},
        {"Vertical pulse width", 63, "Out of range - Possible range 0 - 63"},
        {"Horizontal Video Size", 4095, "Out of range - Possible range 0 - 4095"},
        {"Vertical Video Size", 4095, "Out of range - Possible range 0 - 4095"},
        {"Left or Right border", 255, "Out of range - Possible range 0 - 255"},
        {"Top or Bottom border", 255, "Out of range - Possible range 0 - 255"},
    };
    // Snapshots the integer values of all twelve fields in table order.
    auto values = [&] {
        std::vector<int> v;
        for (const FieldCase& f : fields) v.push_back(At(Sub(f.name))->GetValue().Integer);
        return v;
    };
    for (size_t i = 0; i < std::size(fields); ++i) {
        const FieldCase& f = fields[i];
        // The maximum, zero and a third of the maximum (e.g. 1365 for 4095) must change field i
        // alone.
        for (int value : {f.max, 0, f.max / 3}) {
            std::vector<int> want = values();
            want[i] = value;
            SetInt(Sub(f.name), value);
            EXPECT_EQ(values(), want) << f.name << " = " << value;
        }
        const std::vector<uint8_t> before = D();
        ClearLog();
        // One above the maximum and -1 are both refused with the field's message, and not a byte
        // changes.
        SetInt(Sub(f.name), f.max + 1);
        SetInt(Sub(f.name), -1);
        EXPECT_EQ(Errors(), (QStringList{QString::fromLatin1(f.refusal), QString::fromLatin1(f.refusal)})) << f.name;
        EXPECT_EQ(D(), before) << f.name;
    }
    EXPECT_EQ(DB(17), 0x1E);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, PackedFieldBytes) {
    Load(k1080p);
    // Byte 4 is 71h: horizontal addressable 1920 keeps it.
    SetInt(Sub("Horizontal addressable video"), 1920);
    // 1920 = 0x780. The low eight bits 0x80 go to byte 2 and the high nibble 7 to the top of byte
    // 4. Byte 4's low nibble 1 belongs to blanking (280 = 0x118), so byte 4 stays 0x71.
    EXPECT_EQ(DB(2), 0x80);
    EXPECT_EQ(DB(4), 0x71);
    // 63 is six set bits. The low four go to the top nibble of byte 10 and the top two to bits 3
    // and 2 of byte 11.
    SetInt(Sub("Vertical Front Porch"), 63);
    EXPECT_EQ(DB(10) >> 4, 0x0F);
    EXPECT_EQ((DB(11) >> 2) & 3, 3);
    ClearLog();
    SetInt(Sub("Vertical Front Porch"), 64);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 0 - 63")});
}

TEST_F(DescriptorFixture, InterlacedDigitalSeparateSync) {
    Load({0x8A, 0x11, 0x00, 0xF0, 0x40, 0x00, 0x31, 0x30, 0x08, 0xB0, 0x0D, 0x01, 0, 0, 0, 0, 0, 0x9E});
    EXPECT_EQ(Text(Sub("Interlaced")), QStringLiteral("Yes"));
    EXPECT_EQ(Text(Sub("Stereo viewing support")), QStringLiteral("No Stereo"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition")), QStringLiteral("Digital"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Digital Sync type")), QStringLiteral("Digital Separate"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Digital Sync type/V-Sync polarity")), QStringLiteral("Positive"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition/H-Sync polarity")), QStringLiteral("Positive"));
    // Byte 17 is 0x9E, which reads as interlaced. Setting false clears only bit 7, leaving 0x1E.
    Apply(At(Sub("Interlaced")), ECVariant::OfBool(0));
    EXPECT_EQ(DB(17), 0x1E);
}

TEST_F(DescriptorFixture, SyncDefinitionSwitchKeepsBits3To1) {
    Load(k1080p);
    // From 0x1E, index 0 (analog) clears bit 4 to give 0x0E, keeping bits 3 to 1. The analog
    // children replace the digital ones.
    SetIndex(Sub("Sync Signal Definition"), 0);
    EXPECT_EQ(DB(17), 0x0E);
    EXPECT_EQ(ChildNames(Sub("Sync Signal Definition")).join(QLatin1Char('|')).toStdString(),
              "Analog Sync Type|Serrations|Sync signal");
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Analog Sync Type")), QStringLiteral("Bipolar analog composity sync"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Serrations")), QStringLiteral("With serrations"));
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Sync signal")), QStringLiteral("Sync on all three RGB video signals"));
    // Sync signal index 0 clears bit 1: 0x0E becomes 0x0C.
    SetIndex(Sub("Sync Signal Definition/Sync signal"), 0);
    EXPECT_EQ(DB(17), 0x0C);
    // Switching back to digital sets bit 4 again, giving 0x1C.
    SetIndex(Sub("Sync Signal Definition"), 1);
    EXPECT_EQ(DB(17), 0x1C);
    // Digital sync type index 0 clears bit 3, giving 0x14. Serrations then replaces the V-sync
    // polarity child.
    SetIndex(Sub("Sync Signal Definition/Digital Sync type"), 0);
    EXPECT_EQ(DB(17), 0x14);
    EXPECT_EQ(ChildNames(Sub("Sync Signal Definition/Digital Sync type")), QStringList{QStringLiteral("Serrations")});
    EXPECT_EQ(Text(Sub("Sync Signal Definition/Digital Sync type/Serrations")), QStringLiteral("With serrations"));
    // H-sync polarity index 1 sets bit 1, giving 0x16.
    SetIndex(Sub("Sync Signal Definition/H-Sync polarity"), 1);
    EXPECT_EQ(DB(17), 0x16);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, StereoModes) {
    // Byte 17 is 0x1F here: bit 0 is set while bits 6 and 5 are clear, and that still reads No
    // Stereo.
    Load(edid_fixtures::Dtd1080p(0, 0, 0x1F));
    const QString stereo = Sub("Stereo viewing support");
    EXPECT_EQ(Text(stereo), QStringLiteral("No Stereo"));  // 01h
    const char* texts[] = {"No Stereo",
                           "Field sequential stereo, Right on sync=1",
                           "Field sequential stereo, Left on sync=1",
                           "2-way interleaved stereo, right on even lines",
                           "2-way interleaved stereo, left on even lines",
                           "4-way interleaved stereo",
                           "Side-by-side interleaved stereo"};
    // Each index ORs its stereo bits into 0x1E. Index 0 writes 0x00, which clears the loaded bit
    // 0.
    const uint8_t codes[] = {0x00, 0x20, 0x40, 0x21, 0x41, 0x60, 0x61};
    for (int i = 0; i < 7; ++i) {
        SetIndex(stereo, i);
        EXPECT_EQ(DB(17), 0x1E | codes[i]) << i;
        EXPECT_EQ(Text(stereo).toStdString(), texts[i]);
    }
    // Index -1 writes no stereo bits, leaving 0x1E.
    SetIndex(stereo, -1);
    EXPECT_EQ(DB(17), 0x1E);
}

// ---------------------------------------------------------------------------
// Quick Config

struct FakeItem {
    // Records one added item. onClick is kept so the test can click it with its own tag.
    QString caption;
    int32_t tag;
    bool newColumn;
    std::function<void(int32_t)> onClick;
};

class FakeSubmenu : public ECPopupSubmenu {
public:
    std::vector<FakeItem> items;
    void AddItem(const QString& caption, int32_t tag, std::function<void(int32_t)> onClick, bool newColumn) override {
        items.push_back({caption, tag, newColumn, std::move(onClick)});
    }
};

class FakeMenu : public ECPopupMenu {
public:
    // tag is stored and returned as given, and clears counts Clear calls. Clear drops all
    // submenus, so a refill starts from an empty menu.
    const void* tag = nullptr;
    int clears = 0;
    std::vector<std::pair<QString, std::unique_ptr<FakeSubmenu>>> submenus;
    const void* Tag() const override { return tag; }
    void SetTag(const void* t) override { tag = t; }
    void Clear() override {
        ++clears;
        submenus.clear();
    }
    ECPopupSubmenu* AddSubmenu(const QString& caption) override {
        submenus.emplace_back(caption, std::make_unique<FakeSubmenu>());
        return submenus.back().second.get();
    }
    FakeSubmenu* Sub(int i) { return submenus.at(static_cast<size_t>(i)).second.get(); }
};

std::vector<int> Columns(const FakeSubmenu* menu) {
    // Counts items per column, starting a new count at each item flagged newColumn. For example,
    // 87 items with the flag on items 22, 44 and 66 give {22, 22, 22, 21}.
    std::vector<int> sizes{0};
    for (const FakeItem& item : menu->items) {
        if (item.newColumn) sizes.push_back(0);
        ++sizes.back();
    }
    return sizes;
}

int RowNamed(const TimingPreset* table, int count, const char* name) {
    // Linear search by exact name. It returns -1 when the name is absent.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return i;
    return -1;
}

TEST_F(DescriptorFixture, QuickConfigMenuHoldsBothTablesInColumnsOf22) {
    Load({0, 0, 0, 0xFC, 0, 'A', 0x0A, 0x20});
    ECEntry* root = At(kDesc);
    // The descriptor must carry the quick-config flag and a handler before the menu is built.
    ASSERT_TRUE(root->GetFlags() & ECT_QUICK_CONFIG);
    ASSERT_TRUE(static_cast<bool>(root->QuickConfig));
    FakeMenu menu;
    root->QuickConfig(&menu, root, {});
    ASSERT_EQ(menu.submenus.size(), 2u);
    EXPECT_EQ(menu.submenus[0].first, QStringLiteral("VESA Timings"));
    EXPECT_EQ(menu.submenus[1].first, QStringLiteral("CEA Timings"));
    ASSERT_EQ(static_cast<int>(menu.Sub(0)->items.size()), kVesaTimingPresetCount);
    ASSERT_EQ(static_cast<int>(menu.Sub(1)->items.size()), kCeaTimingPresetCount);
    // Each VESA item is captioned with its preset's name and tagged with its row index.
    for (int i = 0; i < kVesaTimingPresetCount; ++i) {
        EXPECT_EQ(menu.Sub(0)->items[static_cast<size_t>(i)].caption, QString::fromLatin1(VesaTimingPresets[i].name));
        EXPECT_EQ(menu.Sub(0)->items[static_cast<size_t>(i)].tag, i);
    }
    // Both tables break into columns of 22. The last column's size depends on which preset tables
    // this build has.
    if (edid_build::kSinkPresets) {
        EXPECT_EQ(Columns(menu.Sub(0)), (std::vector<int>{22, 22, 22, 20}));
        EXPECT_EQ(Columns(menu.Sub(1)), (std::vector<int>{22, 22, 19}));
    } else {
        EXPECT_EQ(Columns(menu.Sub(0)), (std::vector<int>{22, 22, 22, 21}));
        EXPECT_EQ(Columns(menu.Sub(1)), (std::vector<int>{22, 22, 5}));
    }
    // The same descriptor again keeps the menu; another one refills it.
    root->QuickConfig(&menu, root, {});
    // Rebuilding for the same descriptor leaves clears at 1. A different descriptor clears and
    // refills, raising it to 2.
    EXPECT_EQ(menu.clears, 1);
    ECEntry* other = At(QStringLiteral("18-Byte data blocks/Descriptor 3"));
    other->QuickConfig(&menu, other, {});
    EXPECT_EQ(menu.clears, 2);
}

TEST_F(DescriptorFixture, PickingAPresetTurnsADisplayDescriptorIntoATiming) {
    Load({0, 0, 0, 0xFC, 0, 'A', 0x0A, 0x20});
    ECEntry* root = At(kDesc);
    FakeMenu menu;
    root->QuickConfig(&menu, root, {});
    // Each build's preset table names this timing differently.
    const char* name = edid_build::kSinkPresets ? "1920x1080p 60 Hz" : "1920X1080P 59.94HZ/60HZ";
    const int row = RowNamed(CeaTimingPresets, kCeaTimingPresetCount, name);
    ASSERT_GE(row, 0);
    FakeItem& item = menu.Sub(1)->items[static_cast<size_t>(row)];
    // Clicking with the item's own tag copies the preset's 18 bytes in. The type becomes a
    // detailed timing with a 148500 kHz clock, the checksum stays valid and no error is logged.
    item.onClick(item.tag);
    EXPECT_EQ(D(), std::vector<uint8_t>(CeaTimingPresets[row].bytes, CeaTimingPresets[row].bytes + 18));
    EXPECT_EQ(Text(kDesc), QStringLiteral("Detailed Timing Descriptor"));
    EXPECT_EQ(Text(Sub("Pixel Clock")), QStringLiteral("148500"));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
    EXPECT_TRUE(Errors().isEmpty());

    // A tag outside the table is ignored.
    const std::vector<uint8_t> before = D();
    // A tag one past either table's end, or a negative tag, changes nothing.
    item.onClick(kCeaTimingPresetCount);
    item.onClick(-1);
    menu.Sub(0)->items[0].onClick(kVesaTimingPresetCount);
    EXPECT_EQ(D(), before);
}

TEST_F(DescriptorFixture, PickingAPresetCallsTheEditorsPickClosure) {
    Load({0, 0, 0, 0x10});
    ECEntry* root = At(kDesc);
    FakeMenu menu;
    std::vector<ECEntry*> picked;
    // The pick closure receives the descriptor root. Here it rebuilds the entries, so Pixel Clock
    // exists after the click.
    root->QuickConfig(&menu, root, [&picked](ECEntry* e) {
        picked.push_back(e);
        e->CallRethinkFunction();
        e->ReevaluateTree(e);
    });
    // Item 5 of the VESA submenu carries tag 5, so its click writes VesaTimingPresets[5].
    FakeItem& item = menu.Sub(0)->items[5];
    item.onClick(item.tag);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], root);
    EXPECT_EQ(D(), std::vector<uint8_t>(VesaTimingPresets[5].bytes, VesaTimingPresets[5].bytes + 18));
    EXPECT_TRUE(Exists(Sub("Pixel Clock")));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

// ---------------------------------------------------------------------------
// Text descriptors

TEST_F(DescriptorFixture, TextDescriptorSet) {
    // Bytes 5 to 17 are a line feed followed by spaces, which reads as an empty name.
    Load({0, 0, 0, 0xFC, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    const QString name = Sub("Display product name");
    EXPECT_EQ(ChildNames(kDesc).join(QLatin1Char('|')).toStdString(),
              "RESERVED Byte 3|RESERVED Byte 5|Display product name");
    EXPECT_EQ(Text(name), QString());
    // "ABC" is written, then 0x0A, then space padding to fill all 13 bytes.
    SetText(name, QStringLiteral("ABC"));
    EXPECT_EQ(Range(kAt + 5, 13),
              (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}));
    EXPECT_EQ(Text(name), QStringLiteral("ABC"));
    // Twelve characters fill bytes 5 to 16, and the terminating line feed takes byte 17.
    SetText(name, QStringLiteral("123456789012"));
    EXPECT_EQ(Range(kAt + 5, 13),
              (std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', 0x0A}));
    EXPECT_EQ(Text(name), QStringLiteral("123456789012"));
    // Thirteen characters are refused, leaving no room for the line feed, and the previous name
    // stays.
    SetText(name, QStringLiteral("1234567890123"));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("String too long - 12 characters MAX")});
    EXPECT_EQ(Text(name), QStringLiteral("123456789012"));
    // An empty name writes the line feed at byte 5 and spaces up to byte 17.
    SetText(name, QString());
    EXPECT_EQ(DB(5), 0x0A);
    EXPECT_EQ(DB(17), 0x20);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

struct TextCase {
    // Thirteen raw bytes copied into bytes 5 to 17, and the text expected from them.
    const char* bytes;  // 13 bytes
    const char* text;
};

TEST_F(DescriptorFixture, TextDescriptorRead) {
    Load({0, 0, 0, 0xFE});
    const QString text = Sub("Alphanumeric data string");
    // A line feed inside the text is kept, and the spaces after a final line feed are dropped.
    // Thirteen characters with no line feed read whole, a leading line feed gives empty text, and
    // a carriage return ends the text.
    const TextCase cases[] = {
        {"AB\nCD\n       ", "AB\nCD"}, {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},  // 13 characters, no line break
        {"\nABCDEFGHIJKL", ""},        {"ABCDEFGHIJKL\n", "ABCDEFGHIJKL"}, {"AB\rCD        ", "AB"},
    };
    for (const TextCase& c : cases) {
        std::memcpy(Mutable() + 5, c.bytes, 13);
        EXPECT_EQ(At(text)->GetValue().Text, QString::fromLatin1(c.text)) << c.bytes;
    }
}

// ---------------------------------------------------------------------------
// Display range limits

const std::initializer_list<uint8_t> kLimits = {0,    0,    0,    0xFD, 0x00, 0x38, 0x4C, 0x1E, 0x53,
                                                0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

struct OffsetCase {
    // One row: byte 4 and the four rates expected from kLimits. Its base rates are 56, 76, 30 and
    // 83 Hz (bytes 5 to 8).
    uint8_t byte4;
    const char* minV;
    const char* maxV;
    const char* minH;
    const char* maxH;
};

TEST_F(DescriptorFixture, RangeLimitOffsets) {
    Load(kLimits);
    EXPECT_EQ(ChildNames(kDesc).join(QLatin1Char('|')).toStdString(),
              "RESERVED Byte 3|Vertical range limit offsets|Horizontal range limit offsets|Minimum vertical rate|"
              "Maximum vertical rate|Minimum horizontal rate|Maximum horizontal rate|Maximum pixel clock|"
              "Video Timing support");
    // 0x03 adds 255 to both vertical rates (56→311, 76→331) and 0x02 to the maximum only. 0x0C and
    // 0x08 do the same for the horizontal rates (30→285, 83→338).
    const OffsetCase cases[] = {
        {0x00, "56", "76", "30", "83"},   {0x03, "311", "331", "30", "83"}, {0x02, "56", "331", "30", "83"},
        {0x0C, "56", "76", "285", "338"}, {0x08, "56", "76", "30", "338"},
    };
    for (const OffsetCase& c : cases) {
        Mutable()[4] = c.byte4;
        EXPECT_EQ(Text(Sub("Minimum vertical rate")).toStdString(), c.minV) << int(c.byte4);
        EXPECT_EQ(Text(Sub("Maximum vertical rate")).toStdString(), c.maxV) << int(c.byte4);
        EXPECT_EQ(Text(Sub("Minimum horizontal rate")).toStdString(), c.minH) << int(c.byte4);
        EXPECT_EQ(Text(Sub("Maximum horizontal rate")).toStdString(), c.maxH) << int(c.byte4);
    }
    Mutable()[4] = 0x03;
    // Range hints are set when a value is read, hence the GetValue calls. With the offset the
    // minimum takes 256 to 510, and without it 1 to 255.
    At(Sub("Minimum vertical rate"))->GetValue();
    At(Sub("Minimum horizontal rate"))->GetValue();
    EXPECT_EQ(At(Sub("Minimum vertical rate"))->GetRangeHint(), QStringLiteral("256 - 510Hz"));
    EXPECT_EQ(At(Sub("Minimum horizontal rate"))->GetRangeHint(), QStringLiteral("1 - 255Hz"));
    EXPECT_EQ(Text(Sub("Vertical range limit offsets")), QStringLiteral("Max Rate +255Hz, Min Rate + 255Hz"));
    // 0x01, a minimum offset with no maximum offset, is shown as invalid.
    Mutable()[4] = 0x01;
    EXPECT_EQ(Text(Sub("Vertical range limit offsets")), QStringLiteral("No Offsets [Invalid]"));
}

TEST_F(DescriptorFixture, SettingOffsetsRereadsTheRates) {
    Load(kLimits);
    // The upper nibble 0xF0 and the horizontal 0x04 are loaded so the next writes can show what is
    // kept.
    Mutable()[4] = 0xF4;
    ECEntry* maxV = At(Sub("Maximum vertical rate"));
    maxV->GetValue();
    EXPECT_EQ(maxV->GetInfo()->Cached.Integer, 76);
    // Index 2 writes vertical bits 0x03, keeps the horizontal 0x04 and drops the upper nibble:
    // 0xF4 becomes 0x07. The maximum rate is re-read as 76 + 255 = 331.
    SetIndex(Sub("Vertical range limit offsets"), 2);
    EXPECT_EQ(DB(4), 0x07);
    // The dependency re-read the rate: its cached value follows the offset.
    EXPECT_EQ(maxV->GetInfo()->Cached.Integer, 331);
    // Horizontal index 1 sets 0x08, giving 0x0B. Index 7 is not an item, so it clears the
    // horizontal bits, giving 0x03.
    SetIndex(Sub("Horizontal range limit offsets"), 1);
    EXPECT_EQ(DB(4), 0x0B);
    SetIndex(Sub("Horizontal range limit offsets"), 7);  // not an item: no offset
    EXPECT_EQ(DB(4), 0x03);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, RateSetRules) {
    Load(kLimits);
    // Without an offset the minimum vertical rate takes 1 to 255 and is stored as given.
    SetInt(Sub("Minimum vertical rate"), 1);
    EXPECT_EQ(DB(5), 1);
    SetInt(Sub("Minimum vertical rate"), 256);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 1 - 255Hz")});
    SetIndex(Sub("Vertical range limit offsets"), 2);  // max rate + 255
    ClearLog();
    // With the maximum offset set, only 256 to 510 is accepted, stored minus 255: 510 gives 255.
    SetInt(Sub("Maximum vertical rate"), 255);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 256 - 510Hz")});
    SetInt(Sub("Maximum vertical rate"), 510);
    EXPECT_EQ(DB(6), 255);
    // A minimum horizontal rate byte of 0 gets the reserved-value prefix.
    Mutable()[7] = 0;
    ECEntry* minH = At(Sub("Minimum horizontal rate"));
    minH->GetValue();
    EXPECT_EQ(minH->GetInfo()->Prefix, QStringLiteral("[RESERVED VALUE USED] "));
}

TEST_F(DescriptorFixture, MaximumPixelClock) {
    Load(kLimits);
    // 165 is rounded up to 170 and stored as 17 in 10 MHz steps, with a warning.
    SetInt(Sub("Maximum pixel clock"), 165);
    EXPECT_EQ(Warnings(), QStringList{QStringLiteral("Warning - Resolution is 10 MHz; Entered value is rounded up.")});
    EXPECT_EQ(DB(9), 17);
    EXPECT_EQ(Text(Sub("Maximum pixel clock")), QStringLiteral("170"));
    // 2551 and 9 are refused, and byte 9 keeps 17.
    for (int refused : {2551, 9}) {
        ClearLog();
        SetInt(Sub("Maximum pixel clock"), refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 10 - 2550 MHz")});
    }
    EXPECT_EQ(DB(9), 17);
}

TEST_F(DescriptorFixture, TimingSupportKinds) {
    Load(kLimits);
    const QString support = Sub("Video Timing support");
    // Support byte 10 = 0 has one child. It checks bytes 11 to 17 for a line feed followed by
    // spaces, so zeroing byte 13 makes it BAD. Setting it to 0 rewrites the whole pattern.
    EXPECT_EQ(ChildNames(support), QStringList{QStringLiteral("RESERVED range")});
    EXPECT_EQ(Text(support + QStringLiteral("/RESERVED range")), QStringLiteral("OK"));
    Mutable()[13] = 0x00;
    EXPECT_EQ(Text(support + QStringLiteral("/RESERVED range")), QStringLiteral("BAD"));
    SetInt(support + QStringLiteral("/RESERVED range"), 0);
    EXPECT_EQ(Range(kAt + 11, 7), (std::vector<uint8_t>{0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}));

    // Index 2 writes 0x02 and exposes the curve entries. Index 3 writes 0x04 with 16 children, and
    // index 1 writes 0x01 with the "Range limits only" text.
    SetIndex(support, 2);
    EXPECT_EQ(DB(10), 0x02);
    EXPECT_EQ(ChildNames(support).join(QLatin1Char('|')).toStdString(),
              "RESERVED Byte 11|Start break frequency|Curve var. C|Curve var. M|Curve var. K|Curve var. J");
    SetIndex(support, 3);
    EXPECT_EQ(DB(10), 0x04);
    EXPECT_EQ(ChildNames(support).size(), 16);
    SetIndex(support, 1);
    EXPECT_EQ(DB(10), 0x01);
    EXPECT_EQ(Text(support), QStringLiteral("Range limits only"));
    SetIndex(support, -1);  // writes nothing
    EXPECT_EQ(DB(10), 0x01);
    // 0x03 is not one of the kinds, so after a rethink it reads reserved and has no children.
    Mutable()[10] = 0x03;
    At(support)->CallRethinkFunction();
    EXPECT_EQ(Text(support), QStringLiteral("[RESERVED]"));
    EXPECT_FALSE(At(support)->HasChildren());
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, SecondaryGtfCurve) {
    // Byte 12 is 0x50 = 80, ×2 = 160. C is byte 13, 81 / 2 = 40.5. M is bytes 14 and 15
    // little-endian, 0x0258 = 600. K is byte 16, 0x80 = 128. J is byte 17, 60 / 2 = 30.0. Byte 11
    // = 7 reads BAD.
    Load({0, 0, 0, 0xFD, 0x00, 0x38, 0x4B, 0x1E, 0x51, 0x0E, 0x02, 0x07, 0x50, 0x51, 0x58, 0x02, 0x80, 0x3C});
    const QString gtf = Sub("Video Timing support/");
    EXPECT_EQ(Text(gtf + QStringLiteral("RESERVED Byte 11")), QStringLiteral("BAD (7"));
    EXPECT_EQ(Text(gtf + QStringLiteral("Start break frequency")), QStringLiteral("160"));
    EXPECT_EQ(Text(gtf + QStringLiteral("Curve var. C")), QStringLiteral("40.5"));
    EXPECT_EQ(Text(gtf + QStringLiteral("Curve var. M")), QStringLiteral("600"));
    EXPECT_EQ(Text(gtf + QStringLiteral("Curve var. K")), QStringLiteral("128"));
    EXPECT_EQ(Text(gtf + QStringLiteral("Curve var. J")), QStringLiteral("30.0"));

    // 31 kHz is 15.5 steps of 2 kHz. It is stored as 16 (32 kHz) with a warning. The cap 510 is
    // 255 × 2.
    SetInt(gtf + QStringLiteral("Start break frequency"), 31);
    EXPECT_EQ(Warnings(), QStringList{QStringLiteral("Warning - Resolution is 2 kHz, Rounding.")});
    EXPECT_EQ(DB(12), 16);
    SetInt(gtf + QStringLiteral("Start break frequency"), 511);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 0 - 510kHz")});

    ClearLog();
    // C and J are stored in half steps: 40.3 × 2 = 80.6 becomes 81, and 127.5 becomes 255.
    SetDouble(gtf + QStringLiteral("Curve var. C"), 40.3);
    EXPECT_EQ(DB(13), 81);
    SetDouble(gtf + QStringLiteral("Curve var. J"), 127.5);
    EXPECT_EQ(DB(17), 255);
    // Values above 127.5, negative values, NaN and infinity are refused, and byte 13 keeps 81.
    for (double refused :
         {127.6, -0.1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ClearLog();
        SetDouble(gtf + QStringLiteral("Curve var. C"), refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 0.0 - 127.5")}) << refused;
    }
    EXPECT_EQ(DB(13), 81);

    ClearLog();
    // M 65535 stores FF FF. 65536 for M and 256 for K are refused, logged in that order.
    SetInt(gtf + QStringLiteral("Curve var. M"), 65535);
    EXPECT_EQ(Range(kAt + 14, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    SetInt(gtf + QStringLiteral("Curve var. M"), 65536);
    SetInt(gtf + QStringLiteral("Curve var. K"), 256);
    EXPECT_EQ(Errors(), (QStringList{QStringLiteral("Out of range - Possible range 0 - 65535"),
                                     QStringLiteral("Out of range - Possible range 0 - 255")}));
    SetInt(gtf + QStringLiteral("RESERVED Byte 11"), 0);
    EXPECT_EQ(DB(11), 0);
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, CvtSupport) {
    // The CVT version is byte 11 = 0x11, i.e. 1.1. The clock is byte 9 = 17, i.e. 170 MHz, less
    // byte 12 bits 7 to 2 (0) × 0.25, giving 170.00. Active pixels are 8 × ((byte 12 bits 1 to 0)
    // << 8 | byte 13) = 8 × 240 = 1920.
    Load({0, 0, 0, 0xFD, 0x00, 0x38, 0x4C, 0x1E, 0x53, 0x11, 0x04, 0x11, 0x00, 0xF0, 0xC8, 0x38, 0xF0, 0x00});
    const QString cvt = Sub("Video Timing support/");
    const std::pair<const char*, const char*> expected[] = {
        {"CVT Version", "1.1"},
        {"Max pixel clock, HI-res", "170.00"},
        {"Maximum active pixels, horizontal", "1920"},
        {"4:3 AR", "Yes"},
        {"16:9 AR", "Yes"},
        {"16:10 AR", "No"},
        {"15:9 AR", "Yes"},
        {"Preferred Aspect", "16:9 AR"},
        {"Reduced CVT Blanking", "Yes"},
        {"Standard CVT Blanking", "Yes"},
        {"H-Shrink", "Yes"},
        {"V-Stretch", "Yes"},
        {"Preferred refresh rate", "[Invalid value]0"},
    };
    for (const auto& [path, text] : expected)
        EXPECT_EQ(Text(cvt + QString::fromLatin1(path)).toStdString(), text) << path;

    const QString active = cvt + QStringLiteral("Maximum active pixels, horizontal");
    // 8184 = 8 × 1023, so byte 13 gets 0xFF and the low bits of byte 12 get 3. 8185 and above, and
    // -1, are refused.
    SetInt(active, 8184);
    EXPECT_EQ(DB(13), 0xFF);
    EXPECT_EQ(DB(12) & 3, 3);
    for (int refused : {8185, 8192, -1}) {
        ClearLog();
        SetInt(active, refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 0 - 8184")}) << refused;
    }
    // Zero is shown as unlimited. 1921 is rounded to the nearest multiple of 8, 1920 = 240 × 8,
    // with a warning.
    SetInt(active, 0);
    EXPECT_EQ(Text(active), QStringLiteral("0 (Unlimited)"));
    ClearLog();
    SetInt(active, 1921);
    EXPECT_EQ(Warnings(),
              QStringList{QStringLiteral("Warning - Resolution is 8 Pixels; rounded to nearest division of 8.")});
    EXPECT_EQ(DB(13), 240);
    EXPECT_EQ(DB(12) & 3, 0);

    const QString hires = cvt + QStringLiteral("Max pixel clock, HI-res");
    // 154.1 raises byte 9 to 16 (160 MHz) and puts 23 in bits 7 to 2 of byte 12. That gives 160 −
    // 23 × 0.25 = 154.25, not below the request. The active-pixel bits stay, and Maximum pixel
    // clock now reads 160.
    SetDouble(hires, 154.1);
    EXPECT_EQ(DB(9), 16);
    EXPECT_EQ(DB(12) >> 2, 23);
    EXPECT_EQ(DB(13), 240);  // the active pixel bits stay
    EXPECT_EQ(Text(hires), QStringLiteral("154.25"));
    EXPECT_EQ(Text(Sub("Maximum pixel clock")), QStringLiteral("160"));
    // 9.99, 2550.01 and NaN are refused, leaving byte 9 at 16.
    for (double refused : {9.99, 2550.01, std::numeric_limits<double>::quiet_NaN()}) {
        ClearLog();
        SetDouble(hires, refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 10 - 2550 MHz")}) << refused;
    }
    EXPECT_EQ(DB(9), 16);

    const QString version = cvt + QStringLiteral("CVT Version");
    const uint8_t byte12 = DB(12);
    // Version text goes into two nibbles: "2.3" gives 0x23, "15" gives major 15 with minor 0
    // (0xF0), and "1.1" restores 0x11. Byte 12 is untouched throughout.
    SetText(version, QStringLiteral("2.3"));
    EXPECT_EQ(DB(11), 0x23);
    SetText(version, QStringLiteral("15"));
    EXPECT_EQ(DB(11), 0xF0);
    SetText(version, QStringLiteral("1.1"));
    EXPECT_EQ(DB(11), 0x11);
    EXPECT_EQ(DB(12), byte12);
    ClearLog();
    // A major or minor of 16 is refused with its own message, and byte 11 stays 0x11.
    SetText(version, QStringLiteral("16.0"));
    SetText(version, QStringLiteral("1.16"));
    EXPECT_EQ(Errors(), (QStringList{QStringLiteral("Major version number out of range - Possible range 0 - 15"),
                                     QStringLiteral("Minor version number out of range - Possible range 0 - 15")}));
    EXPECT_EQ(DB(11), 0x11);

    // Index 4 goes into bits 7 to 5 of byte 15. The low bits 0x18 of the loaded 0x38 are kept,
    // giving 0x80 | 0x18 = 0x98.
    SetIndex(cvt + QStringLiteral("Preferred Aspect"), 4);
    EXPECT_EQ(DB(15), 0x98);
    ClearLog();
    // The preferred refresh rate is byte 17. It loaded as 0 (invalid), and now 0 is refused while
    // 60 is accepted.
    SetInt(cvt + QStringLiteral("Preferred refresh rate"), 0);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 1 - 255Hz")});
    SetInt(cvt + QStringLiteral("Preferred refresh rate"), 60);
    EXPECT_EQ(Text(cvt + QStringLiteral("Preferred refresh rate")), QStringLiteral("60"));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

// ---------------------------------------------------------------------------
// Colour point data

const std::initializer_list<uint8_t> kColorPoint = {0,    0,    0, 0xFB, 0, 0x01, 0x0C, 0x00, 0x00,
                                                    0xFF, 0x00, 0, 0,    0, 0,    0x0A, 0x20, 0x20};

TEST_F(DescriptorFixture, ColorPointWhitePoint) {
    Load(kColorPoint);
    // Byte 5 is white point index 1, and byte 9 = 0xFF is gamma. Byte 10 = 0 means no second white
    // point, and bytes 15 to 17 hold the trailing line feed and spaces.
    EXPECT_EQ(ChildNames(kDesc).join(QLatin1Char('|')).toStdString(),
              "RESERVED Byte 3|RESERVED Byte 5|White Point Index Number|White point x-coord|White point y-coord|Gamma|"
              "RESERVED range|Second White point definition");
    // 0.3127 × 1024 = 320.2, stored as 320 = 0x140. The high eight bits 0x50 go to byte 7 and the
    // low two bits (0) to bits 3 and 2 of byte 6. It reads back as 320/1024 = 0.3125, shown as
    // "0.313".
    SetDouble(Sub("White point x-coord"), 0.3127);
    EXPECT_EQ(DB(7), 0x50);
    EXPECT_EQ((DB(6) >> 2) & 3, 0);
    EXPECT_EQ(Text(Sub("White point x-coord")), QStringLiteral("0.313"));
    SetDouble(Sub("White point y-coord"), 1.0);  // codes as 1023, not 0
    // 1023 puts 0xFF in byte 8 and 3 in bits 1 and 0 of byte 6.
    EXPECT_EQ(DB(8), 0xFF);
    EXPECT_EQ(DB(6) & 3, 3);
    // Values outside 0 to 1, NaN and negative infinity are refused, and byte 8 stays 0xFF.
    for (double refused :
         {1.5, -0.5, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        ClearLog();
        SetDouble(Sub("White point y-coord"), refused);
        EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 0.000 - 1.000")}) << refused;
    }
    EXPECT_EQ(DB(8), 0xFF);

    ECEntry* gamma = At(Sub("Gamma"));
    // A gamma byte of 0xFF is undefined. 2.2 is stored as (2.2 − 1) × 100 = 120, after which the
    // prefix is gone. Infinity is refused and 120 stays.
    gamma->GetValue();
    EXPECT_EQ(gamma->GetInfo()->Prefix, QStringLiteral("[Undefined]"));
    SetDouble(Sub("Gamma"), 2.2);
    EXPECT_EQ(DB(9), 120);
    gamma->GetValue();
    EXPECT_TRUE(gamma->GetInfo()->Prefix.isEmpty());
    ClearLog();
    SetDouble(Sub("Gamma"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 1.00 - 3.54")});
    EXPECT_EQ(DB(9), 120);

    ClearLog();
    // The first white point index takes 1 to 255, and 255 is stored in byte 5.
    SetInt(Sub("White Point Index Number"), 0);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 1 - 255")});
    SetInt(Sub("White Point Index Number"), 255);
    EXPECT_EQ(DB(5), 255);
    // This check covers bytes 15 to 17, 0A 20 20. Zeroing byte 16 makes it Bad, and setting 0
    // rewrites the pattern.
    EXPECT_EQ(Text(Sub("RESERVED range")), QStringLiteral("Good"));
    Mutable()[16] = 0;
    EXPECT_EQ(Text(Sub("RESERVED range")), QStringLiteral("Bad"));
    SetInt(Sub("RESERVED range"), 0);
    EXPECT_EQ(Range(kAt + 15, 3), (std::vector<uint8_t>{0x0A, 0x20, 0x20}));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

TEST_F(DescriptorFixture, SecondWhitePoint) {
    Load(kColorPoint);
    const QString second = Sub("Second White point definition");
    // With byte 10 = 0 the second point is Undefined and has only a reserved check over its bytes.
    // Byte 13 = 7 makes that check Bad, and setting 0 clears it.
    EXPECT_EQ(Text(second), QStringLiteral("Undefined"));
    EXPECT_EQ(ChildNames(second), QStringList{QStringLiteral("Pt2 RESERVED")});
    EXPECT_EQ(Text(second + QStringLiteral("/Pt2 RESERVED")), QStringLiteral("Good"));
    Mutable()[13] = 7;
    EXPECT_EQ(Text(second + QStringLiteral("/Pt2 RESERVED")), QStringLiteral("Bad"));
    SetInt(second + QStringLiteral("/Pt2 RESERVED"), 0);
    EXPECT_EQ(DB(13), 0);

    // Index 0 writes index 2 to byte 10 and exposes the four second-point fields. Their index
    // range is 2 to 255, so 1 is refused.
    SetIndex(second, 0);
    EXPECT_EQ(DB(10), 0x02);
    EXPECT_EQ(ChildNames(second).join(QLatin1Char('|')).toStdString(),
              "White Point Index Number|White point x-coord|White point y-coord|Gamma");
    EXPECT_EQ(At(second + QStringLiteral("/White Point Index Number"))->GetRangeHint(), QStringLiteral("2 - 255"));
    ClearLog();
    SetInt(second + QStringLiteral("/White Point Index Number"), 1);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Out of range - Possible range 2 - 255")});
    // 0.329 × 1024 = 336.9, stored as 337 = 0x151. 0x54 goes to byte 13 and 1 to bits 1 and 0 of
    // byte 11. Gamma 1.0 stores 0.
    SetDouble(second + QStringLiteral("/White point y-coord"), 0.329);
    EXPECT_EQ(DB(13), 0x54);
    EXPECT_EQ(DB(11) & 3, 1);
    SetDouble(second + QStringLiteral("/Gamma"), 1.0);
    EXPECT_EQ(DB(14), 0);
    // The first white point is untouched.
    EXPECT_EQ(Range(kAt + 5, 5), (std::vector<uint8_t>{0x01, 0x0C, 0x00, 0x00, 0xFF}));

    ClearLog();
    // Index -1 is refused, and byte 10 keeps 2.
    SetIndex(second, -1);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Please, select an option")});
    EXPECT_EQ(DB(10), 0x02);
    // A second index of 1 gets the invalid-index prefix. Index 1 then writes 0, back to Undefined
    // with only the reserved child, and the prefix clears.
    Mutable()[10] = 0x01;
    ECEntry* e = At(second);
    e->GetValue();
    EXPECT_EQ(e->GetInfo()->Prefix, QStringLiteral("[Invalid white point index]"));
    SetIndex(second, 1);
    EXPECT_EQ(DB(10), 0x00);
    EXPECT_EQ(ChildNames(second), QStringList{QStringLiteral("Pt2 RESERVED")});
    e->GetValue();
    EXPECT_TRUE(e->GetInfo()->Prefix.isEmpty());
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

// ---------------------------------------------------------------------------
// Standard timing identifications

TEST_F(DescriptorFixture, StandardTimingIdentifications) {
    Load({0, 0, 0, 0xFA, 0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0B});
    // Byte 17 is 0x0B rather than 0x0A, so it reads Bad. Setting 0 writes 0x0A.
    EXPECT_EQ(Text(Sub("RESERVED Byte 17")), QStringLiteral("Bad"));
    SetInt(Sub("RESERVED Byte 17"), 0);
    EXPECT_EQ(DB(17), 0x0A);
    // Timing 14 is bytes 15 and 16, and index 0 writes A9 40 there.
    SetIndex(Sub("Timing 14"), 0);
    EXPECT_EQ(Range(kAt + 15, 2), (std::vector<uint8_t>{0xA9, 0x40}));
    SetInt(Sub("Timing 14/X-Resolution"), 1920);
    SetIndex(Sub("Timing 14/Aspect ratio"), 3);
    // 1920 gives (0xD1 + 31) × 8 = 1920. Aspect index 3 fills the top two bits of the second byte:
    // 0x40 becomes 0xC0.
    EXPECT_EQ(Range(kAt + 15, 2), (std::vector<uint8_t>{0xD1, 0xC0}));
    ClearLog();
    // Index -1 on Timing 9 is refused, and its 01 01 stays.
    SetIndex(Sub("Timing 9"), -1);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Please, select an option")});
    EXPECT_EQ(Range(kAt + 5, 2), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_TRUE(edid_test::ChecksumGood(Bytes()));
}

// A descriptor codec made directly, as the CEA-861 codec makes them.
TEST(DisplayDescriptorStandalone, UnlimitedVersionAndOwnBytes) {
    edid_test::MessageLog log;
    // A root entry over a 128-byte buffer whose messages go to log. The descriptor sits at offset
    // 18 with tag F7.
    uint8_t block[128] = {};
    auto* root =
        new ECEntry(nullptr, nullptr, ECHelper::NewEntryInfo(ECT_GROUP, "root", nullptr, nullptr, nullptr, "", ""),
                    block, 0, [](ECEntry*) {});
    root->SetOnMessage(log.Closure());
    uint8_t* d = block + 18;
    d[3] = 0xF7;
    {
        DisplayDescriptor descriptor(nullptr, root, 0, d);
        // Made this way, the descriptor reports kUnlimitedVersion and takes its name from index 0.
        // F7 gets no not-valid suffix.
        EXPECT_EQ(descriptor.Version(), DisplayDescriptor::kUnlimitedVersion);
        EXPECT_EQ(descriptor.Root()->GetName(), QStringLiteral("Descriptor 0"));
        descriptor.Root()->GetValue();
        EXPECT_TRUE(descriptor.Root()->GetInfo()->Suffix.isEmpty());
        // Index 6 writes FA with no version warning, unlike in a 1.3 block, and builds 9 children.
        descriptor.Root()->SetValue(ECVariant::OfInt(6));
        descriptor.Root()->CallRethinkFunction();
        EXPECT_TRUE(log.Texts(EC_LEVEL_WARNING).isEmpty());
        EXPECT_EQ(d[3], 0xFA);
        EXPECT_EQ(descriptor.Root()->ChildCount(), 9);
        // Report sends the text at the given level through the root's message closure.
        descriptor.Report("Out of range - Possible range 0 - 255", EC_LEVEL_ERROR);
        EXPECT_EQ(log.Texts(EC_LEVEL_ERROR), QStringList{QStringLiteral("Out of range - Possible range 0 - 255")});
        // The name buffer is filled with ones first, so that GetName's writing of eight zeros
        // shows.
        char name[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        descriptor.GetName(name, 8);
        for (char c : name) EXPECT_EQ(c, 0);
    }
    // Destroying the descriptor removes its entries from the root.
    EXPECT_FALSE(root->HasChildren());
    delete root;
}

}  // namespace
