/*
 * Reads a page's description, preview picture and icon addresses by parsing its HTML bytes with
 * libxml2 and querying the tree with XPath. Each public reader parses the page on its own, turns a
 * ParseError into an empty result, and tries fixed meta keys or link elements in priority order.
 * XPathResult owns libxml's context and result object so both are freed on every return path, and
 * takeString frees each libxml-allocated string after copying it. Addresses are resolved against
 * the page's address and kept only when they use https.
 */
#include "catalog/PageMetadata.h"

#include "model/Text.h"
#include "model/Uniqued.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace tolva::PageMetadata {
namespace {

// The order is the priority: og:description wins over description, which wins over
// twitter:description.
const QStringList descriptionMetaKeys = {QStringLiteral("og:description"), QStringLiteral("description"),
                                         QStringLiteral("twitter:description")};
const QStringList imageMetaKeys = {QStringLiteral("og:image"), QStringLiteral("twitter:image")};
// Matched against the lower-cased, space-separated tokens of a link's rel.
const QStringList iconRelTokens = {QStringLiteral("icon"), QStringLiteral("apple-touch-icon"),
                                   QStringLiteral("apple-touch-icon-precomposed")};

// Members are destroyed in reverse order, so the result object is freed before the context it came
// from.
struct XPathResult {
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context{nullptr, xmlXPathFreeContext};
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> object{nullptr, xmlXPathFreeObject};

    // The node pointers belong to the document and stay valid only while it lives.
    QList<xmlNodePtr> nodes() const
    {
        QList<xmlNodePtr> list;
        if (!object || object->type != XPATH_NODESET || !object->nodesetval)
            return list;
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            list.append(object->nodesetval->nodeTab[i]);
        return list;
    }
};

// Nothing when the expression does not evaluate to a node set.
std::optional<XPathResult> evaluate(const HtmlDocument& document, const QString& expression)
{
    XPathResult result;
    result.context.reset(xmlXPathNewContext(document.get()));
    if (!result.context)
        return std::nullopt;
    const QByteArray utf8 = expression.toUtf8();
    result.object.reset(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(utf8.constData()),
                                               result.context.get()));
    // An expression that fails or yields a number, string or boolean gives nothing.
    if (!result.object || result.object->type != XPATH_NODESET)
        return std::nullopt;
    return result;
}

// Takes ownership of libxml's string: it is copied into a QString and then freed; null gives an
// empty string.
QString takeString(xmlChar* text)
{
    if (!text)
        return QString();
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

// For an attribute node this is the attribute's value.
QString stringValue(xmlNodePtr node)
{
    return takeString(xmlXPathCastNodeToString(node));
}

std::optional<QString> attribute(xmlNodePtr element, const char* name)
{
    // A missing attribute gives nothing, while a present but empty one gives an empty string.
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    return takeString(value);
}

// The first meta content of `key`, in document order; nothing on a failed
// query or no match.
std::optional<QString> firstMetaContent(const HtmlDocument& document, const QString& key)
{
    // The key fills both quoted places, so it matches meta tags that carry it in either property
    // or name.
    const auto result = evaluate(document, QStringLiteral("//meta[@property='%1' or @name='%1']/@content").arg(key));
    if (!result)
        return std::nullopt;
    const QList<xmlNodePtr> nodes = result->nodes();
    if (nodes.isEmpty())
        return std::nullopt;
    return stringValue(nodes.first());
}

// `text`, untrimmed, as an address relative to the page; only https counts.
std::optional<QUrl> secureAddress(const QString& text, const QUrl& pageURL)
{
    // StrictMode rejects malformed references instead of guessing at them.
    const QUrl reference(text, QUrl::StrictMode);
    if (text.isEmpty() || !reference.isValid())
        return std::nullopt;
    // A relative reference such as "/logo.png" takes the page's scheme and host, so it counts only
    // on an https page.
    const QUrl absolute = pageURL.resolved(reference);
    if (!absolute.isValid() || absolute.scheme() != QLatin1String("https"))
        return std::nullopt;
    return absolute;
}

// Splits on spaces only; tabs and line breaks stay inside the tokens.
QStringList spaceSeparated(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

HtmlDocument htmlDocument(const QByteArray& page)
{
    static std::once_flag initialised;
    // libxml2's global setup runs once per process, even when several threads parse at the same
    // time.
    std::call_once(initialised, [] { xmlInitParser(); });
    // The parser takes an int length, so larger pages are refused instead of truncated.
    if (page.isEmpty() || page.size() > INT_MAX)
        throw ParseError();
    // Recovering from broken markup, without network access or messages.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    // No base address or encoding is given, so libxml2 detects the encoding from the bytes.
    htmlDocPtr document = htmlReadMemory(page.constData(), int(page.size()), nullptr, nullptr, options);
    if (!document)
        throw ParseError();
    return HtmlDocument(document, xmlFreeDoc);
}

std::optional<QString> pageDescription(const QByteArray& page)
{
    HtmlDocument document;
    try {
        document = htmlDocument(page);
    } catch (const ParseError&) {
        return std::nullopt;
    }
    for (const QString& key : descriptionMetaKeys) {
        const auto content = firstMetaContent(document, key);
        if (!content)
            continue;
        // A blank value for one key falls through to the next key instead of ending the search.
        const QString trimmed = text::trimmedWhitespace(*content);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<QUrl> pagePreviewImage(const QByteArray& page, const QUrl& pageURL)
{
    HtmlDocument document;
    try {
        document = htmlDocument(page);
    } catch (const ParseError&) {
        return std::nullopt;
    }
    for (const QString& key : imageMetaKeys) {
        const auto content = firstMetaContent(document, key);
        if (!content)
            continue;
        if (const auto url = secureAddress(*content, pageURL))
            return url;
    }
    return std::nullopt;
}

std::optional<IconLink> iconLink(_xmlNode* element, const QUrl& pageURL)
{
    const auto rel = attribute(element, "rel");
    if (!rel)
        return std::nullopt;
    // Lower-cased first, so "Icon" and "APPLE-TOUCH-ICON" match too.
    const QString relation = rel->toLower();
    const QStringList tokens = spaceSeparated(relation);
    if (std::none_of(tokens.cbegin(), tokens.cend(), [](const QString& token) { return iconRelTokens.contains(token); }))
        return std::nullopt;
    const auto href = attribute(element, "href");
    if (!href)
        return std::nullopt;
    const auto url = secureAddress(*href, pageURL);
    if (!url)
        return std::nullopt;

    std::optional<qint64> size;
    if (const auto sizes = attribute(element, "sizes")) {
        for (const QString& piece : spaceSeparated(*sizes)) {
            // Only the width, before the "x", is used: "16x16 32x32" gives 32, the largest. A
            // piece whose width is not an integer adds nothing.
            const QStringList parts = piece.split(u'x', Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            if (const auto width = text::parseInteger(parts.first()))
                size = size ? std::max(*size, *width) : *width;
        }
    }
    if (!size)
        size = relation.contains(QLatin1String("apple-touch-icon")) ? 180 : 32;
    // Only the attribute's presence matters here, not its value.
    const bool hasMedia = xmlHasProp(element, reinterpret_cast<const xmlChar*>("media")) != nullptr;
    return IconLink{*url, *size, hasMedia};
}

QList<QUrl> pageIconLinks(const QByteArray& page, const QUrl& pageURL)
{
    HtmlDocument document;
    try {
        document = htmlDocument(page);
    } catch (const ParseError&) {
        return {};
    }
    const auto result = evaluate(document, QStringLiteral("//link[@rel][@href]"));
    if (!result)
        return {};
    const QList<xmlNodePtr> nodes = result->nodes();
    // A single non-element node makes the whole result empty rather than being skipped.
    if (std::any_of(nodes.cbegin(), nodes.cend(), [](xmlNodePtr node) { return node->type != XML_ELEMENT_NODE; }))
        return {};
    QList<IconLink> links;
    for (xmlNodePtr node : nodes) {
        if (const auto link = iconLink(node, pageURL))
            links.append(*link);
    }
    // Stable, so equal links keep page order: a 32-pixel link without media comes before a
    // 180-pixel link with media, and two 32-pixel links stay as written.
    std::stable_sort(links.begin(), links.end(), [](const IconLink& a, const IconLink& b) {
        if (a.hasMedia != b.hasMedia)
            return !a.hasMedia;
        return a.size > b.size;
    });
    QList<QUrl> urls;
    for (const IconLink& link : links)
        urls.append(link.url);
    // Duplicates are dropped so each address appears once.
    return uniqued(urls);
}

} // namespace tolva::PageMetadata
