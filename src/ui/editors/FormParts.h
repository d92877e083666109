#pragma once

#include <QString>

class QLabel;
class QWidget;

// The pieces of the editors' grouped forms around their panels.
namespace tolva::formParts {

// A section's header above its panel: our own text.
QLabel* header(const QString& text, QWidget* parent = nullptr);
// The note under a panel, in the secondary colour, wrapped.
QLabel* footer(const QString& text, QWidget* parent = nullptr);

// A red line with a warning symbol before a message that came from data
// (an error's sentence), which the user can select and copy. The message is
// the row's label named "errorText".
QWidget* errorRow(QLabel** text, QWidget* parent = nullptr);

} // namespace tolva::formParts
