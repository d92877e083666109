#include "app/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace tolva::translations {
namespace {

const QString folder = QStringLiteral(":/tolva/translations");

} // namespace

bool install()
{
    auto* application = QCoreApplication::instance();
    // The source texts are English with the singular form; the English
    // catalogue adds the plural forms, so it is used whatever the language.
    auto* english = new QTranslator(application);
    if (!english->load(QStringLiteral("tolva_en"), folder)) {
        delete english;
        return false;
    }
    QCoreApplication::installTranslator(english);

    auto* local = new QTranslator(application);
    if (QLocale().language() != QLocale::English
        && local->load(QLocale(), QStringLiteral("tolva"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(local);
    else
        delete local;
    return true;
}

} // namespace tolva::translations
