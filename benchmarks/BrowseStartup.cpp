// Started by the window benchmarks: a program that starts as Tolva does over
// a home holding a saved catalogue, shows the main window's content, and
// prints "shown" and its resident memory in kilobytes once the browse list
// holds its first rows. The home folder is its one argument.
#include "WindowBenchmarkHome.h"

#include "app/Translations.h"
#include "ui/items/ItemList.h"
#include "ui/items/ItemListModel.h"
#include "ui/window/RootView.h"
#include "ui/window/SearchResults.h"

#include <QApplication>

#include <cstdio>

using namespace tolva;

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    windowBenchmark::useHome(QString::fromLocal8Bit(argv[1]));
    QApplication application(argc, argv);
    translations::install();

    QNetworkAccessManager session;
    UserDefaults defaults;
    const std::unique_ptr<AppModel> model = windowBenchmark::makeModel(session, defaults);
    RootView root(*model);
    root.resize(1000, 640);
    root.show();

    auto* browse = qobject_cast<SearchResults*>(root.screen());
    if (!browse)
        return 3;
    const auto report = [browse] {
        if (browse->list()->rows()->rowCount() == 0)
            return;
        std::printf("shown %lld\n", static_cast<long long>(windowBenchmark::residentKilobytes()));
        std::fflush(stdout);
        // Nothing after this is measured.
        std::_Exit(0);
    };
    QObject::connect(browse, &SearchResults::resultsChanged, browse, report);
    return QApplication::exec();
}
