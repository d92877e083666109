/*
 * Tests the screenshot gallery. It checks which URLs the gallery fetches, how loaded images are
 * sized against a 300-pixel display height, which failures keep the 480x300 placeholder, how
 * decode() bounds its work, and that destroying the gallery while a request is pending is
 * harmless. A local test server from WindowTestHome serves in-memory PNGs. The helpers build
 * exact-size PNG bytes and a BMP header that declares more pixels than it carries.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/items/Screenshots.h"

#include <QBuffer>
#include <QImageWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::testing;

namespace {

// Encodes a solid image as PNG in memory, so the server and decode() get real image bytes of an
// exact size.
QByteArray png(const QSize& size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    return buffer.data();
}

// The headers of a 24-bit BMP file of the size, without its pixels.
QByteArray bitmapHeader(qint32 width, qint32 height)
{
    QByteArray bytes;
    const auto append = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    // BMP rows are padded to a multiple of 4 bytes. For width 5: 5 * 3 = 15, then (15 + 3) / 4 * 4
    // = 16; for width 2000, the 6000 bytes need no padding.
    const quint32 rowBytes = (quint32(width) * 3 + 3) / 4 * 4;
    bytes.append("BM");
    append(54 + rowBytes * quint32(height), 4); // file size
    append(0, 4);
    append(54, 4); // pixel data offset
    append(40, 4); // info header size
    append(quint32(width), 4);
    append(quint32(height), 4);
    append(1, 2);  // planes
    append(24, 2); // bits per pixel
    append(0, 4);  // no compression
    append(rowBytes * quint32(height), 4);
    // Horizontal and vertical resolution in pixels per metre.
    append(2835, 4);
    append(2835, 4);
    append(0, 4);
    append(0, 4);
    // Only 64 bytes of pixels follow, far fewer than the header declares, so a reader that sizes
    // its buffer from the header must decide before any real data is there.
    bytes.append(QByteArray(64, '\x7f'));
    return bytes;
}

// The gallery's screenshots load and keep their placeholders as they should.
TEST(AppPreviewScreenshots, ImagesTakeTheirAspectRatioAndFailuresKeepThePlaceholder)
{
    WindowTestHome home;
    // At the 300-pixel height, 1600x1000 has a ratio of 1.6 and is shown 480x300.
    home.server.get(QStringLiteral("/wide.png"), {200, png({1600, 1000}), "image/png"});
    home.server.get(QStringLiteral("/square.png"), {200, png({120, 120}), "image/png"});
    home.server.get(QStringLiteral("/broken.png"), {200, "not an image", "image/png"});
    home.server.get(QStringLiteral("/huge.png"), {200, {}, "image/png", {}, 0, Screenshots::byteLimit + 1});
    // 2000x100 is 20 heights wide, past the eight-heights limit that the decode test checks.
    home.server.get(QStringLiteral("/strip.png"), {200, png({2000, 100}), "image/png"});
    // /missing.png has no route, so the server answers it with a 404.
    const QList<QUrl> urls{home.server.url(QStringLiteral("/wide.png")), home.server.url(QStringLiteral("/missing.png")),
                           home.server.url(QStringLiteral("/square.png")), home.server.url(QStringLiteral("/broken.png")),
                           home.server.url(QStringLiteral("/huge.png")), home.server.url(QStringLiteral("/strip.png"))};
    Screenshots gallery(urls, &home.modelHome.session);
    gallery.resize(860, gallery.height());
    gallery.show();
    QSignalSpy loaded(&gallery, &Screenshots::imageLoaded);
    // Both good images arrive; then every other request has been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.size() == 2; }, 10000));
    QTest::qWait(200);
    settle();

    const QList<Screenshots::Image*> images = gallery.images();
    ASSERT_EQ(images.size(), 6);
    const QSize placeholder(480, 300);
    EXPECT_EQ(images[0]->size(), QSize(480, 300));
    EXPECT_TRUE(images[0]->isLoaded());
    EXPECT_EQ(images[1]->size(), placeholder) << "404";
    EXPECT_FALSE(images[1]->isLoaded());
    // A 120x120 image is scaled up to the 300 height, giving 300x300.
    EXPECT_EQ(images[2]->size(), QSize(300, 300)) << "a small image is shown at the full height";
    EXPECT_EQ(images[3]->size(), placeholder) << "bytes that are no image";
    EXPECT_EQ(images[4]->size(), placeholder) << "a body over the limit";
    EXPECT_EQ(images[5]->size(), placeholder) << "a strip too wide to show";
    // Without the horizontal scroll bar, the gallery is exactly one image row, 300, tall.
    EXPECT_EQ(gallery.height() - gallery.horizontalScrollBar()->sizeHint().height(), 300);
    saveScreenshot(gallery, QStringLiteral("preview-screenshots"));
}

TEST(AppPreviewScreenshots, OnlyWebAddressesAreFetched)
{
    WindowTestHome home;
    // This http URL is the only fetchable one; it is checked but not given to the gallery.
    const QUrl served = home.server.url(QStringLiteral("/shot.png"));
    home.server.get(QStringLiteral("/shot.png"), {200, png({160, 100}), "image/png"});
    // The file need not exist, since it must not be read at all.
    QUrl file = QUrl::fromLocalFile(home.modelHome.home.path(QStringLiteral("shot.png")));
    // The same server path with an ftp scheme: a zero request count below shows that it was not
    // fetched over HTTP either.
    QUrl ftp = served;
    ftp.setScheme(QStringLiteral("ftp"));
    const QList<QUrl> urls{file, ftp, QUrl(QStringLiteral("macappstore://apps.apple.com/app/id1")),
                           QUrl(QStringLiteral("data:image/png;base64,AAAA"))};
    for (const QUrl& url : urls)
        EXPECT_FALSE(Screenshots::isFetchable(url)) << url.toString().toStdString();
    EXPECT_TRUE(Screenshots::isFetchable(served));

    Screenshots gallery(urls, &home.modelHome.session);
    gallery.show();
    QTest::qWait(100);
    settle();
    for (const Screenshots::Image* image : gallery.images())
        EXPECT_FALSE(image->isLoaded());
    EXPECT_EQ(home.server.requestCount(QStringLiteral("/shot.png")), 0);
}

TEST(AppPreviewScreenshots, DecodingIsBoundedToTheHeightShown)
{
    // Each row gives a source size and the decoded size expected for a 600 height, or nullopt for
    // a refusal.
    const struct {
        const char* name;
        QSize source;
        std::optional<QSize> decoded;
    } rows[] = {
        {"taller than shown: scaled down", {2880, 1800}, QSize(960, 600)},
        {"smaller: kept", {320, 200}, QSize(320, 200)},
        {"wider than eight heights: refused", {9000, 1000}, std::nullopt},
    };
    for (const auto& row : rows) {
        const std::optional<QImage> image = Screenshots::decode(png(row.source), 600);
        ASSERT_EQ(image.has_value(), row.decoded.has_value()) << row.name;
        if (image) {
            EXPECT_EQ(image->size(), *row.decoded) << row.name;
        }
    }
    // A format read whole before scaling, announcing more pixels than the
    // allocation limit allows (20000 x 20000), with hardly any data.
    EXPECT_EQ(Screenshots::decode(bitmapHeader(20000, 20000), 600), std::nullopt);
    // 2000 * 2000 * 3 bytes is 12 MB, so the decode is allowed even though the pixel data is cut
    // short.
    EXPECT_NE(Screenshots::decode(bitmapHeader(2000, 2000), 600), std::nullopt) << "the same format within the limit reads";
    // A GIF signature with nothing after it decodes to nothing.
    EXPECT_EQ(Screenshots::decode(QByteArray("GIF89a"), 600), std::nullopt);
}

TEST(AppPreviewScreenshots, ClosingTheGalleryStopsItsRequests)
{
    WindowTestHome home;
    TestHttpServer::Response slow{200, png({160, 100}), "image/png"};
    // The 400 ms delay keeps the request open long enough for the gallery to be destroyed first.
    slow.delayMilliseconds = 400;
    home.server.get(QStringLiteral("/slow.png"), slow);
    auto gallery = std::make_unique<Screenshots>(QList<QUrl>{home.server.url(QStringLiteral("/slow.png"))},
                                                 &home.modelHome.session);
    gallery->show();
    // Destruction must come only after the request has reached the server, or there would be no
    // late answer to test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.server.requestCount(QStringLiteral("/slow.png")) == 1; }, 5000));
    gallery.reset();
    // The answer comes after the gallery went: nothing may touch it.
    QTest::qWait(600);
    settle();
}

} // namespace
