/*
 * Builds the main menu window and routes its eight picture buttons. One index from 0 to 7 ties the
 * parts together: the place, picture and word tables, the Command array, the items of menu.ini and
 * the Button enum share the same order. Loading stores a description on each button that has an
 * item, and the event filter turns mouse and focus events into showing or clearing it. A click
 * hands over to another window, opens the help or version window, or unloads the menu, which ends
 * the program only while Module1::QuitOnMenuClose is true.
 */
#include "shell/menu.h"

#include <QEvent>
#include <QFile>
#include <QFont>

#include "platform/core/programfolder.h"
#include "platform/ui/shell.h"
#include "platform/ui/twips.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/seqinput.h"
#include "shell/version.h"

namespace {
// Row and column places of the eight buttons, in twips.
constexpr int kButtonPlaces[8][2] = {{150, 1110},  {2895, 1110}, {5640, 1110}, {150, 2025},
                                     {2895, 2025}, {150, 2940},  {2895, 2940}, {5640, 2940}};
// Indexed by the Button values, so moving an entry here means moving it in the enum, the other
// tables and menu.ini as well.
const char* const kButtonPictures[8] = {"menu_admin",   "menu_customer", "menu_repair",
                                        "menu_convert", "menu_compact",  "menu_help",
                                        "menu_version", "menu_exit"};
// Used as accessible names only, because the buttons carry an icon and no text.
const char* const kButtonWords[8] = {"管理者", "顧客管理", "修理管理", "コンバート",
                                     "最適化", "ヘルプ",   "バージョン", "終　了"};
constexpr const char* kTagProperty = "varloTag";
}  // namespace

menu::menu() {
    // Must come before the first QPixmap: the ":/pictures" paths resolve only once the pictures
    // are registered.
    shell::initResources();
    setCaption(QStringLiteral("ヴァルロ３　メインメニュー"));
    setMainWindow(true);
    setFixedSize(ui::sizeFromTwips(8550, 4500));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/menu_banner.png")));
    Image1->setGeometry(ui::rectFromTwips(0, 0, 8550, 990));
    Image1->setScaledContents(true);
    Image2 = new QLabel(this);
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/menu_background.png")));
    Image2->setGeometry(ui::rectFromTwips(0, 990, 8550, 3000));
    Image2->setScaledContents(true);
    for (QLabel* img : {Image1, Image2}) {
        // Without tracking, Qt sends MouseMove only while a mouse button is held down.
        img->setMouseTracking(true);
        img->installEventFilter(this);
    }

    for (int k = 0; k < 8; ++k) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command%1").arg(k));
        b->setGeometry(ui::rectFromTwips(kButtonPlaces[k][0], kButtonPlaces[k][1], 2700, 800));
        const QPixmap pic(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(kButtonPictures[k])));
        b->setIcon(pic);
        // Taken from the size set just above, so the geometry has to be set first.
        b->setIconSize(b->size() - QSize(4, 4));
        b->setAccessibleName(QString::fromUtf8(kButtonWords[k]));
        b->setToolTip(QString());
        b->setMouseTracking(true);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, k] { Command_Click(k); });
        Command[k] = b;
    }

    // F1 opens the help, as its button does.
    setKeyPreview(true);

    Label = new QLabel(QStringLiteral("管理者名・顧客管理・修理管理のﾃﾞｰﾀ編集をします。"), this);
    Label->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    Label->setGeometry(ui::rectFromTwips(150, 3990, 8250, 360));
}

QString menu::tag(int index) const {
    return Command[index]->property(kTagProperty).toString();
}

void menu::Form_Load() {
    Module1::QuitOnMenuClose = true;
    // The descriptions follow menu.ini at each load; a missing file leaves them
    // empty, and items beyond the last button are ignored.
    QFile f(core::programPath(QStringLiteral("menu.ini")));
    // LoopNo is shared, so it starts again from 0. With three items in the file, buttons 0 to 2
    // get a text and the other five are not touched.
    Module1::LoopNo = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QString& item : shell::sequentialItems(f.readAll())) {
            if (Module1::LoopNo >= static_cast<long>(Command.size())) break;
            Command[Module1::LoopNo]->setProperty(kTagProperty, item);
            ++Module1::LoopNo;
        }
        f.close();
    }
}

void menu::Form_KeyDown(ui::KeyArgs& key) {
    if (key.key != Qt::Key_F1 || key.anyModifier()) return;
    key.key = 0;
    Command_Click(Help);
}

void menu::Form_Unload(bool&) {
    // While the flag is false the catalogue stays open for the window that takes over.
    if (Module1::QuitOnMenuClose) {
        Module1::CloseMainDb();
        Module1::EndProgram();
    }
}

void menu::showDescription(int index) {
    const QString t = tag(index);
    // Mouse moves arrive in streams, so the label is redrawn only when the text changes; repaint()
    // draws it at once.
    if (Label->text() != t) {
        Label->setText(t);
        Label->repaint();
    }
}

void menu::Command_GotFocus(int index) { showDescription(index); }
void menu::Command_MouseMove(int index) { showDescription(index); }

void menu::Image_MouseMove() {
    if (!Label->text().isEmpty()) {
        Label->clear();
        Label->repaint();
    }
}

// Only observes: whether the event goes on to the widget is left to the base class. Moving over a
// picture clears the description, moving over or focusing button k shows its own.
bool menu::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
        if (watched == Image1 || watched == Image2) {
            Image_MouseMove();
        } else {
            for (int k = 0; k < 8; ++k)
                if (watched == Command[k]) Command_MouseMove(k);
        }
    } else if (e->type() == QEvent::FocusIn) {
        for (int k = 0; k < 8; ++k)
            if (watched == Command[k]) Command_GotFocus(k);
    }
    return ui::Form::eventFilter(watched, e);
}

void menu::Command_Click(int index) {
    switch (index) {
    case Admin:
    case Customer:
    case Repair:
    case Compact:
        shell::menuHandOver(index);
        break;
    case Convert:
        if (shell::hasConvertOpener()) shell::menuHandOver(index);
        break;
    case Help:
        Module1::HelpFile = core::programPath(QStringLiteral("ヴァルロ３ヘルプ.chm"));
        ui::showHelp(Module1::HelpFile);
        break;
    case About:
        version::instance().showModal();
        break;
    case End:
        // Set here so that unload() takes the ending branch of Form_Unload, whatever the shared
        // flag held before.
        Module1::QuitOnMenuClose = true;
        unload();
        break;
    }
}

namespace shell {
void showMenu() { menu::instance().showModeless(); }
}  // namespace shell
