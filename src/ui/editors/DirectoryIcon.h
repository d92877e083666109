#pragma once

#include "ui/common/ViewTask.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;

namespace tolva {

// The icon tile of a package or extension from a registry: the registry's
// image fitted into a 28-point rounded tile, or the caller's symbol on a
// faint fill until (or unless) an image loads. The address comes from
// registry data, so only http and https are fetched, time-limited, size-capped
// and decoded to a bounded thumbnail; anything else keeps the placeholder.
class DirectoryIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileSize = 28;   // points
    static constexpr int pixelSize = 56;  // the thumbnail's larger edge

    DirectoryIcon(const std::optional<QUrl>& url, const QString& symbol, QWidget* parent = nullptr);

    const std::optional<QUrl>& url() const { return m_url; }
    // Another address starts another load; the same one keeps the image.
    void setUrl(const std::optional<QUrl>& url);
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The loaded image; none while loading and when the load failed.
    const std::optional<QImage>& image() const { return m_image; }

    QSize sizeHint() const override { return {tileSize, tileSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Shared by the widget and the list delegates that paint rows.
    // Paints the tile into `tile` (a 28-point square): the image fitted and
    // clipped to rounded corners, else the placeholder symbol.
    static void paint(QPainter& painter, const QRect& tile, const QString& symbol, const std::optional<QImage>& image,
                      const QPalette& palette);
    // Where an image of `size` goes inside `tile`: fitted, centred, never
    // stretched.
    static QRectF fittedRect(const QSize& size, const QRectF& tile);
    // Only web addresses are fetched.
    static bool isLoadable(const QUrl& url);
    // What a load of `url` gave before in this process: the image, or none
    // for a miss; nothing when it was never loaded.
    static std::optional<std::optional<QImage>> remembered(const QUrl& url);
    // Fetches and decodes the image of `url`, remembered for later rows.
    static QCoro::Task<std::optional<QImage>> load(QUrl url);

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startLoad();

    std::optional<QUrl> m_url;
    QString m_symbol;
    std::optional<QImage> m_image;
    ViewTask m_task{this};
};

// Icons for a list delegate that paints thousands of rows: asks for an
// image when a row is painted, loads each address once, and says when one
// arrived so that the model can repaint the rows that show it.
class DirectoryIconLoader : public QObject {
    Q_OBJECT
public:
    explicit DirectoryIconLoader(QObject* parent = nullptr);

    // The image when it is known; otherwise starts its load (once) and
    // answers none for now.
    std::optional<QImage> image(const std::optional<QUrl>& url);

signals:
    // A load ended (with an image or a miss).
    void loaded(const QUrl& url);

private:
    static QCoro::Task<void> loadFor(QPointer<DirectoryIconLoader> self, QUrl url);

    QSet<QString> m_loading;
};

} // namespace tolva
