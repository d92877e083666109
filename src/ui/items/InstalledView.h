#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace tolva {

class EmptyStateView;
class ItemList;
class ProgressIndicator;
class ScreenHeader;

// The screen of what Homebrew and the App Store installed on this Mac:
// every item sorted by title, how many there are (or how many match the
// window's search text), and the request to uninstall the selected ones,
// which the main window confirms. It reads the installed state the model
// keeps and starts no read of its own.
class InstalledView : public QWidget {
    Q_OBJECT
public:
    // What the screen shows under its header, in the order it is chosen.
    enum class Content { list, error, missingHomebrew, progress };

    explicit InstalledView(AppModel& model, QWidget* parent = nullptr);

    // The window's search text, as typed.
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& text);

    // Every installed item as its display entry, sorted by title.
    const QList<CatalogEntry>& entries() const { return m_entries; }
    // The listed items in the selection, in list order, hidden ones too.
    QList<Item> selectedHere() const;
    Content content() const;

    // "12 apps and tools from Homebrew and the App Store.", or with a
    // search text "3 of 40 apps and tools match."; counted with the item
    // list's own filter rule.
    static QString filterSummary(const QList<CatalogEntry>& entries, const QString& filter);

    ScreenHeader* header() const { return m_header; }
    ItemList* list() const { return m_list; }
    QPushButton* uninstallButton() const { return m_uninstall; }

private:
    void follow();

    QPointer<AppModel> m_model;
    QString m_filter;
    QList<CatalogEntry> m_entries;
    ScreenHeader* m_header;
    QPushButton* m_uninstall;
    QStackedLayout* m_content;
    ItemList* m_list;
    EmptyStateView* m_error;
    EmptyStateView* m_missingHomebrew;
    ProgressIndicator* m_progress;
};

} // namespace tolva
