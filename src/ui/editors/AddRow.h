#pragma once

#include "catalog/DirectoryEntry.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tolva {

class DirectoryIcon;

// One registry result in an add sheet: its icon, title (and id when that
// differs), a summary of up to two lines, its popularity in compact form,
// and "Add", or "Added" once the setup holds it. The row remembers no
// press: the caller says whether the item is added.
class AddRow : public QWidget {
    Q_OBJECT
public:
    AddRow(const DirectoryEntry& entry, const QString& symbol, bool isAdded, QWidget* parent = nullptr);

    const DirectoryEntry& entry() const { return m_entry; }
    bool isAdded() const { return m_added; }
    void setAdded(bool added);

    // The id is shown beside a title that differs from it.
    static bool showsId(const DirectoryEntry& entry) { return entry.title != entry.id; }
    // The compact popularity ("1.2K"); nothing for none, 0 or less.
    static std::optional<QString> popularityText(const DirectoryEntry& entry);

    DirectoryIcon* icon() const { return m_icon; }
    // Null when the entry has no popularity above 0.
    QLabel* popularityLabel() const { return m_popularity; }
    QPushButton* addButton() const { return m_add; }
    QWidget* addedLabel() const { return m_addedLabel; }

signals:
    // "Add" was pressed.
    void addRequested();

private:
    class Texts;

    DirectoryEntry m_entry;
    bool m_added;
    DirectoryIcon* m_icon;
    QLabel* m_popularity = nullptr;
    QPushButton* m_add;
    QWidget* m_addedLabel;
};

} // namespace tolva
