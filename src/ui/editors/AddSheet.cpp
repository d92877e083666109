/*
 * Builds a fixed-size add dialog: a header with the title, an optional scope widget, the search
 * field with its spinner, and an error line; a scrolling row list stacked under an empty-state
 * view; and a "Done" footer. Each text change in the field first calls follow(), which shows the
 * empty state while the trimmed query is empty. It then emits queryChanged so the owner can
 * search. The spinner, error and rows change only through setSearching, setError and setRows.
 */
#include "ui/editors/AddSheet.h"

#include "ui/common/EmptyStateView.h"
#include "ui/common/PlainText.h"
#include "ui/common/ProgressIndicator.h"
#include "ui/common/Style.h"
#include "ui/editors/FilterBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace tolva {
namespace {

// Catches tabs and every Unicode space separator, such as the no-break space. Line feeds and
// carriage returns are not in that category, so trimming keeps them.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

AddSheet::AddSheet(const QString& title, const QString& prompt, QWidget* scope, QWidget* parent)
    : QDialog(parent)
    , m_scope(scope)
    , m_field(new QLineEdit)
{
    setObjectName(QStringLiteral("addSheet"));
    setWindowTitle(title);
    setFixedSize(style::points(sheetWidth), style::points(sheetHeight));

    // Header: the title and scope, the search box, the error line.
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    const int inset = style::points(20);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(style::points(12));

    auto* titleRow = new QHBoxLayout;
    QLabel* heading = plainText::label(title, header);
    heading->setObjectName(QStringLiteral("addSheetTitle"));
    heading->setFont(style::font(style::TextStyle::title2, QFont::Bold));
    titleRow->addWidget(heading);
    titleRow->addStretch(1);
    if (m_scope) {
        // The scope widget is reparented into the header, so the sheet owns it from here on. A
        // fixed size policy keeps it from stretching in the title row.
        m_scope->setParent(header);
        m_scope->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        titleRow->addWidget(m_scope, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);

    m_field->setObjectName(QStringLiteral("addSheetQuery"));
    m_field->setPlaceholderText(prompt);
    m_field->setFont(style::font(style::TextStyle::title3));
    auto* box = new SearchBox(m_field, 8, 10, 8, 8, header);
    box->setObjectName(QStringLiteral("addSheetSearchBox"));
    m_spinner = new ProgressIndicator(QString(), ProgressIndicator::Size::small, box);
    m_spinner->setObjectName(QStringLiteral("addSheetSpinner"));
    // The spinner is appended to the search box's own horizontal layout, so it sits inside the box
    // after the field.
    static_cast<QHBoxLayout*>(box->layout())->addWidget(m_spinner);
    // Stays hidden until setSearching(true).
    m_spinner->hide();
    column->addWidget(box);

    m_errorLabel = plainText::label(QString(), header);
    m_errorLabel->setObjectName(QStringLiteral("addSheetError"));
    m_errorLabel->setFont(style::font(style::TextStyle::callout));
    m_errorLabel->setWordWrap(true);
    style::setTextColor(*m_errorLabel, style::SystemColor::red);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    // The list, with "Search to Add" over it while the query is empty.
    auto* rowsPage = new QWidget;
    m_rowsLayout = new QVBoxLayout(rowsPage);
    m_rowsLayout->setContentsMargins(inset, style::points(6), inset, style::points(6));
    m_rowsLayout->setSpacing(0);
    // This stretch keeps rows at the top of the page; setRows removes it and adds a new one after
    // the rows.
    m_rowsLayout->addStretch(1);
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("addSheetList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setWidget(rowsPage);
    m_empty = new EmptyStateView(tr("Search to Add"), QStringLiteral("magnifyingglass"));
    m_empty->setObjectName(QStringLiteral("addSheetEmptyState"));
    auto* listArea = new QWidget(this);
    // The list and the empty state share one grid cell. Only m_empty's visibility decides whether
    // the list is covered.
    auto* stack = new QGridLayout(listArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_list, 0, 0);
    stack->addWidget(m_empty, 0, 0);

    // Footer: "Done", the default button.
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("addSheetDone"));
    // As the default button, "Done" is pressed by Enter in the field.
    m_done->setDefault(true);
    style::makeLarge(*m_done);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    auto* footer = new QHBoxLayout;
    const int footerInset = style::points(16);
    footer->setContentsMargins(footerInset, footerInset, footerInset, footerInset);
    footer->addStretch(1);
    footer->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(style::divider(this));
    layout->addWidget(listArea, 1);
    layout->addWidget(style::divider(this));
    layout->addLayout(footer);

    // follow() runs before the signal, so the empty state is already current when the owner reacts
    // to the query.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        follow();
        emit queryChanged(text);
    });
    m_field->setFocus();
    // Applies the starting state: an empty field shows "Search to Add".
    follow();
}

QString AddSheet::query() const
{
    return m_field->text();
}

void AddSheet::setQuery(const QString& query)
{
    m_field->setText(query);
}

QString AddSheet::trimmedQuery(const QString& query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    // For "\t ripgrep \n", the front tab and space are skipped. The back scan stops at the line
    // feed, giving "ripgrep \n". A query made only of spaces gives an empty string.
    while (start < end && isHorizontalSpace(query.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

void AddSheet::setSearching(bool searching)
{
    m_searching = searching;
    m_spinner->setVisible(searching);
}

void AddSheet::setError(const std::optional<QString>& error)
{
    m_error = error;
    // No error clears the text and hides the label. Error text goes through plainText::forLines
    // before it is shown.
    m_errorLabel->setText(plainText::forLines(error.value_or(QString())));
    m_errorLabel->setVisible(error.has_value());
}

void AddSheet::setRows(const QList<QWidget*>& rows)
{
    // A row passed in again is in this set, so it is kept rather than deleted.
    const QSet<QWidget*> kept(rows.cbegin(), rows.cend());
    for (QWidget* old : std::as_const(m_rows)) {
        if (kept.contains(old))
            continue;
        // A row is hidden at once, so it leaves the page before its deferred deletion.
        old->hide();
        old->deleteLater();
    }
    // A row shown on a visible page lays out the whole page at once: the
    // page is filled hidden and laid out once. The layout is emptied from
    // the end and filled in order, so every step is constant.
    QWidget* page = m_list->widget();
    const bool visible = page->isVisible();
    if (visible)
        page->hide();
    while (m_rowsLayout->count() > 0)
        delete m_rowsLayout->takeAt(m_rowsLayout->count() - 1);
    m_rows = rows;
    for (QWidget* row : std::as_const(m_rows)) {
        // Adding a row reparents it into the page.
        m_rowsLayout->addWidget(row);
        row->show();
    }
    m_rowsLayout->addStretch(1);
    if (visible)
        page->show();
}

void AddSheet::follow()
{
    m_empty->setVisible(trimmedQuery(m_field->text()).isEmpty());
}

} // namespace tolva
