/*
 * Checks how views show texts that come from data. Each place builds one view or message box with
 * a sample text in one slot and returns what that slot shows. The main test runs every place
 * against every sample. It finds the single isolate pair around the data and requires that no
 * control is left inside it, that the visible start and end of the sample survive, and that the
 * view's own words sit right outside it. Helpers that need a model build a fresh WindowTestHome
 * each, and a final column renders several samples together for a screenshot.
 */
#include "Screenshots.h"
#include "WindowTestHome.h"

#include "ui/common/EmptyStateView.h"
#include "ui/editors/ErrorStrip.h"
#include "ui/items/ExpandableText.h"
#include "ui/items/FactCard.h"
#include "ui/items/HistoryStepRow.h"
#include "ui/items/ListingView.h"
#include "ui/run/StepPage.h"
#include "ui/window/AddExtrasSheet.h"
#include "ui/window/Prompts.h"
#include "ui/window/UninstallConfirmation.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolva;
using namespace tolva::testing;

namespace {

// U+2068 and U+2069, the first-strong and pop directional isolates: the pair expected around every
// data text.
constexpr QChar isolateStart(0x2068);
constexpr QChar isolateEnd(0x2069);

// A control left as it is: C0 (a line feed too, where `keepsLineFeeds` is
// false), DEL, C1, the directional marks, embeddings, overrides, isolates
// and the line and paragraph separators.
bool isControl(QChar c, bool keepsLineFeeds)
{
    const char16_t code = c.unicode();
    // A line feed passes only in places that show several lines; elsewhere it counts as a C0
    // control like any other.
    if (keepsLineFeeds && code == u'\n')
        return false;
    // U+061C, U+200E and U+200F are the directional marks, U+2028 to U+202E the separators,
    // embeddings and overrides, and U+2066 to U+2069 the isolates.
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x061C || code == 0x200E || code == 0x200F
        || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

QString labelText(const QWidget& widget, const char* name)
{
    // Looked up by object name. A missing label fails the test and returns an empty string, which
    // then fails the isolate check too.
    const auto* label = widget.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label) {
        ADD_FAILURE() << "no label " << name;
        return {};
    }
    // Plain text format is required as well, so markup in data is never interpreted.
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    return label->text();
}

// The texts a view shows, each with a data text in one of its places.
using Shown = std::function<QString(const QString& data)>;

QString historyStep(const QString& title, RunRecord::Step::Result result, const char* label)
{
    // Built on the stack and read at once; the row never needs to be shown.
    HistoryStepRow row(RunRecord::Step{title, std::move(result), std::nullopt});
    return labelText(row, label);
}

QString stepPage(const QString& title, const QString& subtitle, const char* label)
{
    WindowTestHome home;
    // A fresh home supplies the model; the other fields are fixed so that only the title and
    // subtitle vary.
    StepPage page(home.m(), OnboardingStep{QStringLiteral("tools"), QStringLiteral("hammer"), title, subtitle, {}}, {},
                  [](const Item&) {});
    return labelText(page, label);
}

QString factCard(const AppDetails::Section& section, const char* label)
{
    FactCard card(section);
    return labelText(card, label);
}

// The text and informative text of the message box a presentation builds.
QString messageBox(AppModel& model, const Presentation& presentation)
{
    // Built with no parent; the unique_ptr deletes the dialog when the helper returns.
    std::unique_ptr<QDialog> dialog(presentation.build(model, nullptr));
    auto* box = qobject_cast<QMessageBox*>(dialog.get());
    if (!box) {
        ADD_FAILURE() << "no message box";
        return {};
    }
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Joined with '|' so one string holds both parts: the table expects "?|" after the title of
    // the uninstall box, and "|" before the alert's message.
    return box->text() + u'|' + box->informativeText();
}

QString uninstallTitle(const QString& title)
{
    WindowTestHome home;
    const Item item = cask(QStringLiteral("view-texts"));
    // The catalogue gives the cask the data text as its title, so the confirmation names the cask
    // by that title.
    home.m().setCatalogState(AppModel::CatalogState::ready(Catalog({WindowTestHome::entry(item, title)})));
    home.m().setItemsToRemove(QList<Item>{item});
    return messageBox(home.m(), uninstallConfirmation::presentation());
}

QString alertMessage(const QString& message)
{
    WindowTestHome home;
    home.m().setAlertMessage(message);
    return messageBox(home.m(), prompts::generalAlert());
}

QString addExtrasTitle(const QString& name)
{
    WindowTestHome home;
    // A setup named by the data text is made known to the model before the sheet reads it.
    const SavedSetup setup = setupNamed(name, {});
    home.m().setSetups({setup});
    AddExtrasSheet sheet(home.m(), setup, {});
    return labelText(sheet, "addExtrasTitle");
}

// Filler for the slots not under test.
const QString plain = QStringLiteral("plain");

} // namespace

// A data text a view puts in a label or a message box, alone or inside a
// sentence of ours, is shown with its controls replaced and inside one
// isolate of its own: "\u202Egnp.exe" can't read as "exe.png", nor turn the
// words of the sentence around it, nor a line separator start a line of its
// own; our words stay before and after it.
TEST(ViewTexts, DataTextsInLabelsAreCleanedAndIsolatedInPlace)
{
    const struct {
        const char* name;
        QString text;
        QString head; // the text's first part as shown
        QString tail; // its last part
    } texts[] = {
        {"a right-to-left override", QStringLiteral("HEADZ \u202Egnp.exe TAILZ"), QStringLiteral("HEADZ"),
         QStringLiteral("gnp.exe TAILZ")},
        {"a closing isolate and an override", QStringLiteral("HEADI \u2069\u202Eb\u2066c TAILI"),
         QStringLiteral("HEADI"), QStringLiteral("TAILI")},
        {"a line separator", QStringLiteral("HEADL\u2028TAILL"), QStringLiteral("HEADL"), QStringLiteral("TAILL")},
        {"a paragraph separator", QStringLiteral("HEADP\u2029TAILP"), QStringLiteral("HEADP"), QStringLiteral("TAILP")},
        {"a line feed", QStringLiteral("HEADF\nTAILF"), QStringLiteral("HEADF"), QStringLiteral("TAILF")},
        {"C1 controls", QStringLiteral("HEADC\u0085x\u009cTAILC"), QStringLiteral("HEADC"), QStringLiteral("TAILC")},
        {"directional marks", QStringLiteral("HEADM\u200F\u061C\u200ETAILM"), QStringLiteral("HEADM"),
         QStringLiteral("TAILM")},
    };
    using Result = RunRecord::Step::Result;
    // before and after are checked only when non-empty; keepsLineFeeds lets line feeds through the
    // control check.
    const struct {
        const char* name;
        Shown shown;
        QString before; // our own words before the data text, in the same text
        QString after;  // and after it
        bool keepsLineFeeds; // a text of several lines
    } places[] = {
        {"history step, title", [](const QString& t) { return historyStep(t, Result::installed(), "historyStepTitle"); },
         {}, {}, false},
        {"history step, skip reason",
         [](const QString& t) { return historyStep(plain, Result::skipped(t), "historyStepOutcome"); },
         QStringLiteral("Skipped: "), {}, false},
        {"assistant step, title", [](const QString& t) { return stepPage(t, plain, "stepTitle"); }, {}, {}, false},
        {"assistant step, subtitle", [](const QString& t) { return stepPage(plain, t, "stepSubtitle"); }, {}, {}, true},
        {"fact card, title", [](const QString& t) { return factCard({t, {{plain, plain}}}, "factCardTitle"); }, {}, {},
         false},
        {"fact card, label", [](const QString& t) { return factCard({plain, {{t, plain}}}, "factLabel"); }, {}, {},
         false},
        {"fact card, value", [](const QString& t) { return factCard({plain, {{plain, t}}}, "factValue"); }, {}, {},
         true},
        {"listing, title",
         [](const QString& t) {
             ListingView listing(AppDetails::Listing{t, {plain}});
             return labelText(listing, "listingTitle");
         },
         {}, {}, false},
        {"long text", [](const QString& t) {
             ExpandableText text(QStringLiteral("Description"), t);
             return labelText(text, "expandableTextBody");
         },
         {}, {}, true},
        {"error strip", [](const QString& t) {
             ErrorStrip strip(t);
             return strip.label()->text();
         },
         {}, {}, true},
        {"no search results",
         [](const QString& t) {
             std::unique_ptr<EmptyStateView> empty(EmptyStateView::search(t));
             return labelText(*empty, "emptyStateTitle");
         },
         QStringLiteral("No Results for \u201c"), QStringLiteral("\u201d"), false},
        {"uninstall confirmation", uninstallTitle, QStringLiteral("Uninstall "), QStringLiteral("?|"), false},
        {"alert message", alertMessage, QStringLiteral("|"), {}, true},
        {"add extras sheet, title", addExtrasTitle, QStringLiteral("Add to "), {}, false},
    };
    // Every place against every sample: 14 places by 7 texts, 98 cases in all.
    for (const auto& place : places) {
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(place.name) + ", " + text.name);
            const QString shown = place.shown(text.text);
            // First start and last end: a stray isolate left by the data lies between them and is
            // caught by the counts below.
            const qsizetype start = shown.indexOf(isolateStart);
            const qsizetype end = shown.lastIndexOf(isolateEnd);
            ASSERT_TRUE(start >= 0 && end > start) << "isolated: " << shown.toStdString();
            EXPECT_EQ(shown.count(isolateStart), 1) << shown.toStdString();
            EXPECT_EQ(shown.count(isolateEnd), 1) << "only its own isolate closes";
            // Only the span inside the isolates is searched for controls, since our own words
            // outside may hold '|' or quotes.
            const QString inside = shown.mid(start + 1, end - start - 1);
            EXPECT_FALSE(std::any_of(inside.cbegin(), inside.cend(),
                                     [&](QChar c) { return isControl(c, place.keepsLineFeeds); }))
                << "a control shown as it is: " << inside.toStdString();
            // For the line separator sample, the inside must start with HEADL and end with TAILL,
            // whatever replaced the separator.
            EXPECT_TRUE(inside.startsWith(text.head)) << inside.toStdString();
            EXPECT_TRUE(inside.endsWith(text.tail)) << inside.toStdString();
            if (!place.before.isEmpty()) {
                // left(start) is everything before the isolate; for the skip reason it must end
                // with "Skipped: ".
                EXPECT_TRUE(shown.left(start).endsWith(place.before)) << shown.toStdString();
            }
            if (!place.after.isEmpty()) {
                EXPECT_TRUE(shown.mid(end + 1).startsWith(place.after)) << shown.toStdString();
            }
        }
    }

    // As shown, for a look.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    // texts[0] carries the override, texts[1] a closing isolate, texts[2] a line separator and
    // texts[4] a line feed.
    layout->addWidget(new HistoryStepRow(RunRecord::Step{texts[0].text, Result::skipped(texts[1].text), std::nullopt}));
    layout->addWidget(new FactCard({texts[0].text, {{texts[2].text, texts[0].text}}}));
    layout->addWidget(new ErrorStrip(texts[4].text));
    layout->addWidget(EmptyStateView::search(texts[0].text));
    // Width fixed and height from the size hint, so the grab holds every row.
    column.resize(560, column.sizeHint().height());
    saveScreenshot(column, QStringLiteral("view-texts-hostile"));
}
