#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

struct _xmlDoc;
struct _xmlNode;

// What an app's homepage says about the app: its description, its preview
// picture and the icons browsers show for it. Read from the page's bytes
// with libxml2's forgiving HTML parser, which never touches the network;
// every failure gives an empty result.
namespace tolva::PageMetadata {

// A page that even the forgiving parser could not read.
class ParseError : public Error {
public:
    QString description() const override { return genericDescription(); }
};

// One icon a page declares.
struct IconLink {
    QUrl url;
    qint64 size = 0; // pixels along one edge
    bool hasMedia = false;
    bool operator==(const IconLink&) const = default;
};

using HtmlDocument = std::shared_ptr<_xmlDoc>;

// The page as a tree that XPath can query, element and attribute names in
// lower case. Throws ParseError.
HtmlDocument htmlDocument(const QByteArray& page);

// The first non-blank og:description, description or twitter:description
// content, trimmed.
std::optional<QString> pageDescription(const QByteArray& page);

// The og:image or twitter:image address, resolved against `pageURL`; only
// an https address counts.
std::optional<QUrl> pagePreviewImage(const QByteArray& page, const QUrl& pageURL);

// The https addresses of the page's icon links, best first: links without
// a media attribute before those with one, larger before smaller, then in
// page order; each address once.
QList<QUrl> pageIconLinks(const QByteArray& page, const QUrl& pageURL);

// The icon link of one `link` element, or nothing when it declares no icon
// or no usable https address.
std::optional<IconLink> iconLink(_xmlNode* element, const QUrl& pageURL);

} // namespace tolva::PageMetadata
