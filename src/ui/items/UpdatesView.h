#pragma once

#include "app/AppModel.h"
#include "catalog/CatalogEntry.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tolva {

class EmptyStateView;
class ItemList;
class ProgressIndicator;
class ScreenHeader;

// The screen of the pending updates the model found in its last check:
// update the selected ones or all of them (held items stay as they are),
// check again, or open the Homebrew clean-up. It starts no check of its
// own; every button starts model work that goes on when the screen goes.
class UpdatesView : public QWidget {
    Q_OBJECT
public:
    // What the screen shows under its header, in the order it is chosen.
    enum class Content { list, progress, error, upToDate };

    explicit UpdatesView(AppModel& model, QWidget* parent = nullptr);

    // The window's search text, as typed; only the list applies it.
    void setFilter(const QString& text);

    // One display entry per pending update, sorted by title.
    const QList<CatalogEntry>& entries() const { return m_entries; }
    // The listed items in the selection, in list order, held ones too.
    QList<Item> selectedHere() const;
    // The listed items whose update is not held, in list order.
    QList<Item> toUpdate() const;
    Content content() const;
    // Whether the error strip shows above the list.
    bool showsErrorStrip() const;

    // "Checking…", "Apps and tools on this Mac are current.", "1 app or
    // tool has a newer version." or "N apps and tools have newer versions."
    static QString subtitle(bool checking, qsizetype count);

    ScreenHeader* header() const { return m_header; }
    ItemList* list() const { return m_list; }
    QPushButton* cleanUpButton() const { return m_cleanUp; }
    QPushButton* checkAgainButton() const { return m_checkAgain; }
    QPushButton* updateSelectedButton() const { return m_updateSelected; }
    QPushButton* updateAllButton() const { return m_updateAll; }

private:
    void follow();
    void checkForUpdates();

    QPointer<AppModel> m_model;
    QList<CatalogEntry> m_entries;
    ScreenHeader* m_header;
    QPushButton* m_cleanUp;
    QPushButton* m_checkAgain;
    QPushButton* m_updateSelected;
    QPushButton* m_updateAll;
    QStackedLayout* m_content;
    QWidget* m_listPage;
    QWidget* m_errorStrip;
    QLabel* m_errorStripText;
    ItemList* m_list;
    ProgressIndicator* m_progress;
    EmptyStateView* m_error;
    EmptyStateView* m_upToDate;
};

} // namespace tolva
