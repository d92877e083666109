#pragma once

#include "ui/common/ViewTask.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace tolva {

// The app preview's gallery: the screenshots side by side in a horizontal
// scroll area, each 300 points high, its width following its aspect ratio.
// A grey 480 by 300 placeholder stands in until an image arrives and for
// one that fails. Only http and https addresses are fetched, each body at
// most `byteLimit` bytes, and images are decoded at the height shown with a
// bounded allocation. Every request stops when the gallery goes.
class Screenshots : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int imageHeight = 300;
    static constexpr double placeholderAspectRatio = 1.6;
    static constexpr int spacing = 12;
    static constexpr qint64 byteLimit = 10'000'000;
    // Largest decoded image before scaling, in megabytes.
    static constexpr int allocationLimitMegabytes = 64;
    // Wider images than this many heights are not shown.
    static constexpr int widestAspectRatio = 8;

    // One image of the gallery.
    class Image : public QWidget {
    public:
        Image(QUrl url, QNetworkAccessManager* session, QWidget* parent);

        const QUrl& url() const { return m_url; }
        bool isLoaded() const { return !m_image.isNull(); }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        void show(QImage image);

        QUrl m_url;
        QImage m_image;
        ViewTask m_task{this};
    };

    // `session` belongs to the caller and must outlive the gallery.
    Screenshots(const QList<QUrl>& urls, QNetworkAccessManager* session, QWidget* parent = nullptr);

    QList<Image*> images() const { return m_images; }

    // Whether an address may be fetched: http and https only.
    static bool isFetchable(const QUrl& url);
    // The image in `bytes` scaled to at most `pixelHeight` pixels high; none
    // when it can't be read, is too large to decode or too wide to show.
    static std::optional<QImage> decode(const QByteArray& bytes, int pixelHeight);

signals:
    // An image arrived and took its place.
    void imageLoaded(const QUrl& url);

private:
    QList<Image*> m_images;
};

} // namespace tolva
