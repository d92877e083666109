/*
 * Builds a scrolling, read-only page for one section of a setup: a bold heading, a body holding
 * either the rows or an empty line, and a footer layout where a section adds its own controls.
 * Both protected constructors hand the page building to the private one, then fill the body. The
 * model-following one stores the model and its row function, reruns them on each developer-state
 * change and once at once. The fixed one shows its given rows a single time. showRows rebuilds the
 * body only when the rows differ from those last shown.
 */
#include "ui/editors/SectionSummary.h"

#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolva {

SectionSummary::SectionSummary(AppModel& model, const SavedSetup& setup, const QString& title, RowsOf rows,
                               const QString& emptyText, QWidget* parent)
    : SectionSummary(setup, title, emptyText, parent)
{
    m_model = &model;
    m_rowsOf = rows;
    // Rows that read this Mac's developer tools are worked out again on each change of that state;
    // setSetup takes the same path for a new copy of the setup.
    connect(&model, &AppModel::developerStateChanged, this, &SectionSummary::follow);
    follow();
}

SectionSummary::SectionSummary(const SavedSetup& setup, const QString& title, const QList<Row>& rows,
                               const QString& emptyText, QWidget* parent)
    : SectionSummary(setup, title, emptyText, parent)
{
    showRows(rows);
}

SectionSummary::SectionSummary(const SavedSetup& setup, const QString& title, const QString& emptyText,
                               QWidget* parent)
    : QWidget(parent)
    , m_setup(setup)
    , m_emptyText(emptyText)
    , m_body(new QVBoxLayout)
    , m_footer(new QVBoxLayout)
{
    QLabel* heading = plainText::label(title, this);
    heading->setObjectName(QStringLiteral("sectionSummaryTitle"));
    heading->setFont(style::font(style::TextStyle::title2, QFont::Bold));

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    const int inset = style::points(24);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(style::points(12));
    column->addWidget(heading);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body);
    m_footer->setContentsMargins(0, 0, 0, 0);
    m_footer->setSpacing(style::points(8));
    column->addLayout(m_footer);
    column->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SectionSummary::setSetup(const SavedSetup& setup)
{
    // Without a model there is no row function to rerun, so the new setup is not even stored.
    if (!m_model)
        return;
    m_setup = setup;
    follow();
}

void SectionSummary::follow()
{
    // m_rowsOf is set only after the private constructor has returned, which is why follow is
    // first called at the end of the model constructor.
    if (m_model && m_rowsOf)
        showRows(m_rowsOf(m_setup, m_model->developerState()));
}

void SectionSummary::showRows(const QList<Row>& rows)
{
    // m_shown makes the first call always build, even with no rows, so an empty section still gets
    // its empty line.
    if (m_shown && rows == m_rows)
        return;
    m_shown = true;
    m_rows = rows;
    // Each taken item's widget is deleted with it; the footer layout is left alone, so a section's
    // own controls survive a rebuild.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_rows.isEmpty()) {
        QLabel* empty = plainText::label(m_emptyText, this);
        empty->setObjectName(QStringLiteral("sectionSummaryEmpty"));
        style::setTextColor(*empty, style::SystemColor::secondary);
        m_body->addWidget(empty);
        return;
    }
    auto* panel = new FormPanel(this);
    panel->setObjectName(QStringLiteral("sectionSummaryRows"));
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(style::points(12), style::points(4), style::points(12), style::points(4));
    lines->setSpacing(0);
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        // A divider goes between rows only, never above the first.
        if (index > 0)
            lines->addWidget(style::divider(panel));
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, style::points(7), 0, style::points(7));
        line->setSpacing(style::points(8));
        // Stretch factor 1 lets the name take the spare width, which pushes the value to the right
        // end of the line.
        line->addWidget(plainText::label(m_rows.at(index).name, panel), 1);
        QLabel* value = plainText::label(m_rows.at(index).value, panel);
        style::setTextColor(*value, style::SystemColor::secondary);
        line->addWidget(value);
        lines->addLayout(line);
    }
    m_body->addWidget(panel);
}

} // namespace tolva
