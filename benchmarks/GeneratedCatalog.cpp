/*
 * Reads a generated catalogue document whole from the TOLVA_BENCHMARK_CATALOG folder; qFatal ends
 * the program if it cannot be opened.
 */
#include "GeneratedCatalog.h"

#include <QFile>
#include <QString>

namespace tolva::benchmarks {

QByteArray generatedDocument(const char* name)
{
    QFile file(QStringLiteral(TOLVA_BENCHMARK_CATALOG "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing benchmark document %s; build the tolva_benchmark_catalog target", name);
    return file.readAll();
}

} // namespace tolva::benchmarks
