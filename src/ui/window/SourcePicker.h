#pragma once

#include "model/Item.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace tolva {

// The toolbar's choice of source: everything, Homebrew apps, Homebrew
// command-line tools or App Store apps. A row of buttons of which one is
// checked, on a capsule; it keeps its natural size.
class SourcePicker : public QWidget {
    Q_OBJECT
public:
    explicit SourcePicker(QWidget* parent = nullptr);

    // None: everything.
    std::optional<Item::Kind> kind() const { return m_kind; }
    void setKind(std::optional<Item::Kind> kind);

    // The option's button, by its text ("All", "Apps", "Tools", "App Store").
    QAbstractButton* button(const QString& text) const;

signals:
    // The user chose another option.
    void kindChosen(std::optional<Item::Kind> kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Item::Kind> m_kind;
    QButtonGroup* m_group;
};

} // namespace tolva
