/*
 * Checks that each row kind in the editors draws its data texts whole on one baseline, with no raw
 * control characters, and that long texts don't widen the Mac preferences form. Rows are rendered
 * onto TextRecorder, a paint device whose engine draws nothing and keeps each text item with its
 * baseline. Helper functions build each row kind, whether as a widget, a painted delegate or
 * inside its view, and return those records. The first test crosses a table of hostile texts with
 * a table of row drawers. The second lays out a whole MacPreferencesView and checks that every
 * preset menu lies inside it. Both save screenshots to look at.
 */
#include "../Screenshots.h"
#include "../ScriptedFilePanel.h"
#include "../WindowTestHome.h"

#include "ui/editors/AddRow.h"
#include "ui/editors/DirectoryRow.h"
#include "ui/editors/MacPreferencesView.h"
#include "ui/editors/PresetRow.h"
#include "ui/editors/ServicesView.h"
#include "ui/items/ItemRow.h"

#include <QGuiApplication>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::testing;

namespace {

// A paint device that keeps the texts drawn on it, each text item with the
// baseline it is drawn on, and draws nothing.
class TextRecorder : public QPaintDevice {
public:
    // Baseline is the y of the draw point after the painter's combined transform.
    struct Item {
        QString text;
        qreal baseline;
    };

    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }
    ~TextRecorder() override = default;

    // QPainter begins on the engine returned here. The engine is mutable because this override is
    // const.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Item>& items() const { return m_engine.items; }

protected:
    // Reports the recorder's size and the primary screen's logical DPI, so that fonts measure as
    // they would on screen. Millimetres come from pixels at 25.4 mm per inch: 720 px at 72 dpi
    // gives 720*254/(10*72) = 254.
    int metric(PaintDeviceMetric metric) const override
    {
        const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * dpi);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // With AllFeatures the engine claims every feature, so QPainter hands it text as text
        // items rather than emulating features.
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // Keeps each item's text with the y of its draw point mapped through the painter's
            // combined transform.
            items.append({item.text(), painter()->combinedTransform().map(at).y()});
        }
        Type type() const override { return QPaintEngine::User; }

        QList<Item> items;
    };

    mutable Engine m_engine;
    QSize m_size;
};

// Polishing and activating the layout first gives the widget and its children their geometry
// before rendering. render then paints them all through the recorder.
QList<TextRecorder::Item> textsOf(QWidget& widget)
{
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    TextRecorder recorder(widget.size());
    widget.render(&recorder);
    return recorder.items();
}

// A '|' after each item lets tests search one string, without the end of one item running into the
// start of the next.
QString joined(const QList<TextRecorder::Item>& items)
{
    QString all;
    for (const TextRecorder::Item& item : items)
        all += item.text + u'|';
    return all;
}

// A control as drawn: C0, C1, the line and paragraph separators, and the
// directional marks, embeddings, overrides and isolates but the row's own
// isolate around the text.
bool isControl(QChar c)
{
    // U+2068 and U+2069, the isolate the rows wrap around text, are left out, so counting them
    // below stays separate from this check.
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x061C || code == 0x200E || code == 0x200F
        || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2067);
}

// Returns the baseline of the first item holding part, or nullopt when no item does.
std::optional<qreal> baselineOf(const QList<TextRecorder::Item>& items, const QString& part)
{
    for (const TextRecorder::Item& item : items) {
        if (item.text.contains(part))
            return item.baseline;
    }
    return std::nullopt;
}

// The fixed version fills in the entry's remaining field.
DirectoryEntry entryOf(const QString& id, const QString& title, const QString& summary)
{
    DirectoryEntry entry;
    entry.id = id;
    entry.title = title;
    entry.summary = summary;
    entry.version = QStringLiteral("1.0.0");
    return entry;
}

// The row kinds of the editors, each drawing `text` in one of its data
// slots, the others plain.
using Draw = std::function<QList<TextRecorder::Item>(const QString& text)>;

QList<TextRecorder::Item> directoryRow(const DirectoryRow::Content& content)
{
    DirectoryRow row(content);
    row.resize(640, DirectoryRow::rowHeight());
    return textsOf(row);
}

// Draws the same content through DirectoryRow's static paint, straight onto the recorder, without
// a widget.
QList<TextRecorder::Item> paintedDirectoryRow(const DirectoryRow::Content& content)
{
    const QRect rect(0, 0, 640, DirectoryRow::rowHeight());
    TextRecorder recorder(rect.size());
    QPainter painter(&recorder);
    DirectoryRow::paint(painter, rect, content, 60, std::nullopt, QGuiApplication::palette());
    painter.end();
    return recorder.items();
}

QList<TextRecorder::Item> addRow(const DirectoryEntry& entry)
{
    AddRow row(entry, QStringLiteral("shippingbox"), false);
    row.resize(720, row.sizeHint().height());
    return textsOf(row);
}

// The setup and the developer state, with the named service stopped, are stored in the home before
// the view is built from them.
QList<TextRecorder::Item> servicesRow(const QString& name)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Services"), {});
    home.m().addSetup(setup);
    DeveloperState mac;
    mac.services.insert(name, ServiceState::stopped);
    home.m().setDeveloperState(mac);
    ServicesView view(home.m(), setup);
    view.resize(720, 400);
    return textsOf(view);
}

// A setup holding only this preference is saved, and the view is shown so that it lays out. Only
// its custom list is rendered.
QList<TextRecorder::Item> customRow(const MacPreference& setting)
{
    WindowTestHome home;
    SavedSetup setup = setupNamed(QStringLiteral("Preferences"), {});
    setup.macPreferences = QList<MacPreference>{setting};
    home.m().setSetups({setup});
    ScriptedFilePanel panel;
    MacPreferencesView view(home.m(), setup, panel);
    view.resize(820, 900);
    view.show();
    return textsOf(*view.customList());
}

// The text becomes the setup's own value for the screenshot format preset, shown as an extra menu
// entry.
QList<TextRecorder::Item> presetRow(const QString& value)
{
    const MacPreference::Preset* format
        = MacPreference::Preset::find(QStringLiteral("com.apple.screencapture"), QStringLiteral("type"));
    if (!format) {
        ADD_FAILURE() << "no screenshot format preset";
        return {};
    }
    PresetRow row(*format, Choice::value(MacPreferenceValue::string(value)));
    row.resize(720, row.sizeHint().height());
    return textsOf(row);
}

// The option takes palette and font from the host widget, and the row paints itself into the
// option's rect on the recorder.
QList<TextRecorder::Item> itemRow(const QString& title, const QString& summary)
{
    QWidget host;
    const QRect rect(0, 0, 640, ItemRow::height);
    host.resize(rect.size());
    TextRecorder recorder(rect.size());
    QPainter painter(&recorder);
    QStyleOptionViewItem option;
    option.initFrom(&host);
    option.rect = rect;
    option.widget = &host;
    ItemRow{WindowTestHome::entry(cask(QStringLiteral("row-texts")), title, summary)}.paint(painter, option, false);
    painter.end();
    return recorder.items();
}

const QString plain = QStringLiteral("plain");

} // namespace

// Every data text a row draws is drawn whole on one line: a control can't
// cut it short (U+009C), draw as a box of its own, wrap the row (U+2028),
// or turn the text or the texts after it around (U+202E, or a U+2069 that
// would close the row's isolate early).
TEST(RowTexts, DataTextsAreDrawnWholeOnOneLine)
{
    // Head and tail must both be drawn, and on the same baseline. Overrides marks texts that must
    // come out wrapped in an isolate.
    const struct {
        const char* name;
        QString text;
        QString head; // the text's first part as drawn
        QString tail; // its last part as drawn
        bool overrides; // holds direction controls that must not reach outside
    } texts[] = {
        {"controls", QStringLiteral("ctl\u0007x\u009cHIDDEN"), QStringLiteral("ctl"), QStringLiteral("HIDDEN"), false},
        {"a string terminator", QStringLiteral("Safe\u009cEVIL"), QStringLiteral("Safe"), QStringLiteral("EVIL"),
         false},
        {"a line feed", QStringLiteral("first LINEA\nsecond LINEB"), QStringLiteral("LINEA"), QStringLiteral("LINEB"),
         false},
        {"a right-to-left override", QStringLiteral("HEADZ \u202Egnp.exe TAILZ"), QStringLiteral("HEADZ"),
         QStringLiteral("TAILZ"), true},
        {"embeddings and overrides", QStringLiteral("HEADE \u202Aa\u202Bb\u202Cc\u202Dd\u202Ee TAILE"),
         QStringLiteral("HEADE"), QStringLiteral("TAILE"), true},
        {"isolates, a closing one first", QStringLiteral("HEADI \u2069\u2066a\u2067b\u2068c TAILI"),
         QStringLiteral("HEADI"), QStringLiteral("TAILI"), true},
        {"directional marks", QStringLiteral("HEADM \u200Ea\u200Fb\u061Cc TAILM"), QStringLiteral("HEADM"),
         QStringLiteral("TAILM"), true},
        {"a line separator", QStringLiteral("first LINEC\u2028second LINED"), QStringLiteral("LINEC"),
         QStringLiteral("LINED"), false},
        {"a paragraph separator", QStringLiteral("first LINEE\u2029second LINEF"), QStringLiteral("LINEE"),
         QStringLiteral("LINEF"), false},
    };
    const struct {
        const char* name;
        Draw draw;
    } rows[] = {
        {"directory row, title",
         [](const QString& t) { return directoryRow({entryOf(plain, t, plain), plain, plain, {}, {}}); }},
        {"directory row, summary",
         [](const QString& t) { return directoryRow({entryOf(plain, plain, t), plain, plain, {}, {}}); }},
        {"directory row, detail",
         [](const QString& t) { return directoryRow({std::nullopt, plain, t, {}, {}}); }},
        {"directory row, fallback title",
         [](const QString& t) { return directoryRow({std::nullopt, t, plain, {}, {}}); }},
        {"painted directory row, title",
         [](const QString& t) { return paintedDirectoryRow({entryOf(plain, t, plain), plain, plain, {}, {}}); }},
        {"painted directory row, summary",
         [](const QString& t) { return paintedDirectoryRow({entryOf(plain, plain, t), plain, plain, {}, {}}); }},
        {"add row, title", [](const QString& t) { return addRow(entryOf(plain, t, plain)); }},
        {"add row, id", [](const QString& t) { return addRow(entryOf(t, plain, plain)); }},
        {"add row, summary", [](const QString& t) { return addRow(entryOf(plain, plain, t)); }},
        {"service row, name", [](const QString& t) { return servicesRow(t); }},
        {"custom setting row, key",
         [](const QString& t) {
             return customRow({QStringLiteral("com.example.tool"), t, MacPreferenceValue::string(plain)});
         }},
        {"custom setting row, domain",
         [](const QString& t) {
             return customRow({t, QStringLiteral("Key"), MacPreferenceValue::string(plain)});
         }},
        {"custom setting row, value",
         [](const QString& t) {
             return customRow(
                 {QStringLiteral("com.example.tool"), QStringLiteral("Key"), MacPreferenceValue::string(t)});
         }},
        {"preset row, the setup's own value", [](const QString& t) { return presetRow(t); }},
        {"item row, title", [](const QString& t) { return itemRow(t, plain); }},
        {"item row, summary", [](const QString& t) { return itemRow(plain, t); }},
    };
    // Each row drawer runs with each text. A missing tail, a raw control, differing baselines or
    // an unbalanced isolate fails the case.
    for (const auto& row : rows) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(row.name) + ", " + text.name);
            const QList<TextRecorder::Item> drawn = row.draw(text.text);
            const QString all = joined(drawn);
            EXPECT_TRUE(all.contains(text.tail)) << all.toStdString();
            // isControl is tested on each UTF-16 unit of all the texts joined.
            EXPECT_FALSE(std::any_of(all.cbegin(), all.cend(), isControl)) << "a control drawn as it is";
            const std::optional<qreal> head = baselineOf(drawn, text.head);
            const std::optional<qreal> tail = baselineOf(drawn, text.tail);
            EXPECT_TRUE(head && tail) << "both parts drawn";
            if (head && tail) {
                EXPECT_EQ(*head, *tail) << "one line";
            }
            if (text.overrides) {
                // U+2068 must appear, and each U+2068 must be matched by a U+2069, so that the
                // text's own controls cannot close the row's isolate or reach the texts after it.
                EXPECT_TRUE(all.contains(QChar(0x2068))) << "isolated";
                EXPECT_EQ(all.count(QChar(0x2068)), all.count(QChar(0x2069))) << "no isolate closed but its own";
            }
        }
    }

    // As drawn, for a look.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    // Puts several hostile texts into each visible field of the rows for one screenshot.
    layout->addWidget(new DirectoryRow({entryOf(plain, texts[0].text, texts[3].text), plain, texts[1].text, {}, {}}));
    layout->addWidget(new AddRow(entryOf(texts[1].text, texts[0].text, texts[3].text), QStringLiteral("shippingbox"),
                                 false));
    if (const MacPreference::Preset* format
        = MacPreference::Preset::find(QStringLiteral("com.apple.screencapture"), QStringLiteral("type")))
        layout->addWidget(new PresetRow(*format, Choice::value(MacPreferenceValue::string(texts[2].text))));
    column.resize(720, column.sizeHint().height());
    saveScreenshot(column, QStringLiteral("row-texts-hostile"));
}

// A data text of 10,000 characters is cut to its row: the Mac preferences
// form stays as wide as its window, every preset's menu within it.
TEST(RowTexts, ALongDataTextKeepsTheFormsWidth)
{
    // 10,000 characters: "wide" repeated 2500 times.
    const QString longText = QStringLiteral("wide").repeated(2500);
    const struct {
        const char* name;
        MacPreference setting;
    } rows[] = {
        {"preset row, the setup's own value",
         {QStringLiteral("com.apple.screencapture"), QStringLiteral("type"), MacPreferenceValue::string(longText)}},
        {"custom setting row, value",
         {QStringLiteral("com.example.tool"), QStringLiteral("Key"), MacPreferenceValue::string(longText)}},
        {"custom setting row, key", {QStringLiteral("com.example.tool"), longText, MacPreferenceValue::string(plain)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WindowTestHome home;
        SavedSetup setup = setupNamed(QStringLiteral("Preferences"), {});
        setup.macPreferences = QList<MacPreference>{row.setting};
        home.m().setSetups({setup});
        ScriptedFilePanel panel;
        MacPreferencesView view(home.m(), setup, panel);
        view.resize(820, 900);
        view.show();
        QGuiApplication::processEvents(); // the scroll area lays its form out
        // The view's minimum width must fit the 820 it was given, whichever field holds the long
        // text.
        EXPECT_LE(view.minimumSizeHint().width(), 820);
        const QList<PresetRow*> presets = view.findChildren<PresetRow*>();
        ASSERT_FALSE(presets.isEmpty());
        for (PresetRow* preset : presets) {
            // Maps each preset's menu into the view's coordinates so that its rect can be checked
            // against the view.
            const QRect menu(preset->menu()->mapTo(&view, QPoint()), preset->menu()->size());
            EXPECT_TRUE(view.rect().contains(menu)) << preset->preset().title.toStdString();
        }
        // Only the first case, the preset's own value, saves a screenshot.
        if (&row == &rows[0])
            saveScreenshot(view, QStringLiteral("row-texts-long-preset-value"));
    }
}
