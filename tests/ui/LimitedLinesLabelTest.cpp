#include "Screenshots.h"

#include "ui/common/PlainText.h"
#include "ui/run/LimitedLinesLabel.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using namespace tolva;
using namespace tolva::testing;

namespace {

struct Ink {
    int top;
    int bottom;
    int height() const { return bottom - top + 1; }
};

// The rows of an image that hold ink; nothing when it is blank.
std::optional<Ink> inkOf(const QImage& image)
{
    std::optional<Ink> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                if (!ink)
                    ink = Ink{y, y};
                ink->bottom = y;
                break;
            }
        }
    }
    return ink;
}

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// The text drawn at a point, where nothing clips it.
QImage drawnFreely(const QString& text, const QFont& font)
{
    QImage image(600, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, 200), plainText::forLine(text));
    painter.end();
    return image;
}

} // namespace

// Names drawn from fallback fonts (Arabic, "�", emoji, letters only a math
// font holds) may reach higher and lower than the label's own font: each
// line is as high as its fonts, and nothing of them is cut.
TEST(LimitedLinesLabel, LinesAreAsHighAsTheFontsThatDrawThem)
{
    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"Latin descenders", QStringLiteral("gjpqy Jumpy")},
        {"Arabic", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u064A\u062C\u062C gjpq")},
        {"a replacement character", QStringLiteral("Broken \ufffd name gjpq")},
        {"emoji", QStringLiteral("Party \U0001F389\U0001F600 gjpq")},
        {"a fallback font with a tall ascent", QStringLiteral("\U0001D49C\U0001D4B7\U0001D4B8 Script gjpq")},
    };
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        LimitedLinesLabel label(2);
        label.setText(text.text);
        label.resize(500, label.heightForWidth(500));
        ASSERT_EQ(label.shownLines().size(), 1);
        const std::optional<Ink> free = inkOf(drawnFreely(text.text, label.font()));
        const std::optional<Ink> shown = inkOf(rendered(label));
        ASSERT_TRUE(free && shown);
        EXPECT_NEAR(shown->height(), free->height(), 1) << "drawn whole, top to bottom";

        auto* copy = new LimitedLinesLabel(2, &column);
        copy->setText(text.text);
        layout->addWidget(copy);
    }

    // Two lines, the second from the fallback font: both whole, one below
    // the other.
    LimitedLinesLabel twoLines(2);
    twoLines.setText(QStringLiteral("Already installed, skipped: gjpq \U0001D49C\U0001D4B7 and more"));
    const int width = twoLines.fontMetrics().horizontalAdvance(QStringLiteral("Already installed, skipped: gjpq"))
        + twoLines.fontMetrics().averageCharWidth();
    twoLines.resize(width, twoLines.heightForWidth(width));
    const QStringList lines = twoLines.shownLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    const std::optional<Ink> second = inkOf(drawnFreely(lines[1], twoLines.font()));
    const std::optional<Ink> both = inkOf(rendered(twoLines));
    ASSERT_TRUE(second && both);
    EXPECT_GE(twoLines.height(), twoLines.fontMetrics().height() + second->height())
        << "room for a first line and the whole of the second";
    EXPECT_GE(both->bottom - both->top + 1, second->height()) << "the second line drawn whole";
    auto* twoLinesCopy = new LimitedLinesLabel(2, &column);
    twoLinesCopy->setText(twoLines.text());
    twoLinesCopy->setFixedWidth(width);
    layout->addWidget(twoLinesCopy);

    column.resize(520, column.sizeHint().height());
    saveScreenshot(column, QStringLiteral("limited-lines-fallback-fonts"));
}
