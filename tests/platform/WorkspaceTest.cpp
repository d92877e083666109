#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tolva::platform;

namespace {

// Takes the file URLs the desktop would open, so that the test opens nothing.
class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// The platform tests run inside a QApplication (see PlatformTestMain.cpp).
TEST(Workspace, HandsTheFileToTheDesktopAsAFileUrl)
{
    FileUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const std::shared_ptr<Workspace> workspace = makeSystemWorkspace();

    const bool opened = workspace->openFile(QStringLiteral("/tmp/Homebrew 4.4.0.pkg"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    EXPECT_TRUE(opened);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Homebrew 4.4.0.pkg"))});
}

#include "WorkspaceTest.moc"
