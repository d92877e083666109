#pragma once

#include "catalog/CatalogEntry.h"
#include "catalog/IconStore.h"
#include "ui/common/ViewTask.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace tolva {

// One app of the assistant's pages as a painted button: its icon, its title
// in two lines at most, and a badge line ("Installed", "App Store" or
// nothing). A picked tile is washed and framed in the accent with a
// checkmark in its corner; an installed one is faded and can't be clicked.
class AppTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 56;
    static constexpr int minimumWidth = 150;
    static constexpr int maximumWidth = 180;

    AppTile(CatalogEntry entry, bool isPicked, bool isInstalled, std::function<void()> toggle,
            QWidget* parent = nullptr);

    const CatalogEntry& entry() const { return m_entry; }
    bool isPicked() const { return m_picked; }
    bool isInstalled() const { return m_installed; }
    // Another item loads its icon afresh.
    void setEntry(CatalogEntry entry);
    void setPicked(bool picked);
    void setInstalled(bool installed);
    // Icons load once the tile shows and while this is on (the default). A
    // page turns it off while the catalogue is missing: the icon store
    // remembers a miss for the made-up entry, so a load then would keep the
    // icon away for good.
    void setLoadsIcon(bool on);

    // The badge line's text: "Installed", "App Store", or a space.
    QString badge() const;
    // The title as painted: at most two lines, the second cut short.
    QStringList titleLines() const;
    const std::optional<IconStore::Icon>& icon() const { return m_icon; }

    // Every tile is as tall, whatever its title and badge.
    static int tileHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void loadIcon();

    CatalogEntry m_entry;
    bool m_picked;
    bool m_installed;
    bool m_loadsIcon = true;
    std::function<void()> m_toggle;
    std::optional<IconStore::Icon> m_icon;
    ViewTask m_iconTask{this};
};

} // namespace tolva
