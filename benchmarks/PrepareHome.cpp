// Fills a home folder as the window benchmarks do (the generated catalogue
// saved fresh, the first-run assistant done), for measuring the program
// itself over it. The folder is its one argument.
#include "WindowBenchmarkHome.h"

#include <QCoreApplication>

using namespace tolva;

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    windowBenchmark::useHome(QString::fromLocal8Bit(argv[1]));
    QCoreApplication application(argc, argv);
    Catalog::Aliases aliases;
    const QList<CatalogEntry> entries = windowBenchmark::generatedEntries(&aliases);
    windowBenchmark::prepareHome(entries, aliases);
    return 0;
}
