/*
 * Tests the shared UI helpers: symbols taken from the icon theme and recoloured, text styles and
 * system colours derived from the application font and palette, plain-text wrappers that keep data
 * strings from being read as mnemonics or markup, and the empty-state view. The symbol tests judge
 * rendered pixels through inkOf, which counts the opaque pixels and those that stray from a wanted
 * colour. They skip when the Adwaita theme directory is absent. The other tests build their own
 * palette, menu, label or message box and compare what the helpers leave on it.
 */
#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

bool adwaitaInstalled()
{
    // Only the theme's directory is checked, so the symbol tests skip, rather than fail, on a
    // machine without it.
    return QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists();
}

// Pixels with something drawn, and whether all of them have the colour.
struct Ink {
    // Pixels at least half opaque.
    int drawn = 0;
    // Of those, how many differ from the wanted colour by more than 4 in any channel; 0 means
    // every drawn pixel has the colour.
    int offColour = 0;
};

Ink inkOf(const QPixmap& pixmap, const QColor& colour)
{
    Ink ink;
    // Converting to ARGB32 gives pixelColor one known, unpremultiplied format, whatever the
    // pixmap's own format.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128) // edges: too little colour to compare
                continue;
            ++ink.drawn;
            // A tolerance of 4 per channel allows small differences: a pixel of (223, 30, 28)
            // against (220, 30, 30) still counts as on colour.
            if (std::abs(pixel.red() - colour.red()) > 4 || std::abs(pixel.green() - colour.green()) > 4
                || std::abs(pixel.blue() - colour.blue()) > 4)
                ++ink.offColour;
        }
    }
    return ink;
}

// A wrong theme name in the table draws a placeholder where a symbol
// belongs; every name must exist in the fallback theme.
TEST(Symbols, EveryKnownSymbolComesFromTheTheme)
{
    if (!adwaitaInstalled())
        GTEST_SKIP() << "adwaita-icon-theme is not installed";
    // Both the name table and the icon lookup are checked for each symbol, and the failure message
    // names it.
    for (const QString& symbol : symbols::knownSymbols()) {
        EXPECT_FALSE(symbols::themeNames(symbol).isEmpty()) << symbol.toStdString();
        EXPECT_FALSE(symbols::icon(symbol).isNull()) << symbol.toStdString();
    }
}

TEST(Symbols, SymbolsTakeTheWantedColourAndUnknownOnesAPlaceholder)
{
    if (!adwaitaInstalled())
        GTEST_SKIP() << "adwaita-icon-theme is not installed";
    const QColor red(220, 30, 30);
    // A 32-point checkmark at ratio 1.0 must draw more than 20 opaque pixels, every one of them
    // red.
    const Ink checkmark = inkOf(symbols::pixmap(QStringLiteral("checkmark"), 32, red, 1.0), red);
    EXPECT_GT(checkmark.drawn, 20);
    EXPECT_EQ(checkmark.offColour, 0);

    // An unknown name has no theme names and a null icon, yet pixmap still draws something, all in
    // the wanted colour.
    EXPECT_TRUE(symbols::themeNames(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(symbols::icon(QStringLiteral("no.such.symbol")).isNull());
    const Ink placeholder = inkOf(symbols::pixmap(QStringLiteral("no.such.symbol"), 32, red, 1.0), red);
    EXPECT_GT(placeholder.drawn, 20);
    EXPECT_EQ(placeholder.offColour, 0);

    // Twice the pixels at twice the ratio, the same size in points.
    const QPixmap sharp = symbols::pixmap(QStringLiteral("checkmark"), 16, red, 2.0);
    // At device pixel ratio 2.0, a 16-point request gives a 32 by 32 pixel image whose
    // device-independent size stays 16 by 16.
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

TEST(Style, TextStylesScaleWithTheApplicationFont)
{
    using style::TextStyle;
    const QFont body = style::font(TextStyle::body);
    // Body takes exactly the application font's size, and the other styles are ordered around it:
    // caption, callout, body, title, largeTitle, from smallest to largest.
    EXPECT_EQ(body.pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_LT(style::font(TextStyle::callout).pointSizeF(), body.pointSizeF());
    EXPECT_LT(style::font(TextStyle::caption).pointSizeF(), style::font(TextStyle::callout).pointSizeF());
    EXPECT_GT(style::font(TextStyle::title).pointSizeF(), body.pointSizeF());
    EXPECT_GT(style::font(TextStyle::largeTitle).pointSizeF(), style::font(TextStyle::title).pointSizeF());
    // Headline differs by weight, and a weight passed as the second argument is applied as given.
    EXPECT_EQ(style::font(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(style::font(TextStyle::caption, QFont::Medium).weight(), QFont::Medium);
}

TEST(Style, AccentIsThePalettesHighlightAndSecondaryIsFainterText)
{
    // Only Highlight, WindowText and Window are set, so each expected colour traces straight back
    // to one of them.
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(10, 120, 200));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    EXPECT_EQ(style::color(style::SystemColor::accent, palette), QColor(10, 120, 200));
    EXPECT_EQ(style::color(style::SystemColor::primary, palette), QColor(Qt::black));
    const QColor secondary = style::color(style::SystemColor::secondary, palette);
    // Secondary keeps the text's RGB and lowers only its alpha; tertiary is fainter still.
    EXPECT_EQ(secondary.rgb(), QColor(Qt::black).rgb());
    EXPECT_LT(secondary.alpha(), 255);
    EXPECT_LT(style::color(style::SystemColor::tertiary, palette).alpha(), secondary.alpha());

    // Dark backgrounds get the lighter forms.
    QPalette dark = palette;
    // Only Window changes, to (30, 30, 30), so any change in green comes from the background being
    // dark.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_GT(style::color(style::SystemColor::green, dark).lightness(),
              style::color(style::SystemColor::green, palette).lightness());
}

// A text coloured while its widget is disabled, as a view at work disables
// its rows, takes the enabled colour once the widget is enabled again.
TEST(Style, TextColourFollowsTheEnabledStateWhateverItWasWhenSet)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 160, 160));
    // Both orders run: the colour set while disabled and the colour set while enabled must give
    // the same results after toggling.
    for (const bool enabledWhenSet : {false, true}) {
        QLabel label;
        label.setPalette(palette);
        label.setEnabled(enabledWhenSet);
        style::setTextColor(label, style::SystemColor::secondary);
        label.setEnabled(true);
        // Enabled: black with reduced alpha, the secondary form of the palette's text colour.
        EXPECT_EQ(label.palette().color(QPalette::WindowText).rgb(), QColor(Qt::black).rgb()) << enabledWhenSet;
        EXPECT_LT(label.palette().color(QPalette::WindowText).alpha(), 255) << enabledWhenSet;
        label.setEnabled(false);
        // Disabled: the palette's Disabled colour (160, 160, 160) shows instead of the secondary
        // form.
        EXPECT_EQ(label.palette().color(QPalette::WindowText).rgb(), QColor(160, 160, 160).rgb()) << enabledWhenSet;
    }
}

TEST(Translations, CountedTextsAgreeInNumber)
{
    const struct {
        int count;
        const char* text;
    } rows[] = {
        {1, "1 language"},
        {5, "5 languages"},
        {21, "21 languages"},
    };
    // Counts 1, 5 and 21 check that %n is substituted; the singular for 1 has to come from a
    // loaded translation, since the source text is plural.
    for (const auto& row : rows)
        EXPECT_EQ(QCoreApplication::translate("AppDetails", "%n languages", nullptr, row.count),
                  QString::fromUtf8(row.text));
}

// Names come from other people: "&" must not become a mnemonic, and markup
// must show as written.
TEST(PlainText, DataTextsShowAsWritten)
{
    // One name holds both an ampersand and markup, so a single string tests both ways a text can
    // be misread.
    const QString name = QStringLiteral("Fish & <b>Chips</b>");

    QMenu menu;
    QAction* action = menu.addAction(plainText::forMenu(name));
    // forMenu doubles the ampersand so the menu shows one literal "&"; iconText, which Qt derives
    // by stripping mnemonics, gives the name back unchanged.
    EXPECT_EQ(action->text(), QStringLiteral("Fish && <b>Chips</b>"));
    EXPECT_EQ(action->iconText(), name);

    // The tool-tip form escapes <, > and &, turns the newline into <br> and wraps the result in
    // <qt> so it is taken as rich text.
    EXPECT_EQ(plainText::forToolTip(QStringLiteral("a <b>\nb & c")),
              QStringLiteral("<qt>a &lt;b&gt;<br>b &amp; c</qt>"));

    QLabel* label = plainText::label(name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), name);
    // The test owns the returned label and deletes it.
    delete label;

    QMessageBox box;
    box.setText(name);
    box.setInformativeText(name);
    plainText::makePlain(box);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    // The informative label is found by Qt's own object name; exactly one must exist for the
    // format check to mean anything.
    const auto labels = box.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->textFormat(), Qt::PlainText);

    // A short title leaves the message room to read in lines.
    QMessageBox confirmation;
    confirmation.setText(QStringLiteral("Uninstall git?"));
    confirmation.setInformativeText(
        QStringLiteral("Homebrew removes it from this Mac. Its settings and files in your home folder stay."));
    plainText::makePlain(confirmation);
    // The box must be shown and its events processed before its labels have laid-out sizes.
    confirmation.show();
    QCoreApplication::processEvents();
    const auto message = confirmation.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_EQ(message.size(), 1);
    // The informative label is at least messageWidth wide, so this text wraps into no more than
    // three lines.
    EXPECT_GE(message.first()->width(), plainText::messageWidth);
    EXPECT_LE(message.first()->height(), 3 * message.first()->fontMetrics().height());
}

TEST(EmptyState, SearchStateNamesTheTextAsTyped)
{
    // Leading and trailing spaces and markup characters are kept in the title, neither trimmed nor
    // escaped.
    std::unique_ptr<EmptyStateView> view(EmptyStateView::search(QStringLiteral("  git & <b> ")));
    EXPECT_EQ(view->title(), QStringLiteral("No Results for \u201c\u2068  git & <b> \u2069\u201d"));
    EXPECT_TRUE(view->description());
    const auto* title = view->findChild<QLabel*>(QStringLiteral("emptyStateTitle"));
    ASSERT_TRUE(title);
    // The title label must be plain text, or the typed <b> would start bold type.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);

    EmptyStateView plain(QStringLiteral("Nothing here"), QStringLiteral("shippingbox"));
    EXPECT_FALSE(plain.description());
    int pressed = 0;
    // addAction returns the button it made; one click runs the callback exactly once.
    QPushButton* button = plain.addAction(QStringLiteral("Try Again"), [&pressed] { ++pressed; });
    button->click();
    EXPECT_EQ(pressed, 1);
}

} // namespace
