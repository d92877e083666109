#include "WindowTestHome.h"

#include "ui/items/ItemIcon.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tolva::testing {

namespace {

QNetworkAccessManager& iconNetwork()
{
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    return *network;
}

} // namespace

WindowTestHome::WindowTestHome()
    : tools(modelHome.home.path(QStringLiteral("stand-ins")))
{
    const QUrl base = server.baseUrl();
    TestHome::changeSettings([&](Settings& settings) {
        settings.homebrewFormulae = base;
        settings.appStore = base;
        settings.githubApi = base;
        settings.githubWeb = base;
        settings.pypi = base;
        settings.crates = base;
        settings.openVsx = base;
        settings.marketplace = base;
        settings.productWebsite = base;
        settings.applicationFolders = {modelHome.home.path(QStringLiteral("Applications"))};
        // The Command Line Tools are looked for in the home, never on the machine.
        settings.commandLineToolsProbe = modelHome.home.path(QStringLiteral("CommandLineTools/usr/bin/git"));
        // Editors read this Mac's packages and extensions when they show:
        // only stand-ins, never the machine's own npm or editors.
        settings.packageManagerFolders = {tools.folder()};
        settings.editorApplicationFolders = {modelHome.home.path(QStringLiteral("Applications"))};
        settings.vscodeCommandLocations = {};
        settings.cursorCommandLocations = {};
    });
    tools.add(QStringLiteral("brew"));
    tools.add(QStringLiteral("mas"));
    tools.write();
    model = modelHome.build();
    ItemIcon::useStore(&icons());
}

IconStore& WindowTestHome::icons()
{
    // Beside the test program, not in TMPDIR: that is the home of the test
    // that asked first, and the store outlives it. Removed when the program
    // ends.
    static QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/icons-XXXXXX"));
    static IconStore* store = new IconStore(&iconNetwork(), folder.path());
    return *store;
}

WindowTestHome::~WindowTestHome()
{
    ItemIcon::useStore(nullptr);
    // Tasks the test started end before the model goes; so do the tools a
    // reading of this Mac started (npm is real here), which would write
    // into the home after it was removed.
    settle();
    if (model && !QTest::qWaitFor([this] { return !model->isReadingDeveloperState(); }, 30000))
        ADD_FAILURE() << "the reading of this Mac's developer tools did not end";
    // The server waits for open connections when it stops.
    iconNetwork().clearConnectionCache();
}

void WindowTestHome::useHomebrew(bool found)
{
    if (found)
        model->setHomebrew(Homebrew(tools.path(QStringLiteral("brew"))));
    else
        model->setHomebrew(std::nullopt);
}

void WindowTestHome::installOnly(const QList<Item>& items)
{
    InstalledState installed;
    for (const Item& item : items) {
        if (const Item::Mas* app = item.masApp()) {
            installed.masApps.insert(app->id, app->name);
        } else if (item.isCask()) {
            installed.casks.insert(item.ref()->text());
        } else {
            installed.formulae.insert(item.ref()->text());
            installed.requestedFormulae.insert(item.ref()->text());
        }
    }
    model->setInstalled(installed);
}

QUrl WindowTestHome::serveImage(const QString& path, QColor colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "PNG").write(image);
    server.get(path, TestHttpServer::Response{200, buffer.data(), "image/png"});
    return server.url(path);
}

CatalogEntry WindowTestHome::entry(const Item& item, const QString& title, const std::optional<QString>& summary)
{
    CatalogEntry result{item, title};
    result.summary = summary;
    return result;
}

QStringList menuEntries(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        // A section is a separator with a title.
        QString text = action->isSeparator() ? QStringLiteral("-") + action->text() : action->text();
        if (!action->isEnabled())
            text.prepend(u'!');
        entries.append(text);
    }
    return entries;
}

QAction* findAction(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* inner = findAction(*action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

QAbstractButton* messageBoxButton(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace tolva::testing
