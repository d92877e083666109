#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolva {

// The state of a screen with nothing to list: a large symbol, a title, an
// optional description and optional action buttons, centred in all the
// space it is given. Titles and descriptions may come from data and are
// shown as plain text.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString& title, const QString& symbol, const std::optional<QString>& description = {},
                   QWidget* parent = nullptr);

    // The standard state of a search that found nothing for `text`, named
    // as typed.
    static EmptyStateView* search(const QString& text, QWidget* parent = nullptr);

    // Adds an action button under the description; returns it.
    QPushButton* addAction(const QString& title, std::function<void()> action);

    void setTitle(const QString& title);
    void setDescription(const std::optional<QString>& description);
    QString title() const;
    std::optional<QString> description() const;

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
    QWidget* m_actions;
};

} // namespace tolva
