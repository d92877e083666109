/*
 * Shows the footer as a vertical stack of status rows derived from the application model. rows()
 * turns the model's refresh flag and error values into a list of Row values in a fixed order.
 * follow() recomputes that list on each relevant model signal and rebuilds all row widgets only
 * when the list differs from what is shown. makeRow lays out a symbol and wrapped text, and for a
 * failed refresh it adds a "Try again" link that starts a catalogue refresh. The bar hides itself
 * when there are no rows.
 */
#include "ui/window/StatusFooter.h"

#include "ui/common/PlainText.h"
#include "ui/common/StartTask.h"
#include "ui/common/Style.h"
#include "ui/common/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolva {
namespace {

const QString warning = QStringLiteral("exclamationmark.triangle");

} // namespace

QList<StatusFooter::Row> StatusFooter::rows(const AppModel& model)
{
    QList<Row> rows;
    // The first download and a retry with nothing shown are the browse
    // screen's to show.
    if (model.isRefreshingCatalog() && model.catalogState().kind() == AppModel::CatalogState::Kind::ready)
        rows.append({tr("Updating catalog\u2026"), QStringLiteral("arrow.triangle.2.circlepath")});
    // Only this row sets offersRetry, so there is at most one "Try again" button.
    if (const std::optional<QString>& error = model.catalogRefreshError())
        rows.append({tr("Couldn't update the catalog. Using the saved copy."), warning, *error, true});
    if (const std::optional<QString>& error = model.historyLoadError())
        rows.append({tr("Install history couldn't be read. Tolva won't change the file."), warning, *error});
    if (const std::optional<QString>& error = model.tapsLoadError())
        rows.append({tr("Taps couldn't be read. Tolva won't change the file."), warning, *error});
    if (const std::optional<QString>& error = model.setupsLoadError())
        rows.append({tr("Saved setups couldn't be read. Tolva won't change the file."), warning, *error});
    // Without Homebrew nothing installed can be read anyway.
    if (!model.homebrew())
        rows.append({tr("Homebrew not found. Tolva needs it to install."), warning});
    else if (const std::optional<QString>& error = model.installedError())
        rows.append({tr("Couldn't check what's installed."), warning, *error});
    return rows;
}

StatusFooter::StatusFooter(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("statusFooter"));
    setFont(style::font(style::TextStyle::callout));
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, style::color(style::SystemColor::secondary, palette()));
    setPalette(secondary);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const int margin = style::points(12);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(style::points(8));

    // Each listed signal can change what rows() returns. Every one leads to follow(), which does
    // nothing when the rows come out equal.
    for (auto changed : {&AppModel::isRefreshingCatalogChanged, &AppModel::catalogStateChanged,
                         &AppModel::catalogRefreshErrorChanged, &AppModel::historyLoadErrorChanged,
                         &AppModel::tapsLoadErrorChanged, &AppModel::setupsLoadErrorChanged,
                         &AppModel::homebrewChanged, &AppModel::installedErrorChanged})
        connect(&model, changed, this, [this] { follow(); });
    // The first call sets the rows and the visibility before any signal arrives.
    follow();
}

QWidget* StatusFooter::rowWidget(int index) const
{
    // Out-of-range indexes, negative ones included, give null instead of asserting.
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

void StatusFooter::follow()
{
    // m_model is a QPointer, so once the model is destroyed this returns and the last rows stay on
    // show.
    if (!m_model)
        return;
    const QList<Row> wanted = rows(*m_model);
    // m_built makes the first call build even when the wanted list is empty, so an empty start
    // still reaches setVisible(false). After that, equal lists return here without touching any
    // widget.
    if (m_built && wanted == m_rows)
        return;
    m_built = true;
    // Deleting a row widget also deletes its "Try again" button, so m_tryAgain is cleared. makeRow
    // sets it again if a retry row is among the new rows.
    for (QWidget* widget : std::as_const(m_rowWidgets))
        delete widget;
    m_rowWidgets.clear();
    m_tryAgain = nullptr;
    m_rows = wanted;
    for (const Row& row : std::as_const(m_rows)) {
        QWidget* widget = makeRow(row);
        m_layout->addWidget(widget);
        m_rowWidgets.append(widget);
    }
    // No rows, no bar: the list reaches the bottom edge.
    setVisible(!m_rows.isEmpty());
}

void StatusFooter::paintEvent(QPaintEvent*)
{
    // A bar of its own under the list, with a divider along its top edge.
    QPainter painter(this);
    painter.setPen(style::color(style::SystemColor::separator, palette()));
    painter.drawLine(rect().topLeft(), rect().topRight());
}

QWidget* StatusFooter::makeRow(const Row& row)
{
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("statusRow"));
    if (row.help)
        widget->setToolTip(plainText::forToolTip(*row.help));
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(style::points(6));

    auto* symbol = new QLabel(widget);
    // The symbol is sized to the font's line height so it matches one line of text, and AlignTop
    // keeps it beside the first line when the text wraps.
    const int size = QFontMetrics(font()).height();
    symbol->setPixmap(symbols::pixmap(row.symbol, size, palette().color(QPalette::WindowText), devicePixelRatioF()));
    symbol->setFixedSize(size, size);
    line->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(style::points(2));
    QLabel* text = plainText::label(row.text, widget);
    text->setWordWrap(true);
    column->addWidget(text);
    if (row.offersRetry) {
        m_tryAgain = new QPushButton(tr("Try again"), widget);
        m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
        m_tryAgain->setFont(font());
        style::makeLink(*m_tryAgain);
        m_tryAgain->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The handler captures a QPointer to the model rather than this footer, so a click after
        // the model is gone does nothing. The pointer is checked again inside the task before the
        // refresh is awaited.
        QPointer<AppModel> target = m_model;
        connect(m_tryAgain, &QPushButton::clicked, this, [target] {
            if (target)
                startTask(*target, [target]() -> QCoro::Task<void> {
                    if (target)
                        co_await target->refreshCatalog();
                });
        });
        column->addWidget(m_tryAgain, 0, Qt::AlignLeft);
    }
    // A stretch of 1 gives the text column all width the symbol leaves.
    line->addLayout(column, 1);
    return widget;
}

} // namespace tolva
