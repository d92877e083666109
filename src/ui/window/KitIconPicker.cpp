/*
 * Lets the user pick an icon for one custom kit from a fixed table of symbols, laid out as a grid
 * of checkable cells. A click writes the symbol to the model through choose(). The check marks are
 * then reset from the model by showCurrent(), which also runs whenever the custom kits change.
 * Each cell's object name is its symbol name, which is how cell() and showCurrent() match cells to
 * symbols. presentation() tells the window's presenter when to build the sheet, when the sheet on
 * show still matches, and how closing it clears the request.
 */
#include "ui/window/KitIconPicker.h"

#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

constexpr int cellSize = style::points(44);
constexpr int spacing = style::points(8);
constexpr int cornerRadius = style::points(10);

// A tile of one symbol: accent-filled and white while it is the kit's
// symbol, faint and in the text colour otherwise.
class SymbolCell : public QToolButton {
public:
    // The object name is set to the symbol name so the picker can find the cell by it.
    SymbolCell(const KitIconPicker::Symbol& symbol, QWidget* parent)
        : QToolButton(parent)
        , m_symbol(symbol.name)
    {
        setObjectName(symbol.name);
        setCheckable(true);
        setAutoRaise(true);
        setFixedSize(cellSize, cellSize);
        setToolTip(symbol.label);
        setAccessibleName(symbol.label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = isChecked();
        QColor fill = style::color(current ? style::SystemColor::accent : style::SystemColor::secondary, palette());
        // A cell that is not current fills at 12% of the secondary colour's own alpha; for
        // example, an alpha of 0.5 becomes 0.06.
        if (!current)
            fill.setAlphaF(0.12f * fill.alphaF());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

        // The symbol at the size of the second title's text.
        const int symbolSize = QFontMetrics(style::font(style::TextStyle::title2)).height();
        // The symbol square is centred: a symbol height h in a 44-point cell is offset by (44 − h)
        // / 2 on each axis.
        const QRect square((width() - symbolSize) / 2, (height() - symbolSize) / 2, symbolSize, symbolSize);
        const QColor foreground = current ? QColor(Qt::white) : style::color(style::SystemColor::primary, palette());
        symbols::paint(painter, square, m_symbol, foreground);

        // The whole painting is done by hand, so the keyboard focus frame must be drawn here as
        // well, or it would not show.
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    QString m_symbol;
};

// The text is used as written, with no lookup in a translation table.
QString label(const char* text)
{
    // Plain names, not translated: they name the pictures.
    return QString::fromUtf8(text);
}

} // namespace

const QList<KitIconPicker::Symbol>& KitIconPicker::symbols()
{
    // The table is a function-local static, built once on first use and shared by every picker.
    // Its order is the grid order.
    static const QList<Symbol> table{
        {QStringLiteral("star"), label("Star")},
        {QStringLiteral("heart"), label("Heart")},
        {QStringLiteral("bolt"), label("Bolt")},
        {QStringLiteral("sparkles"), label("Sparkles")},
        {QStringLiteral("flame"), label("Flame")},
        {QStringLiteral("leaf"), label("Leaf")},
        {QStringLiteral("sun.max"), label("Sun")},
        {QStringLiteral("moon"), label("Moon")},
        {QStringLiteral("briefcase"), label("Work")},
        {QStringLiteral("building.2"), label("Office")},
        {QStringLiteral("house"), label("Home")},
        {QStringLiteral("graduationcap"), label("School")},
        {QStringLiteral("book"), label("Book")},
        {QStringLiteral("pencil"), label("Writing")},
        {QStringLiteral("paintbrush"), label("Design")},
        {QStringLiteral("paintpalette"), label("Art")},
        {QStringLiteral("camera"), label("Photo")},
        {QStringLiteral("film"), label("Video")},
        {QStringLiteral("music.note"), label("Music")},
        {QStringLiteral("mic"), label("Audio")},
        {QStringLiteral("hammer"), label("Tools")},
        {QStringLiteral("wrench.and.screwdriver"), label("Repair")},
        {QStringLiteral("terminal"), label("Terminal")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), label("Code")},
        {QStringLiteral("server.rack"), label("Server")},
        {QStringLiteral("cloud"), label("Cloud")},
        {QStringLiteral("cpu"), label("Hardware")},
        {QStringLiteral("externaldrive"), label("Storage")},
        {QStringLiteral("network"), label("Network")},
        {QStringLiteral("globe"), label("Web")},
        {QStringLiteral("lock.shield"), label("Security")},
        {QStringLiteral("key"), label("Keys")},
        {QStringLiteral("chart.bar"), label("Data")},
        {QStringLiteral("flask"), label("Science")},
        {QStringLiteral("brain"), label("AI")},
        {QStringLiteral("gamecontroller"), label("Games")},
        {QStringLiteral("bubble.left.and.bubble.right"), label("Chat")},
        {QStringLiteral("envelope"), label("Mail")},
        {QStringLiteral("calendar"), label("Calendar")},
        {QStringLiteral("checklist"), label("Tasks")},
    };
    return table;
}

KitIconPicker::KitIconPicker(AppModel& model, QString slug, QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_slug(std::move(slug))
{
    setObjectName(QStringLiteral("kitIconPicker"));
    setWindowTitle(QCoreApplication::translate("KitIconPicker", "Choose an Icon"));
    setWindowModality(Qt::WindowModal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(style::points(24), style::points(24), style::points(24), style::points(24));
    column->setSpacing(style::points(16));
    // The fixed-size constraint makes the dialog take exactly the layout's size, so it cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel(QCoreApplication::translate("KitIconPicker", "Choose an Icon"), this);
    heading->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    column->addWidget(heading);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing);
    int index = 0;
    for (const Symbol& symbol : symbols()) {
        auto* cell = new SymbolCell(symbol, this);
        // The symbol name is copied so that each lambda holds its own copy.
        const QString name = symbol.name;
        connect(cell, &QToolButton::clicked, this, [this, name] { choose(name); });
        // The row is index / columns and the column is index % columns. For example, index 13
        // lands in row 1, column 5, and the 40 symbols fill 5 rows of 8.
        grid->addWidget(cell, index / columns, index % columns, Qt::AlignCenter);
        m_cells.append(cell);
        ++index;
    }
    column->addLayout(grid);

    auto* footer = new QHBoxLayout();
    footer->addStretch();
    auto* done = new QPushButton(QCoreApplication::translate("KitIconPicker", "Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    column->addLayout(footer);

    // Changes made elsewhere, such as from another window, move the highlight as well.
    connect(&model, &AppModel::customKitsChanged, this, [this] { showCurrent(); });
    showCurrent();
}

Presentation KitIconPicker::presentation()
{
    Presentation presentation;
    presentation.name = QStringLiteral("kitIconPicker");
    presentation.layer = Presentation::Layer::sheet;
    presentation.changes = {&AppModel::kitIconToChooseChanged};
    // A sheet is wanted exactly while the model names a kit.
    presentation.isRequested = [](const AppModel& model) { return model.kitIconToChoose().has_value(); };
    presentation.build = [](AppModel& model, QWidget* parent) -> QDialog* {
        return new KitIconPicker(model, *model.kitIconToChoose(), parent);
    };
    // Asked for another kit meanwhile: a picker for that one.
    presentation.stillShows = [](const AppModel& model, const QDialog& dialog) {
        // A dialog of another class casts to null and so never counts as still showing.
        const auto* picker = qobject_cast<const KitIconPicker*>(&dialog);
        return picker && picker->slug() == *model.kitIconToChoose();
    };
    // Closing the sheet clears the request, so isRequested turns false and the sheet is not built
    // again.
    presentation.dismissed = [](AppModel& model) { model.setKitIconToChoose(std::nullopt); };
    return presentation;
}

std::optional<QString> KitIconPicker::currentSymbol() const
{
    if (!m_model)
        return std::nullopt;
    // The first kit with the slug wins; a deleted kit gives none.
    for (const Kit& kit : m_model->customKits()) {
        if (kit.slug == m_slug)
            return kit.symbol;
    }
    return std::nullopt;
}

QToolButton* KitIconPicker::cell(const QString& symbol) const
{
    // This is a linear search by object name, which is the symbol name.
    for (QToolButton* candidate : m_cells) {
        if (candidate->objectName() == symbol)
            return candidate;
    }
    return nullptr;
}

void KitIconPicker::choose(const QString& symbol)
{
    if (m_model)
        m_model->setKitSymbol(m_slug, symbol);
    // A click toggled the cell itself; the model decides what is shown,
    // also when it changed nothing (a kit that is gone).
    showCurrent();
}

void KitIconPicker::showCurrent()
{
    const std::optional<QString> current = currentSymbol();
    // With no current symbol, every cell is unchecked; otherwise only the matching cell stays
    // checked.
    for (QToolButton* candidate : m_cells)
        candidate->setChecked(current && candidate->objectName() == *current);
}

} // namespace tolva
