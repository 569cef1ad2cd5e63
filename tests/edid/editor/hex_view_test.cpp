// The hex view: its size rule, what it draws where, and the marking of the
// bytes that differ from the reference copy, read from its rendered pixels.

#include "EditorTestSupport.h"

#include "edid/editor/TxtField.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace editor_test;

namespace {

// How many pixels of the colour lie inside the rectangle of the image.
int PixelsOf(const QImage& image, const QRect& rect, QColor colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
        }
    }
    return n;
}

// A marked cell is filled with the changed background; an unmarked one
// shows that colour at most in a few anti-aliased pixels of its glyphs.
bool Marked(const QImage& image, const QRect& cell, QColor colour) {
    return PixelsOf(image, cell, colour) * 3 > cell.width() * cell.height();
}

QImage Render(TxtField& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);
    return image;
}

Block Pattern(uint8_t start) {
    Block b{};
    for (int i = 0; i < 128; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(start + i);
    return b;
}

}  // namespace

TEST(HexView, SizeFollowsTheBlockCount) {
    TxtField view;
    view.SetFontName(QStringLiteral("Courier New"));
    const QSize empty = view.size();
    // No blocks: 12 - L pixels high, or 1 when the line height exceeds 12.
    EXPECT_GE(empty.height(), 1);
    const Block a = Pattern(0);
    view.AddBlock(nullptr, a.data(), 128);
    const QSize one = view.size();
    view.AddBlock(nullptr, a.data(), 128);
    const QSize two = view.size();
    EXPECT_EQ(one.width(), two.width());
    const int line = (two.height() - one.height()) / 10;  // ten rows per block
    EXPECT_GT(line, 2);
    EXPECT_EQ(one.height(), 9 * line + 12);
    EXPECT_EQ(empty.height(), std::max(1, 12 - line));
    view.ClearBlocks();
    EXPECT_EQ(view.size(), empty);
}

TEST(HexView, MarksExactlyTheChangedBytes) {
    TxtField view;
    view.SetFontName(QStringLiteral("Courier New"));
    const Block ref = Pattern(0x10);
    Block now = ref;
    now[5] ^= 0xFF;
    now[127] ^= 0x01;
    view.Suspend();
    view.AddBlock(ref.data(), now.data(), 128);
    view.AddBlock(nullptr, now.data(), 128);  // no reference copy: nothing marked
    view.Resume();
    const QImage image = Render(view);
    const QColor marked = view.ChangedBackgroundColor();
    const QColor yellow = view.ChangedTextColor();
    ASSERT_NE(marked.rgb(), view.BackgroundColor().rgb());
    for (int block = 0; block < 2; ++block) {
        for (int j = 0; j < 128; ++j) {
            const QRect cell = view.ByteRect(block, j);
            const bool changed = block == 0 && (j == 5 || j == 127);
            EXPECT_EQ(Marked(image, cell, marked), changed) << block << "/" << j;
            EXPECT_EQ(PixelsOf(image, cell, yellow) > 0, changed) << block << "/" << j;
        }
    }
}

TEST(HexView, PaintsOnlyTheRowsItIsAskedFor) {
    TxtField view;
    const Block a = Pattern(0);
    Block b = a;
    b[0] = 0xEE;
    b[127] = 0xEE;
    view.AddBlock(a.data(), b.data(), 128);
    // Rendering only the first row's band draws byte 0's mark, not byte 127's.
    const QRect first = view.ByteRect(0, 0);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(0, 0, view.width(), first.bottom() + 1));
    EXPECT_TRUE(Marked(image, first, view.ChangedBackgroundColor()));
    EXPECT_EQ(PixelsOf(image, view.ByteRect(0, 127), view.ChangedBackgroundColor()), 0);
}

TEST(HexView, TheEditorMarksWhatTheLastSetChanged) {
    EditorInstance ed;
    TECForm* form = ed.Form();
    ASSERT_NE(form, nullptr);
    form->show();
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    QTest::mouseClick(form->BTN_ShowHex, Qt::LeftButton);
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("20"));
    form->BTN_SetValueClick();
    TxtField* view = form->HexView();
    const QImage image = Render(*view);
    const QColor marked = view->ChangedBackgroundColor();
    for (int j = 0; j < 128; ++j) {
        // Byte 16 (the week) and byte 127 (the checksum) changed.
        EXPECT_EQ(Marked(image, view->ByteRect(0, j), marked), j == 16 || j == 127) << j;
    }
    // The next Set marks only its own change.
    form->ED_Numeric->setText(QStringLiteral("20"));
    form->BTN_SetValueClick();
    const QImage again = Render(*view);
    for (int j = 0; j < 128; ++j) EXPECT_FALSE(Marked(again, view->ByteRect(0, j), marked)) << j;
}

// ---------------------------------------------------------------- the drawn layout
//
// These read the layout from the pixels alone: where the rows and the glyphs
// were drawn, and how far apart the glyphs of one byte stand (the font's
// advance as drawn), never the view's own measurements.

namespace {

// Text drawn in the text colour: dark pixels (the background, the changed
// background and the changed text are all light beside it).
bool Dark(QRgb pixel) { return qGray(pixel) < 128; }

// The runs of consecutive indices whose predicate holds, as [first, last].
std::vector<std::pair<int, int>> Runs(int count, const std::function<bool(int)>& on) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < count; ++i) {
        if (!on(i)) continue;
        if (!runs.empty() && runs.back().second == i - 1) {
            runs.back().second = i;
        } else {
            runs.push_back({i, i});
        }
    }
    return runs;
}

// The bands of rows that hold dark text, top to bottom.
std::vector<std::pair<int, int>> TextRows(const QImage& image) {
    return Runs(image.height(), [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (Dark(image.pixel(x, y))) return true;
        return false;
    });
}

// The glyphs of one band, left to right, as the spans of columns that hold
// dark text, grouped into words: glyphs closer than half the band's height
// belong to one word (the gap inside a word is a glyph's side bearings, the
// gap between words a whole space more).
std::vector<std::vector<std::pair<int, int>>> Words(const QImage& image, std::pair<int, int> band) {
    const auto glyphs = Runs(image.width(), [&](int x) {
        for (int y = band.first; y <= band.second; ++y)
            if (Dark(image.pixel(x, y))) return true;
        return false;
    });
    const int wordGap = (band.second - band.first + 1) / 2;
    std::vector<std::vector<std::pair<int, int>>> words;
    for (const auto& g : glyphs) {
        if (words.empty() || g.first - words.back().back().second - 1 >= wordGap) words.emplace_back();
        words.back().push_back(g);
    }
    return words;
}

// Where a glyph stands, to a fraction of a pixel: the centre of its ink,
// each pixel weighed by how much darker than the background it is (glyphs
// are drawn at fractional positions, so their first dark column can be a
// pixel early or late; their ink's centre moves with them).
double InkCentre(const QImage& image, std::pair<int, int> band, std::pair<int, int> glyph, QRgb background) {
    double sum = 0;
    double weight = 0;
    for (int x = std::max(0, glyph.first - 1); x <= std::min(image.width() - 1, glyph.second + 1); ++x) {
        for (int y = band.first; y <= band.second; ++y) {
            const double w = std::max(0, qGray(background) - qGray(image.pixel(x, y)));
            sum += w * x;
            weight += w;
        }
    }
    return weight > 0 ? sum / weight : -1;
}

// The bounding box of the filled areas of the colour inside the rectangle:
// of its horizontal runs of at least four pixels (a glyph's anti-aliased edge
// may have that colour in a pixel or two, never in a run).
QRect BoxOf(const QImage& image, const QRect& area, QColor colour) {
    constexpr int kMinRun = 4;
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto runs = Runs(area.width(), [&](int i) { return image.pixel(area.left() + i, y) == colour.rgb(); });
        for (const auto& run : runs) {
            if (run.second - run.first + 1 >= kMinRun)
                box |= QRect(area.left() + run.first, y, run.second - run.first + 1, 1);
        }
    }
    return box;
}

// Every filled area of the colour, top to bottom: its runs of at least four
// pixels, joined where they overlap and lie less than a glyph's height apart
// (the glyphs drawn on the area break its runs into short pieces).
std::vector<QRect> BoxesOf(const QImage& image, QColor colour) {
    constexpr int kGlyphRows = 10;
    std::vector<QRect> boxes;
    for (int y = 0; y < image.height(); ++y) {
        const auto runs = Runs(image.width(), [&](int x) { return image.pixel(x, y) == colour.rgb(); });
        for (const auto& run : runs) {
            if (run.second - run.first + 1 < 4) continue;
            const QRect line(run.first, y, run.second - run.first + 1, 1);
            auto touching = std::find_if(boxes.begin(), boxes.end(), [&](const QRect& b) {
                return b.adjusted(0, 0, 0, kGlyphRows).intersects(line);
            });
            if (touching == boxes.end()) {
                boxes.push_back(line);
            } else {
                *touching |= line;
            }
        }
    }
    return boxes;
}

// Pixels inside the rectangle that are neither of the two colours: glyphs.
int GlyphPixels(const QImage& image, const QRect& area, QColor fill, QColor other) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += p != fill.rgb() && p != other.rgb() ? 1 : 0;
        }
    }
    return n;
}

// The application's font at a size, for the time of a test.
class ApplicationFont {
public:
    explicit ApplicationFont(int points) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(saved_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont saved_;
};

struct FontCase {
    const char* name;
    int points;
};

class HexViewDrawn : public ::testing::TestWithParam<FontCase> {};

}  // namespace

// Drawn at the application's font size, the rows stand one line of that font
// apart, the bytes three characters (four across a group) of the drawn
// glyphs apart, and a changed byte's box is as large as its two characters.
TEST_P(HexViewDrawn, TheLayoutIsTheDrawnFonts) {
    const ApplicationFont font(GetParam().points);
    TxtField view;  // its own font, named at creation
    Block ref{};
    ref.fill(0x11);  // "11": two equal glyphs, whose distance is the font's advance
    Block now = ref;
    now[127] = 0x17;
    view.AddBlock(ref.data(), now.data(), 128);
    const QImage image = Render(view);

    // The title and eight rows of bytes.
    const auto rows = TextRows(image);
    ASSERT_EQ(rows.size(), 9u);
    std::vector<int> pitches;
    for (size_t r = 2; r < rows.size(); ++r) pitches.push_back(rows[r].first - rows[r - 1].first);
    const int pitch = pitches.front();
    EXPECT_EQ(pitches, std::vector<int>(pitches.size(), pitch));

    // Row 0: the offset and sixteen bytes of two glyphs each.
    const auto words = Words(image, rows[1]);
    ASSERT_EQ(words.size(), 17u);
    const QRgb background = view.BackgroundColor().rgb();
    auto centre = [&](size_t word, size_t glyph) { return InkCentre(image, rows[1], words[word][glyph], background); };
    double advance = 0;
    for (size_t k = 1; k < words.size(); ++k) {
        ASSERT_EQ(words[k].size(), 2u) << k;
        advance += centre(k, 1) - centre(k, 0);
    }
    advance /= 16;
    for (size_t k = 1; k + 1 < words.size(); ++k) {
        const int chars = k % 4 == 0 ? 4 : 3;  // one more space after every fourth byte
        EXPECT_NEAR(centre(k + 1, 0) - centre(k, 0), chars * advance, 1.5) << k;
    }

    // The drawn glyphs are those of the named family at the application's
    // size, and the rows stand one of its lines (and two pixels) apart.
    QFont drawn(QStringLiteral("Courier New"));
    drawn.setPointSize(GetParam().points);
    drawn.setStyleHint(QFont::TypeWriter);
    EXPECT_NEAR(QFontMetricsF(drawn).horizontalAdvance(QLatin1Char('1')), advance, 0.25);
    EXPECT_EQ(pitch, QFontMetrics(drawn).height() + 2);

    // The checksum's box in row 7: two characters wide, one line high, with
    // its glyphs inside, and the view reaches past it.
    const QRect box = BoxOf(image, image.rect(), view.ChangedBackgroundColor());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.width(), 2 * advance, 1.0);
    EXPECT_EQ(box.height(), pitch - 2);
    EXPECT_LE(box.top(), rows[8].first);
    EXPECT_GE(box.bottom(), rows[8].second);
    EXPECT_NEAR(box.left() - words[16][0].first, 0, advance / 2);
    EXPECT_GT(GlyphPixels(image, box, view.ChangedBackgroundColor(), view.BackgroundColor()), 0);
    EXPECT_LT(box.right(), image.width() - 1);
}

INSTANTIATE_TEST_SUITE_P(ApplicationFontSizes, HexViewDrawn,
                         ::testing::Values(FontCase{"Points9", 9}, FontCase{"Points12", 12}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// At the editor's own size and the application's font with no desktop
// settings (9 pt), the hex view shows every column up to the checksum without
// scrolling sideways: the checksum's marked box is drawn whole inside the
// visible part, as large as the box of a byte in the first column.
TEST(HexViewInTheEditor, ShowsTheChecksumColumnAtTheDefaultSizes) {
    const ApplicationFont font(9);
    EditorInstance ed;
    TECForm* form = ed.Form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x20000003u));
    ASSERT_EQ(form->size(), QSize(740, 611));
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    QTest::mouseClick(form->BTN_ShowHex, Qt::LeftButton);
    // Byte 16 (first column of row 1) and the checksum (last column of row 7) change.
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("20"));
    form->BTN_SetValueClick();
    ASSERT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 20);

    const QImage visible = form->SB_Container->viewport()->grab().toImage();
    const QColor marked = form->HexView()->ChangedBackgroundColor();
    const std::vector<QRect> boxes = BoxesOf(visible, marked);
    ASSERT_EQ(boxes.size(), 2u);
    const QRect week = boxes[0];
    const QRect checksum = boxes[1];
    EXPECT_GT(checksum.top(), week.top());
    EXPECT_GT(checksum.left(), week.left());
    EXPECT_EQ(checksum.size(), week.size());
    EXPECT_LT(checksum.right(), visible.width() - 1);  // background beside it, not the viewport's edge
    EXPECT_GT(GlyphPixels(visible, checksum, marked, form->HexView()->BackgroundColor()), 0);
    EXPECT_FALSE(form->SB_Container->horizontalScrollBar()->isVisible());
}
