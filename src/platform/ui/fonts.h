#pragma once
// Fonts and translations for the Japanese program on Linux.
class QApplication;

namespace ui {

// Maps the Windows font names the windows are designed with ("ＭＳ ゴシック",
// "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "MS UI Gothic", "HG創英角ﾎﾟｯﾌﾟ体", their
// half-width spellings ...) to the installed IPA fonts, each followed by the fonts of its
// style for the characters the IPA fonts lack (fonts.cpp); the desktop's own font gets the
// same fallbacks. Call once after QApplication exists (again does no harm).
void installFontSubstitutions();

// Loads Qt's own Japanese translation (standard buttons はい／いいえ／キャンセル, the file
// dialog ...) from Qt's translations folder. Returns false when it is not installed.
bool installJapaneseTranslations(QApplication& app);

}  // namespace ui
