/*
 * Checks how PageMetadata reads a description, a preview image and icon links out of raw HTML
 * bytes, including broken markup, empty bytes and bytes that are not HTML. Each table-driven test
 * builds its bytes with `page`, pairs them with a page address where one is needed, and compares
 * the optional or list result with the expected text. The icon cases pin the ordering: links
 * without media first, then larger sizes, each address once, and only https results kept. A
 * lower-level test parses with htmlDocument, selects link elements through libxml2 XPath and
 * checks iconLink on single nodes.
 */
#include "catalog/PageMetadata.h"

#include "TestHome.h"

#include <QUrl>

#include <libxml/xpath.h>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::PageMetadata;
using tolva::testing::fixturePath;
using tolva::testing::readFile;

namespace {

// Places the head and body fragments inside a fixed page with a title, so each case differs only
// in its meta or link elements; the body defaults to empty.
QByteArray page(const QByteArray& head, const QByteArray& body = {})
{
    return "<!DOCTYPE html><html><head><title>Lumen</title>" + head + "</head><body>" + body + "</body></html>";
}

const QUrl securePage(QStringLiteral("https://www.example.com/apps/lumen/index.html"));
// Same page over plain http; the cases show that relative addresses resolved against it give
// nothing, because the result would not be https.
const QUrl plainPage(QStringLiteral("http://www.example.com/apps/lumen/index.html"));

// Compares icon lists by their text, so a failing EXPECT_EQ prints readable addresses.
QStringList texts(const QList<QUrl>& urls)
{
    QStringList list;
    for (const QUrl& url : urls)
        list.append(url.toString());
    return list;
}

} // namespace

// The order of keys decides, not the order of elements: og:description wins although the plain
// description comes first. Content is trimmed, and content that is blank after trimming passes to
// the next key. Only the first element of each key is read: the empty first og:description gives
// nullopt, and the second is never used. Names match with case, so "Description" is skipped for
// twitter:description.
TEST(PageMetadataDescription, FirstNonBlankOfTheKeysInOrder)
{
    const struct {
        const char* name;
        QByteArray page;
        std::optional<QString> description;
    } cases[] = {
        {"open graph first",
         page(R"(<meta name="description" content="Plain."><meta property="og:description" content="Graph.">)"),
         QStringLiteral("Graph.")},
        {"blank open graph gives way to the plain description",
         page(R"(<meta property="og:description" content="   "><meta name="description" content="
              Dims your screens at night.  ">)"),
         QStringLiteral("Dims your screens at night.")},
        {"only the first match of a key counts",
         page(R"(<meta property="og:description" content=""><meta property="og:description" content="Second.">)"),
         std::nullopt},
        {"names are compared with case",
         page(R"(<meta name="Description" content="Capital."><meta name="twitter:description" content="Bird.">)"),
         QStringLiteral("Bird.")},
        {"meta without content", page(R"(<meta name="description">)"), std::nullopt},
        {"meta in the body of broken markup",
         "<html><body><div><p>text<meta name=description content='Unquoted and unclosed'><table><tr><td>",
         QStringLiteral("Unquoted and unclosed")},
        {"entities are decoded", page(R"(<meta name="description" content="Fast &amp; small &#8212; free">)"),
         QStringLiteral("Fast & small — free")},
        {"no meta at all", page({}, "<p>Hello</p>"), std::nullopt},
        {"empty bytes", QByteArray(), std::nullopt},
        {"not HTML", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt},
    };
    // The case name labels each failing row.
    for (const auto& c : cases)
        EXPECT_EQ(pageDescription(c.page), c.description) << c.name;
}

// Addresses resolve against the page address and must end up https. A plain http og:image is
// passed over for a later twitter:image, and a content with a space that is not a valid address
// falls through the same way. file and data addresses, and empty content, give nothing.
TEST(PageMetadataPreviewImage, ResolvedAgainstThePageAndOnlyHttps)
{
    const struct {
        const char* name;
        QByteArray page;
        QUrl pageURL;
        std::optional<QString> image;
    } cases[] = {
        {"absolute", page(R"(<meta property="og:image" content="https://cdn.example.com/card.png">)"), securePage,
         QStringLiteral("https://cdn.example.com/card.png")},
        {"rooted path", page(R"(<meta property="og:image" content="/img/card.png">)"), securePage,
         QStringLiteral("https://www.example.com/img/card.png")},
        {"bare file name", page(R"(<meta property="og:image" content="card.png">)"), securePage,
         QStringLiteral("https://www.example.com/apps/lumen/card.png")},
        {"scheme-relative", page(R"(<meta property="og:image" content="//cdn.example.com/card.png">)"), securePage,
         QStringLiteral("https://cdn.example.com/card.png")},
        {"plain http skipped for a secure twitter image",
         page(R"(<meta property="og:image" content="http://cdn.example.com/a.png">
                 <meta name="twitter:image" content="https://cdn.example.com/b.png">)"),
         securePage, QStringLiteral("https://cdn.example.com/b.png")},
        {"plain http alone", page(R"(<meta property="og:image" content="http://cdn.example.com/a.png">)"), securePage,
         std::nullopt},
        {"relative on a plain page", page(R"(<meta property="og:image" content="/card.png">)"), plainPage,
         std::nullopt},
        {"another scheme", page(R"(<meta property="og:image" content="file:///etc/passwd">)"), securePage,
         std::nullopt},
        {"data address", page(R"(<meta property="og:image" content="data:image/png;base64,AAAA">)"), securePage,
         std::nullopt},
        {"not an address, then a good one",
         page(R"(<meta property="og:image" content="https://exa mple.com/a.png">
                 <meta name="twitter:image" content="https://cdn.example.com/b.png">)"),
         securePage, QStringLiteral("https://cdn.example.com/b.png")},
        {"empty content", page(R"(<meta property="og:image" content="">)"), securePage, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto image = pagePreviewImage(c.page, c.pageURL);
        // Converts a found image to its text, so found and missing results compare in the same
        // optional form.
        EXPECT_EQ(image ? std::optional(image->toString()) : std::nullopt, c.image) << c.name;
    }
}

// Media outranks size. In the first case dark.png declares 64x64 but is last because it carries
// media, and touch.png, any.svg and i16.png come before it. The second case lists which rel values
// count: mixed-case "Apple-Touch-Icon" and "shortcut icon" do, while mask-icon, fluid-icon,
// stylesheet and the tab-separated "icon shortcut" give nothing. A repeated address keeps its
// better rank: icon.png at 192x192 comes before other.png at 128x128. An empty media attribute
// still counts as media, so the 512x512 m.png falls behind n.png.
TEST(PageMetadataIconLinks, BestFirstWithoutRepeats)
{
    const struct {
        const char* name;
        QByteArray page;
        QUrl pageURL;
        QStringList icons;
    } cases[] = {
        {"no media first, then larger first",
         page(R"(<link rel="icon" sizes="16x16" href="/i16.png">
                 <link rel="apple-touch-icon" href="/touch.png">
                 <link rel="icon" sizes="32x32 64x64" media="screen and dark" href="/dark.png">
                 <link rel="icon" sizes="any" href="/any.svg">)"),
         securePage,
         {QStringLiteral("https://www.example.com/touch.png"), QStringLiteral("https://www.example.com/any.svg"),
          QStringLiteral("https://www.example.com/i16.png"), QStringLiteral("https://www.example.com/dark.png")}},
        {"relation tokens, lower-cased",
         page(R"(<link rel="shortcut icon" href="a.ico"><link rel="mask-icon" href="b.svg">
                 <link rel="fluid-icon" href="c.png"><link rel="Apple-Touch-Icon" href="d.png">
                 <link rel="apple-touch-icon-precomposed" sizes="152x152" href="e.png">
                 <link rel="stylesheet" href="f.css"><link rel="icon&#9;shortcut" href="g.png">)"),
         securePage,
         {QStringLiteral("https://www.example.com/apps/lumen/d.png"),
          QStringLiteral("https://www.example.com/apps/lumen/e.png"),
          QStringLiteral("https://www.example.com/apps/lumen/a.ico")}},
        {"sizes read before the first x",
         page(R"(<link rel="icon" sizes="any 48x48" href="/48.png"><link rel="icon" sizes="x24" href="/24.png">
                 <link rel="icon" sizes="32X32" href="/default.png"><link rel="icon" sizes="40" href="/40.png">
                 <link rel="icon" sizes="+96x96" href="/96.png">)"),
         securePage,
         {QStringLiteral("https://www.example.com/96.png"), QStringLiteral("https://www.example.com/48.png"),
          QStringLiteral("https://www.example.com/40.png"), QStringLiteral("https://www.example.com/default.png"),
          QStringLiteral("https://www.example.com/24.png")}},
        {"same address twice appears once, at the better place",
         page(R"(<link rel="icon" sizes="16x16" href="/icon.png"><link rel="icon" sizes="128x128" href="/other.png">
                 <link rel="icon" sizes="192x192" href="/icon.png">)"),
         securePage, {QStringLiteral("https://www.example.com/icon.png"), QStringLiteral("https://www.example.com/other.png")}},
        {"empty media counts as media",
         page(R"(<link rel="icon" media="" sizes="512x512" href="/m.png"><link rel="icon" href="/n.png">)"), securePage,
         {QStringLiteral("https://www.example.com/n.png"), QStringLiteral("https://www.example.com/m.png")}},
        {"relative on a plain page gives nothing, absolute https stays",
         page(R"(<link rel="icon" href="/favicon.png"><link rel="icon" href="https://cdn.example.com/i.png">)"),
         plainPage, {QStringLiteral("https://cdn.example.com/i.png")}},
        {"other schemes give nothing",
         page(R"(<link rel="icon" href="http://www.example.com/a.png"><link rel="icon" href="file:///etc/hosts">
                 <link rel="icon" href="javascript:go">)"),
         securePage, {}},
        {"links without rel or href are ignored",
         page(R"(<link href="/a.png"><link rel="icon"><link rel="icon" href="/b.png">)"), securePage,
         {QStringLiteral("https://www.example.com/b.png")}},
        {"links in a broken body", "<html><body><link rel=icon href=/late.png><div><span>", securePage,
         {QStringLiteral("https://www.example.com/late.png")}},
        {"empty page", QByteArray(), securePage, {}},
    };
    // `texts` turns the URL list into strings so the comparison is by text.
    for (const auto& c : cases)
        EXPECT_EQ(texts(pageIconLinks(c.page, c.pageURL)), c.icons) << c.name;
}

// Reads single link nodes. "Icon" is accepted with a capital, "16x16 32x32" gives its largest
// size, 32, and media="print" sets the media flag. q.png declares no sizes and also reports 32.
// Over the http page its relative href gives nullopt.
TEST(PageMetadataIconLinks, OneElementRead)
{
    const HtmlDocument document = htmlDocument(page(R"(<link rel="Icon" sizes="16x16 32x32" media="print" href="/p.png">
                                                       <link rel="icon" href="/q.png">)"));
    // The context and the XPath result are declared after the document, so they are destroyed
    // before it; the node pointers in `links` point into the document.
    const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document.get()),
                                                                                   xmlXPathFreeContext);
    const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> links(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//link"), context.get()), xmlXPathFreeObject);
    // Guards the nodeTab[0] and nodeTab[1] reads below: the XPath result must exist and hold
    // exactly two links.
    ASSERT_TRUE(links && links->nodesetval && links->nodesetval->nodeNr == 2);
    EXPECT_EQ(iconLink(links->nodesetval->nodeTab[0], securePage),
              (IconLink{QUrl(QStringLiteral("https://www.example.com/p.png")), 32, true}));
    EXPECT_EQ(iconLink(links->nodesetval->nodeTab[1], securePage),
              (IconLink{QUrl(QStringLiteral("https://www.example.com/q.png")), 32, false}));
    EXPECT_EQ(iconLink(links->nodesetval->nodeTab[1], plainPage), std::nullopt);
}

TEST(PageMetadataDocument, ReadsRealWorldMarkupAndRefusesNothingToRead)
{
    // htmlDocument throws ParseError on empty bytes, whereas pageDescription on empty bytes
    // returns nullopt in the first test.
    EXPECT_THROW(htmlDocument(QByteArray()), ParseError);
    const HtmlDocument document = htmlDocument(readFile(fixturePath(QStringLiteral("details/homepage-lumen.html"))));
    ASSERT_TRUE(document);
    const QByteArray homepage = readFile(fixturePath(QStringLiteral("details/homepage-lumen.html")));
    // The fixture is real-world markup; these three results are its expected reading.
    EXPECT_EQ(pageDescription(homepage), QStringLiteral("Lumen dims every display on a schedule, so your evenings stay easy on the eyes."));
    EXPECT_EQ(pagePreviewImage(homepage, QUrl(QStringLiteral("https://lumen.example.org/"))),
              QUrl(QStringLiteral("https://lumen.example.org/media/card.png")));
    EXPECT_EQ(texts(pageIconLinks(homepage, QUrl(QStringLiteral("https://lumen.example.org/")))),
              (QStringList{QStringLiteral("https://lumen.example.org/apple-touch-icon.png"),
                           QStringLiteral("https://lumen.example.org/media/icon-64.png"),
                           QStringLiteral("https://lumen.example.org/favicon.ico")}));
}
