/*
 * Helpers that make catalogue entries and App Store JSON replies, read search terms back from the
 * test server, and drive RootViewFixture. The fixture takes its model from home, marks onboarding
 * complete by default, and writes settings and cached catalogues through the model's defaults and
 * fetcher. build() shows a RootView, then waits for the model's start and for every brew call it
 * began to end.
 */
#include "RootViewFixture.h"

#include "catalog/CatalogFetch.h"
#include "model/Json.h"
#include "model/Timestamp.h"

#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace tolva::testing {

QList<CatalogEntry> generatedEntries(const QString& prefix, int count, Item::Kind kind)
{
    QList<CatalogEntry> entries;
    const auto make = [kind](const QString& name) {
        return kind == Item::Kind::cask ? cask(name) : formula(name);
    };
    // For prefix "tool" and count 2, this gives tool-001 (99999 installs), tool-002 (99998), and
    // then tool-retired. A width of 3 pads shorter numbers and never truncates longer ones.
    for (int number = 1; number <= count; ++number) {
        const QString name = QStringLiteral("%1-%2").arg(prefix).arg(number, 3, 10, QLatin1Char('0'));
        CatalogEntry entry{make(name), name, QStringLiteral("Generated %1 number %2").arg(prefix).arg(number)};
        entry.installs = 100000 - number;
        entries.append(entry);
    }
    // The retired entry is appended last with 200000 installs, more than any generated entry, so
    // the list holds count + 1 entries.
    CatalogEntry retired{make(prefix + QStringLiteral("-retired")), prefix + QStringLiteral("-retired")};
    retired.installs = 200000;
    retired.retired = true;
    entries.append(retired);
    return entries;
}

QJsonObject macApp(qint64 id, const QString& name)
{
    return {{QStringLiteral("kind"), QStringLiteral("mac-software")},
            {QStringLiteral("trackId"), id},
            {QStringLiteral("trackName"), name},
            {QStringLiteral("description"), QStringLiteral("The app called ") + name}};
}

QByteArray appStoreAnswer(const QJsonArray& apps)
{
    // resultCount always equals the number of results passed in.
    return json::writeCompact(QJsonObject{{QStringLiteral("resultCount"), apps.size()},
                                          {QStringLiteral("results"), apps}});
}

QByteArray appStoreChart(const QList<qint64>& ids)
{
    QJsonArray entries;
    for (const qint64 id : ids) {
        const QJsonObject attributes{{QStringLiteral("im:id"), QString::number(id)}};
        entries.append(QJsonObject{{QStringLiteral("id"), QJsonObject{{QStringLiteral("attributes"), attributes}}}});
    }
    return json::writeCompact(
        QJsonObject{{QStringLiteral("feed"), QJsonObject{{QStringLiteral("entry"), entries}}}});
}

QStringList appStoreTerms(const TestHttpServer& server)
{
    QStringList terms;
    for (const TestHttpServer::Request& request : server.requests()) {
        // Terms are collected fully decoded, in request order, from search-path requests only.
        if (request.path == appStoreSearchPath)
            terms.append(QUrlQuery(request.query).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
    }
    return terms;
}

RootViewFixture::RootViewFixture()
    : model(home.m())
    , defaults(model.defaults())
{
    setOnboardingComplete(true);
}

RootViewFixture::~RootViewFixture()
{
    // The view is destroyed and events settled in the destructor body, while model, home and the
    // other members still exist. They are destroyed only after this body runs.
    root.reset();
    settle();
}

void RootViewFixture::cacheCatalog(const QList<CatalogEntry>& entries)
{
    model.fetch().writeCache(entries, Timestamp::now());
}

void RootViewFixture::setOnboardingComplete(bool complete)
{
    defaults.setBoolean(UserDefaults::onboardingCompleteKey, complete);
}

RootView& RootViewFixture::build()
{
    root = std::make_unique<RootView>(model, panel);
    root->resize(1000, 640);
    root->show();
    // Until the model's start has run its course, and the reads that the
    // window's first activation started have ended.
    if (!QTest::qWaitFor([this] { return model.periodicCheck().has_value(); }, 5000))
        ADD_FAILURE() << "the model's start did not run its course";
    // Waits until the count of ended brew calls matches the count recorded, with a 5-second
    // timeout. ADD_FAILURE marks the test failed but lets build() go on and return the view.
    if (!QTest::qWaitFor(
            [this] {
                return home.tools.endedCalls(QStringLiteral("brew")) == home.tools.calls(QStringLiteral("brew")).size();
            },
            5000))
        ADD_FAILURE() << "the reads of this Mac did not end";
    settle();
    return *root;
}

void RootViewFixture::type(const QString& text)
{
    // Key clicks go through the field one character at a time, as typing would.
    QTest::keyClicks(root->searchField(), text);
}

} // namespace tolva::testing
