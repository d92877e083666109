#pragma once

#include <QString>

#include <optional>

class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

// The pieces of the settings window's grouped forms: sections with a header
// above and a footer below a rounded panel of rows.
namespace tolva::settingsForm {

// A tab's page; its sections go into `sections`, top to bottom.
QWidget* page(QVBoxLayout*& sections);

// A section of a page; returns the layout of its rows. An empty header or
// footer leaves it out; `footer` receives the footer's label when asked.
QVBoxLayout* section(QVBoxLayout& sections, const QString& header, const QString& footer,
                     QLabel** footerLabel = nullptr);

// A row of its own, which can be hidden as a whole.
QWidget* row(QVBoxLayout& rows);
// A row with `label` at the leading edge and `content` (a row's layout)
// at the trailing edge.
QWidget* labelledRow(QVBoxLayout& rows, const QString& label, QLayout* content);

// The red text of a failure under a control, hidden until it has one.
QLabel* errorText(QVBoxLayout& rows, const char* objectName);
void showError(QLabel& label, const std::optional<QString>& text);

} // namespace tolva::settingsForm
