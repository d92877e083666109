/*
 * Builds the pieces of the settings pages' forms. A page has a vertical layout that stacks
 * sections, and each section is an optional header, a FormPanel of rows and an optional footer.
 * Callers take the layout from page, pass it to section, and pass the rows layout that section
 * returns to row, labelledRow and errorText. Every widget is parented to the widget of the layout
 * it goes into, so the page owns all of them. showError later fills or hides a label made by
 * errorText.
 */
#include "ui/run/SettingsForm.h"

#include "ui/common/FormPanel.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace tolva::settingsForm {

QWidget* page(QVBoxLayout*& sections)
{
    auto* page = new QWidget;
    // The layout is written to the out-parameter, and the page owns it, before the page is
    // returned.
    sections = new QVBoxLayout(page);
    const int margin = style::points(20);
    sections->setContentsMargins(margin, style::points(16), margin, margin);
    sections->setSpacing(style::points(6));
    return page;
}

QVBoxLayout* section(QVBoxLayout& sections, const QString& header, const QString& footer, QLabel** footerLabel)
{
    QWidget* parent = sections.parentWidget();
    // Extra space goes only between sections, so the first section starts right at the top margin.
    if (sections.count() > 0)
        sections.addSpacing(style::points(12));
    // An empty header adds no title, as in the General tab's assistant section.
    if (!header.isEmpty()) {
        QLabel* title = plainText::label(header, parent);
        title->setObjectName(QStringLiteral("settingsSectionHeader"));
        title->setFont(style::font(style::TextStyle::headline));
        title->setContentsMargins(style::points(4), 0, 0, 0);
        sections.addWidget(title);
    }
    auto* panel = new FormPanel(parent);
    panel->setObjectName(QStringLiteral("settingsSection"));
    auto* rows = new QVBoxLayout(panel);
    const int inset = style::points(12);
    rows->setContentsMargins(inset, style::points(10), inset, style::points(10));
    rows->setSpacing(style::points(10));
    sections.addWidget(panel);
    // footerLabel is set only when a footer is made, so a caller that needs the label must pass
    // non-empty text.
    if (!footer.isEmpty()) {
        QLabel* note = plainText::label(footer, parent);
        note->setObjectName(QStringLiteral("settingsSectionFooter"));
        note->setWordWrap(true);
        note->setFont(style::font(style::TextStyle::footnote));
        style::setTextColor(*note, style::SystemColor::secondary);
        note->setContentsMargins(style::points(4), 0, style::points(4), 0);
        sections.addWidget(note);
        if (footerLabel)
            *footerLabel = note;
    }
    return rows;
}

QWidget* row(QVBoxLayout& rows)
{
    auto* row = new QWidget(rows.parentWidget());
    rows.addWidget(row);
    return row;
}

// The label sits at the leading edge and the stretch pushes the content to the trailing edge.
QWidget* labelledRow(QVBoxLayout& rows, const QString& label, QLayout* content)
{
    QWidget* line = row(rows);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style::points(8));
    QLabel* name = plainText::label(label, line);
    name->setObjectName(QStringLiteral("settingsRowLabel"));
    layout->addWidget(name, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addLayout(content);
    return line;
}

// The label starts hidden, taking no space until showError gives it text.
QLabel* errorText(QVBoxLayout& rows, const char* objectName)
{
    QLabel* label = plainText::label(QString(), rows.parentWidget());
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setFont(style::font(style::TextStyle::callout));
    style::setTextColor(*label, style::SystemColor::red);
    label->hide();
    rows.addWidget(label);
    return label;
}

// nullopt clears the text and hides the label; an empty string still shows it.
void showError(QLabel& label, const std::optional<QString>& text)
{
    label.setText(text.value_or(QString()));
    label.setVisible(text.has_value());
}

} // namespace tolva::settingsForm
