#include "platform/ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {

// After the IPA fonts, for the characters they lack, fonts of the same style: the Noto
// CJK fonts (of Japanese forms) hold the ideographs beyond the first plane (𠮷 of 𠮷田),
// a Gothic one among Gothic text and a Mincho one among Mincho text; Symbola holds the
// emoji as outlines, which a PDF holds too (a colour emoji font's pictures are left
// blank there). Without them the choice would fall to fontconfig, which takes any font
// holding the character, whatever its style.
const QStringList& gothicFallbacks() {
    static const QStringList families = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Symbola")};
    return families;
}
const QStringList& minchoFallbacks() {
    static const QStringList families = {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Symbola")};
    return families;
}

}  // namespace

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
    const auto fallbacksOf = [](const QString& ipa) {
        return ipa.contains(QLatin1String("Mincho")) ? minchoFallbacks() : gothicFallbacks();
    };
    // The IPA font first: the windows and reports are laid out with its glyphs.
    for (const auto& m : maps) {
        const QString ipa = QString::fromUtf8(m.to);
        QFont::insertSubstitutions(QString::fromUtf8(m.from), QStringList{ipa} + fallbacksOf(ipa));
    }
    for (const char* ipa : {"IPAGothic", "IPAPGothic", "IPAMincho", "IPAPMincho"})
        QFont::insertSubstitutions(QString::fromLatin1(ipa), fallbacksOf(QString::fromLatin1(ipa)));
    // The desktop's own font, which most controls show: the font fontconfig gives its
    // name (a name such as "Sans Serif" is no font's: a substitute named first would take
    // its place), its Japanese in the IPA Gothic that fontconfig gives Japanese text,
    // then the same fallbacks as the Gothic fonts.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFont desktop = QGuiApplication::font();
        const QString matched = QFontInfo(desktop).family();
        for (const QString& family : desktop.families())
            QFont::insertSubstitutions(family, QStringList{matched, QStringLiteral("IPAGothic")} + gothicFallbacks());
    }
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
