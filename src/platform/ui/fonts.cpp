#include "platform/ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void installFontSubstitutions() {
    struct Map {
        const char* from;
        const char* to;
    };
    static const Map maps[] = {
        {"ＭＳ ゴシック", "IPAGothic"},   {"MS Gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
        {"MS UI Gothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"},
        {"MS Mincho", "IPAMincho"},       {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"MS PMincho", "IPAPMincho"},     {"HG創英角ﾎﾟｯﾌﾟ体", "IPAPGothic"},
        {"HG創英角ポップ体", "IPAPGothic"}, {"HGS創英角ﾎﾟｯﾌﾟ体", "IPAPGothic"},
    };
    for (const auto& m : maps)
        QFont::insertSubstitution(QString::fromUtf8(m.from), QString::fromUtf8(m.to));
}

bool installJapaneseTranslations(QApplication& app) {
    auto* tr = new QTranslator(&app);
    if (!tr->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    return QCoreApplication::installTranslator(tr);
}

}  // namespace ui
