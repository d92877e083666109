/*
 * Maps the views' system symbol names to freedesktop theme icon names and turns them into
 * single-colour images. icon() first calls prepareTheme() once to widen the icon search paths and
 * choose a theme, then returns the first listed theme name the theme can resolve. pixmap() renders
 * that icon, or a rounded outline when there is none, tints it with SourceIn compositing and
 * stores the result in Qt's global QPixmapCache under a key of symbol, pixel size, ratio and
 * colour. paint() reads the ratio from the painter's device and centres the pixmap in a rectangle.
 */
#include "ui/common/Symbols.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>

namespace tolva::symbols {
namespace {

// System symbol name to theme names, best first. Symbolic icons are single
// coloured, so they take the colour each view asks for.
const QHash<QString, QStringList>& table()
{
    // Built on the first call and never changed afterwards, so the returned reference stays valid
    // for the program's life. Order within each list matters: icon() takes the first name the
    // theme has. A symbol missing here gives an empty list from themeNames(), and so a placeholder
    // in pixmap().
    static const QHash<QString, QStringList> names{
        // Marks and states
        {QStringLiteral("checkmark"), {QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("checkmark.circle"), {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("checkmark.circle.fill"),
         {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("checkmark.square.fill"), {QStringLiteral("checkbox-checked-symbolic")}},
        {QStringLiteral("square"), {QStringLiteral("checkbox-symbolic")}},
        {QStringLiteral("circle"), {QStringLiteral("radio-symbolic")}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("dialog-warning-symbolic")}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("dialog-warning-symbolic")}},
        {QStringLiteral("xmark.octagon.fill"), {QStringLiteral("process-stop-symbolic"), QStringLiteral("dialog-error-symbolic")}},
        {QStringLiteral("info.circle"), {QStringLiteral("help-about-symbolic"), QStringLiteral("dialog-information-symbolic")}},
        {QStringLiteral("pause.fill"), {QStringLiteral("media-playback-pause-symbolic")}},
        {QStringLiteral("play.fill"), {QStringLiteral("media-playback-start-symbolic")}},
        {QStringLiteral("lock.fill"), {QStringLiteral("changes-prevent-symbolic"), QStringLiteral("system-lock-screen-symbolic")}},
        {QStringLiteral("lock.shield"), {QStringLiteral("security-high-symbolic")}},
        {QStringLiteral("hourglass"), {QStringLiteral("appointment-soon-symbolic")}},
        {QStringLiteral("sparkles"), {QStringLiteral("star-new-symbolic"), QStringLiteral("starred-symbolic")}},
        // Arrows and controls
        {QStringLiteral("arrow.down"), {QStringLiteral("go-down-symbolic")}},
        {QStringLiteral("arrow.down.circle"), {QStringLiteral("folder-download-symbolic"), QStringLiteral("go-down-symbolic")}},
        {QStringLiteral("arrow.down.circle.fill"), {QStringLiteral("software-update-available-symbolic")}},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         {QStringLiteral("emblem-synchronizing-symbolic"), QStringLiteral("view-refresh-symbolic")}},
        {QStringLiteral("clock.arrow.circlepath"), {QStringLiteral("document-open-recent-symbolic")}},
        {QStringLiteral("square.and.arrow.down"), {QStringLiteral("document-save-symbolic")}},
        {QStringLiteral("chevron.right"), {QStringLiteral("pan-end-symbolic"), QStringLiteral("go-next-symbolic")}},
        {QStringLiteral("chevron.down"), {QStringLiteral("pan-down-symbolic")}},
        {QStringLiteral("chevron.up.chevron.down"), {QStringLiteral("pan-down-symbolic")}},
        {QStringLiteral("ellipsis.circle"), {QStringLiteral("view-more-horizontal-symbolic"), QStringLiteral("view-more-symbolic")}},
        {QStringLiteral("plus"), {QStringLiteral("list-add-symbolic")}},
        {QStringLiteral("minus.circle"), {QStringLiteral("list-remove-symbolic")}},
        {QStringLiteral("trash"), {QStringLiteral("user-trash-symbolic"), QStringLiteral("edit-delete-symbolic")}},
        {QStringLiteral("pencil"), {QStringLiteral("document-edit-symbolic")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("system-search-symbolic"), QStringLiteral("edit-find-symbolic")}},
        {QStringLiteral("slider.horizontal.3"), {QStringLiteral("preferences-other-symbolic")}},
        // Network
        {QStringLiteral("wifi"), {QStringLiteral("network-wireless-symbolic")}},
        {QStringLiteral("wifi.slash"), {QStringLiteral("network-wireless-offline-symbolic"), QStringLiteral("network-offline-symbolic")}},
        {QStringLiteral("wifi.exclamationmark"),
         {QStringLiteral("network-wireless-no-route-symbolic"), QStringLiteral("network-error-symbolic")}},
        {QStringLiteral("network"), {QStringLiteral("network-wired-symbolic")}},
        {QStringLiteral("safari"), {QStringLiteral("web-browser-symbolic"), QStringLiteral("compass-symbolic")}},
        {QStringLiteral("globe"), {QStringLiteral("web-browser-symbolic"), QStringLiteral("preferences-desktop-locale-symbolic")}},
        {QStringLiteral("cloud"), {QStringLiteral("weather-overcast-symbolic"), QStringLiteral("folder-remote-symbolic")}},
        {QStringLiteral("server.rack"), {QStringLiteral("network-server-symbolic")}},
        // Kinds of things
        {QStringLiteral("terminal"), {QStringLiteral("utilities-terminal-symbolic")}},
        {QStringLiteral("macwindow"), {QStringLiteral("focus-top-bar-symbolic"), QStringLiteral("window-maximize-symbolic")}},
        {QStringLiteral("bag"), {QStringLiteral("system-software-install-symbolic")}},
        {QStringLiteral("shippingbox"), {QStringLiteral("package-x-generic-symbolic")}},
        {QStringLiteral("puzzlepiece.extension"), {QStringLiteral("application-x-addon-symbolic")}},
        {QStringLiteral("square.grid.2x2"), {QStringLiteral("view-app-grid-symbolic"), QStringLiteral("view-grid-symbolic")}},
        {QStringLiteral("square.stack"), {QStringLiteral("view-paged-symbolic")}},
        {QStringLiteral("gearshape"), {QStringLiteral("emblem-system-symbolic")}},
        {QStringLiteral("gearshape.2"), {QStringLiteral("emblem-system-symbolic"), QStringLiteral("preferences-system-symbolic")}},
        {QStringLiteral("internaldrive"), {QStringLiteral("drive-harddisk-symbolic")}},
        {QStringLiteral("externaldrive"), {QStringLiteral("drive-harddisk-usb-symbolic"), QStringLiteral("drive-harddisk-symbolic")}},
        {QStringLiteral("cpu"), {QStringLiteral("application-x-firmware-symbolic"), QStringLiteral("computer-symbolic")}},
        {QStringLiteral("apple.logo"), {QStringLiteral("computer-symbolic")}},
        {QStringLiteral("doc"), {QStringLiteral("x-office-document-symbolic"), QStringLiteral("text-x-generic-symbolic")}},
        {QStringLiteral("doc.text"), {QStringLiteral("text-x-generic-symbolic")}},
        {QStringLiteral("doc.on.doc"), {QStringLiteral("edit-copy-symbolic")}},
        {QStringLiteral("folder"), {QStringLiteral("folder-symbolic")}},
        {QStringLiteral("checklist"), {QStringLiteral("view-list-bullet-symbolic"), QStringLiteral("view-list-symbolic")}},
        {QStringLiteral("chart.bar"), {QStringLiteral("x-office-spreadsheet-symbolic")}},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), {QStringLiteral("text-editor-symbolic")}},
        // Kit icons
        {QStringLiteral("star"), {QStringLiteral("starred-symbolic")}},
        {QStringLiteral("heart"), {QStringLiteral("emote-love-symbolic"), QStringLiteral("emblem-favorite-symbolic")}},
        {QStringLiteral("bolt"), {QStringLiteral("thunderbolt-symbolic")}},
        {QStringLiteral("flame"), {QStringLiteral("power-profile-performance-symbolic")}},
        {QStringLiteral("leaf"), {QStringLiteral("emoji-nature-symbolic")}},
        {QStringLiteral("sun.max"), {QStringLiteral("weather-clear-symbolic")}},
        {QStringLiteral("moon"), {QStringLiteral("weather-clear-night-symbolic"), QStringLiteral("night-light-symbolic")}},
        {QStringLiteral("briefcase"), {QStringLiteral("folder-documents-symbolic")}},
        {QStringLiteral("building.2"), {QStringLiteral("network-workgroup-symbolic")}},
        {QStringLiteral("house"), {QStringLiteral("user-home-symbolic"), QStringLiteral("go-home-symbolic")}},
        {QStringLiteral("graduationcap"), {QStringLiteral("x-office-presentation-symbolic")}},
        {QStringLiteral("book"), {QStringLiteral("accessories-dictionary-symbolic"), QStringLiteral("help-contents-symbolic")}},
        {QStringLiteral("paintbrush"), {QStringLiteral("applications-graphics-symbolic")}},
        {QStringLiteral("paintpalette"), {QStringLiteral("preferences-color-symbolic"), QStringLiteral("color-select-symbolic")}},
        {QStringLiteral("camera"), {QStringLiteral("camera-photo-symbolic")}},
        {QStringLiteral("film"), {QStringLiteral("video-x-generic-symbolic"), QStringLiteral("camera-video-symbolic")}},
        {QStringLiteral("play.rectangle"), {QStringLiteral("video-x-generic-symbolic")}},
        {QStringLiteral("music.note"), {QStringLiteral("audio-x-generic-symbolic"), QStringLiteral("emblem-music-symbolic")}},
        {QStringLiteral("mic"), {QStringLiteral("audio-input-microphone-symbolic")}},
        {QStringLiteral("hammer"), {QStringLiteral("applications-engineering-symbolic")}},
        {QStringLiteral("wrench.and.screwdriver"), {QStringLiteral("applications-utilities-symbolic")}},
        {QStringLiteral("key"), {QStringLiteral("dialog-password-symbolic")}},
        {QStringLiteral("flask"), {QStringLiteral("applications-science-symbolic")}},
        {QStringLiteral("brain"), {QStringLiteral("preferences-system-search-symbolic"), QStringLiteral("system-search-symbolic")}},
        {QStringLiteral("gamecontroller"), {QStringLiteral("input-gaming-symbolic"), QStringLiteral("applications-games-symbolic")}},
        {QStringLiteral("bubble.left.and.bubble.right"), {QStringLiteral("chat-message-new-symbolic")}},
        {QStringLiteral("envelope"), {QStringLiteral("mail-unread-symbolic"), QStringLiteral("mail-send-symbolic")}},
        {QStringLiteral("calendar"), {QStringLiteral("x-office-calendar-symbolic")}},
    };
    return names;
}

// Adwaita, when the platform names no theme of its own; also the theme that
// fills in names the platform's theme lacks.
void prepareTheme()
{
    // The static is initialised only once, so the lambda runs on the first call and later calls do
    // nothing.
    static const bool prepared = [] {
        // Platforms without a desktop theme (offscreen, minimal) search only
        // the resources; the system's icon folders hold the themes.
        QStringList searchPaths = QIcon::themeSearchPaths();
        // The generic data folders, with /usr/share appended to them; the icons subfolder of each
        // is considered below.
        QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        dataFolders.append(QStringLiteral("/usr/share"));
        for (const QString& folder : dataFolders) {
            const QString icons = folder + QStringLiteral("/icons");
            // Only folders that exist and are not listed yet are added. The list grows as the loop
            // runs, so a folder named twice is still added once.
            if (!searchPaths.contains(icons) && QFileInfo(icons).isDir())
                searchPaths.append(icons);
        }
        // Writes the list back with the existing entries first, so they are searched before the
        // added folders.
        QIcon::setThemeSearchPaths(searchPaths);

        const QString adwaita = QStringLiteral("Adwaita");
        const QString platform = QIcon::themeName();
        // An empty name means no theme was chosen, and hicolor is only the freedesktop base theme,
        // so both are replaced by Adwaita.
        if (platform.isEmpty() || platform == QLatin1String("hicolor"))
            QIcon::setThemeName(adwaita);
        // Set in every case, so names missing from a platform theme are still looked up in Adwaita
        // before icon() gives up.
        QIcon::setFallbackThemeName(adwaita);
        return true;
    }();
    Q_UNUSED(prepared);
}

// A rounded square outline: neutral, so that a missing symbol neither
// vanishes nor claims a meaning.
void paintPlaceholder(QPainter& painter, const QRectF& square, const QColor& color)
{
    // The inset is 18% of the side on each edge. For a 24-pixel square that is 4.32, which leaves
    // a box of about 15.36 pixels.
    const qreal inset = square.width() * 0.18;
    const QRectF box = square.adjusted(inset, inset, -inset, -inset);
    QPen pen(color);
    // The stroke is never thinner than one pixel: 24 pixels gives a 2-pixel stroke, and 6 pixels
    // gives 1.
    pen.setWidthF(std::max<qreal>(1.0, square.width() / 12.0));
    // save() and restore() leave the caller's render hints, pen and brush as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The corner radius is a quarter of the box, so 3.84 pixels in the 24-pixel example.
    painter.drawRoundedRect(box, box.width() * 0.25, box.width() * 0.25);
    painter.restore();
}

} // namespace

QStringList themeNames(const QString& symbol)
{
    // QHash::value gives a default-constructed, empty list for an absent symbol, so unknown
    // symbols need no special case.
    return table().value(symbol);
}

QStringList knownSymbols()
{
    // The keys come in the hash's own order, which is neither sorted nor the order the table is
    // written in.
    return table().keys();
}

QIcon icon(const QString& symbol)
{
    // Must run before the first hasThemeIcon() call so that the lookup already sees the widened
    // paths and the chosen theme.
    prepareTheme();
    // The first name the theme resolves wins. For an unknown symbol the loop runs zero times and a
    // null icon is returned.
    for (const QString& name : themeNames(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // Rounds size times ratio to whole device pixels, never below 1. At ratio 1.5, 24 points gives
    // 36 + 0.5, so 36 pixels; size 0 gives 1.
    const int pixels = std::max(1, static_cast<int>(size * devicePixelRatio + 0.5));
    // Colour, pixel size and ratio each go into the key, so every combination is cached apart. The
    // colour is written as a hex number that includes alpha, so two colours that differ only in
    // alpha get separate entries.
    const QString key = QStringLiteral("tolva-symbol:%1:%2:%3:%4")
                            .arg(symbol, QString::number(pixels), QString::number(devicePixelRatio),
                                 QString::number(color.rgba(), 16));
    QPixmap cached;
    // A hit returns without touching the theme. The cache is Qt's global one, so an evicted entry
    // is simply drawn again.
    if (QPixmapCache::find(key, &cached))
        return cached;

    // Premultiplied ARGB filled with transparency, so that only the drawn shape carries alpha for
    // the tint step.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QIcon themed = icon(symbol);
    QPainter painter(&image);
    // The placeholder is drawn in the wanted colour already, so it skips the tint.
    if (themed.isNull()) {
        paintPlaceholder(painter, QRectF(0, 0, pixels, pixels), color);
    } else {
        themed.paint(&painter, QRect(0, 0, pixels, pixels));
        // Symbolic icons come in one grey; take the wanted colour instead.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Painting is ended before the image is converted and cached.
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // The ratio makes a 36-pixel image draw as 24 points on a 1.5 screen.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    // Uses the shorter side, so a 40 by 24 rect gives a 24-point symbol.
    const qreal side = std::min(rect.width(), rect.height());
    // An empty or inverted rect draws nothing, rather than the one-pixel minimum that pixmap()
    // would produce.
    if (side <= 0)
        return;
    // A painter without a device falls back to ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, static_cast<int>(side + 0.5), color, ratio);
    // The logical size of the pixmap, which can differ slightly from the side because of rounding:
    // a side of 23.6 becomes 24.
    const QSizeF drawn = QSizeF(image.size()) / image.devicePixelRatio();
    // Centres the image on the rect's centre. In a 40 by 24 rect at the origin, the 24-point
    // symbol starts at x 8, y 0.
    const QPointF topLeft(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2);
    painter.drawPixmap(topLeft, image);
}

} // namespace tolva::symbols
