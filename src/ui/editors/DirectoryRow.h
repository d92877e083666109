#pragma once

#include "catalog/DirectoryEntry.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;

namespace tolva {

class DirectoryIcon;

// One row for a package or extension that a registry describes: the icon
// tile, the title (with the version beside it) over the summary, the
// caller's trailing content, and the item's short detail at the end. Texts
// from the registry are shown as plain text, each on one line.
//
// The widget serves short lists; a list of thousands of rows paints the same
// row from its delegate with `paint`, leaving `trailingWidth` points for its
// own content at `Layout::trailing`.
class DirectoryRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        std::optional<DirectoryEntry> entry; // none until looked up, or unknown to the registry
        QString fallbackTitle;               // the title without an entry
        QString detail;                      // the caller's short identifying text
        QString symbol;                      // the icon tile's placeholder
        std::optional<QString> titleOverride; // wins over everything
        bool operator==(const Content&) const = default;
    };

    static constexpr int detailWidth = 220; // points, at most
    static constexpr int spacing = 12;

    // The override, else the entry's title, else the fallback.
    static QString title(const Content& content);
    // The entry's version, when it has one.
    static std::optional<QString> version(const Content& content);
    // The entry's summary, else the detail.
    static QString secondLine(const Content& content);
    static std::optional<QUrl> iconUrl(const Content& content);

    // Where the parts of a row go within `row`.
    struct Layout {
        QRect icon;
        QRect texts; // the title line over the second line
        QRect trailing;
        QRect detail;
    };
    static Layout layout(const QRect& row, const Content& content, int trailingWidth);
    // The height of a row, its padding included.
    static int rowHeight();
    // Paints a whole row but the trailing content: for delegates, with the
    // icon their loader has (none: the placeholder).
    static void paint(QPainter& painter, const QRect& row, const Content& content, int trailingWidth,
                      const std::optional<QImage>& icon, const QPalette& palette);
    // The title line and the second line inside `texts`.
    static void paintTexts(QPainter& painter, const QRect& texts, const Content& content, const QPalette& palette);

    // `trailing` (may be null) becomes the row's child.
    DirectoryRow(Content content, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setContent(Content content);
    DirectoryIcon* icon() const { return m_icon; }
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int trailingWidth() const;
    void place();

    Content m_content;
    DirectoryIcon* m_icon;
    QWidget* m_trailing;
};

} // namespace tolva
