/*
 * Builds a horizontally scrolling row of screenshots, one widget per address, each fetching and
 * decoding its own image away from the UI thread. The gallery constructor makes one Image per URL
 * inside a row widget and fixes its own height to the image height plus the scroll bar. Each Image
 * starts at placeholder size. When its address passes isFetchable and a session is given, it runs
 * a ViewTask: send a GET, decode the body in a worker pool with decode, then call show. show
 * resizes the widget to the image's aspect ratio and emits imageLoaded on the enclosing gallery.
 */
#include "ui/items/Screenshots.h"

#include "system/Http.h"
#include "system/WorkerThread.h"
#include "ui/common/Style.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace tolva {
namespace {

constexpr int cornerRadius = style::points(10);

int placeholderWidth()
{
    // With imageHeight 300 and ratio 1.6 this gives 480, the placeholder's width.
    return int(std::lround(Screenshots::imageHeight * Screenshots::placeholderAspectRatio));
}

} // namespace

bool Screenshots::isFetchable(const QUrl& url)
{
    // The scheme is lowercased so "HTTPS" passes too, and an empty host rejects addresses such as
    // "http:foo".
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

std::optional<QImage> Screenshots::decode(const QByteArray& bytes, int pixelHeight)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is set before any read, so an oversized image fails to decode instead of
    // allocating.
    reader.setAllocationLimit(allocationLimitMegabytes);
    // size() reads only the header; when it is invalid or empty the early checks are skipped and
    // the checks after read() decide.
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Multiplied as qint64 so a large height times 8 can't overflow; for example 4000×400 is
        // rejected because 4000 > 3200.
        if (full.width() > qint64(full.height()) * widestAspectRatio)
            return std::nullopt;
        if (full.height() > pixelHeight) {
            // Example: 2000×1200 decoded for pixelHeight 600 gives width 1000; max(1, …) keeps a
            // very tall, thin image at least one pixel wide.
            const int width = std::max(1, int(std::lround(double(full.width()) * pixelHeight / full.height())));
            reader.setScaledSize(QSize(width, pixelHeight));
        }
    }
    QImage image = reader.read();
    // The width check is repeated on the decoded image because the header size may not have been
    // known beforehand.
    if (image.isNull() || image.width() > qint64(image.height()) * widestAspectRatio)
        return std::nullopt;
    // Formats that ignore the scaled size still come out at the height shown.
    if (image.height() > pixelHeight)
        image = image.scaledToHeight(pixelHeight, Qt::SmoothTransformation);
    return image;
}

Screenshots::Image::Image(QUrl url, QNetworkAccessManager* session, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url))
{
    setObjectName(QStringLiteral("screenshot"));
    setFixedSize(placeholderWidth(), imageHeight);
    if (!isFetchable(m_url) || !session)
        return;
    // Height in device pixels, e.g. 600 at ratio 2; ratios under 1 are clamped so it never drops
    // below 300.
    const int pixelHeight = int(std::ceil(imageHeight * std::max<qreal>(1.0, devicePixelRatioF())));
    const QUrl address = m_url;
    // The lambda holds a copy of the address and a QPointer, never the widget itself, so it can
    // outlive the widget.
    QPointer<Image> self(this);
    auto work = [self, session, address, pixelHeight](ViewTask::Run run) -> QCoro::Task<void> {
        http::Request request = http::Request::get(address);
        request.maximumBodySize = byteLimit;
        const http::Response response = co_await http::send(*session, std::move(request), run.token());
        // Liveness is checked after each await; a non-200 reply leaves the placeholder in place.
        if (!run.live() || !response.hasStatus(200))
            co_return;
        // decode is static and gets the body by value, so the pool work touches no widget state.
        auto decoding = [body = response.body, pixelHeight] { return decode(body, pixelHeight); };
        const std::optional<QImage> image = co_await worker::inPool(std::move(decoding));
        // The widget may have been destroyed while decoding, hence the check on self as well.
        if (!run.live() || !self || !image)
            co_return;
        self->show(*image);
    };
    m_task.start(m_url.toString(), std::move(work));
}

void Screenshots::Image::show(QImage image)
{
    m_image = std::move(image);
    // decode never returns a null image, so the height is at least 1; e.g. a 1000×600 image gets
    // width 500 at height 300.
    const int width = std::max(1, int(std::lround(double(m_image.width()) * imageHeight / m_image.height())));
    setFixedSize(width, imageHeight);
    update();
    // The search walks up the ancestors because the Image's parent is the row, which the scroll
    // area places inside its viewport, not the gallery itself.
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto* gallery = qobject_cast<Screenshots*>(ancestor)) {
            emit gallery->imageLoaded(m_url);
            break;
        }
    }
}

void Screenshots::Image::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    // Clipping to the rounded shape cuts the corners of both the image and the placeholder fill.
    painter.setClipPath(shape);
    if (m_image.isNull())
        painter.fillRect(bounds, style::fill(2, palette()));
    else
        painter.drawImage(bounds, m_image);
    // The clip is dropped here so the border drawn next isn't cut in half by it.
    painter.restore();
    // The border runs inside the outline.
    QPainterPath border;
    // Insetting by half a pixel puts the 1-pixel pen wholly inside the widget; the radius shrinks
    // by the same amount so the curves stay concentric.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setPen(QPen(style::color(style::SystemColor::separator, palette()), 1));
    painter.drawPath(border);
}

Screenshots::Screenshots(const QList<QUrl>& urls, QNetworkAccessManager* session, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("screenshots"));
    setFrameShape(QFrame::NoFrame);
    // With the bar always on, its height is constant and can be counted in the fixed height set
    // below.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable row widens to the viewport, and the stretch added after the images then keeps
    // them packed at the left.
    setWidgetResizable(true);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("screenshotsRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const QUrl& url : urls) {
        auto* image = new Image(url, session, row);
        m_images.append(image);
        layout->addWidget(image, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    setWidget(row);
    // E.g. a 15-pixel scroll bar hint gives a fixed height of 315.
    setFixedHeight(imageHeight + horizontalScrollBar()->sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

} // namespace tolva
