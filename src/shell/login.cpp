/*
 * Checks the administrator's name and password and leads on to the next window. Command12_Click
 * only records a success in LoggedIn and unloads; Form_Unload then reads the flag and shows either
 * the administrator window or the menu. Form_Load clears the flag, so an earlier success does not
 * carry over to a new load.
 */
#include "shell/login.h"

#include <QPixmap>

#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/admin.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/resources.h"

namespace {
QLabel* rightLabel(QWidget* parent, const QString& text, double left, double top, double width) {
    // The parent owns the label, so callers may drop the returned pointer.
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::rectFromTwips(left, top, width, 300));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
}  // namespace

login::login() {
    shell::initResources();
    setCaption(QStringLiteral("ログイン"));
    setFixedSize(ui::sizeFromTwips(5400, 2880));

    Image1 = new QLabel(this);
    Image1->setGeometry(ui::rectFromTwips(240, 240, 960, 960));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/login.png")));

    rightLabel(this, QStringLiteral("管理者名："), 1320, 360, 1440);
    loginText[0] = new QLineEdit(this);
    loginText[0]->setGeometry(ui::rectFromTwips(2880, 360, 2280, 300));
    rightLabel(this, QStringLiteral("パスワード："), 1320, 840, 1440);
    loginText[1] = new QLineEdit(this);
    loginText[1]->setGeometry(ui::rectFromTwips(2880, 840, 2280, 300));
    loginText[1]->setEchoMode(QLineEdit::Password);
    loginText[1]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"

    Command12 = new QPushButton(QStringLiteral("ログイン"), this);
    Command12->setGeometry(ui::rectFromTwips(2520, 1320, 1260, 375));
    Command2 = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(Command2);  // Escape presses it
    Command2->setGeometry(ui::rectFromTwips(3900, 1320, 1260, 375));

    Label = new QLabel(this);
    Label->setGeometry(ui::rectFromTwips(240, 1920, 4920, 600));

    // The input method is off in both boxes, so a name is typed as plain characters rather than
    // converted to kana or kanji.
    for (QLineEdit* box : loginText) ui::setImeMode(box, ui::ImeMode::Off);
    setTabOrder(loginText[0], loginText[1]);
    setTabOrder(loginText[1], Command12);
    setTabOrder(Command12, Command2);
    // Enter: name box -> password box -> ログイン button, which the next Enter presses.
    ui::enterMovesFocus(this);

    connect(Command12, &QPushButton::clicked, this, &login::Command12_Click);
    connect(Command2, &QPushButton::clicked, this, &login::Command2_Click);
}

void login::Form_Load() {
    LoggedIn = false;
    Label->setText(QStringLiteral("管理者用ログイン") + QLatin1Char('\n') +
                   QStringLiteral("初期値は管理者名：｢Admin｣ ﾊﾟｽﾜｰﾄﾞ：｢｣"));
}

void login::Command12_Click() {
    const std::optional<bool> matches = Module1::AdminCheck(loginText[0]->text(), loginText[1]->text());
    // There are three outcomes: true logs in, false is a wrong entry, and an empty optional means
    // no comparison took place. The empty one is not equal to true and so falls through to the
    // test below.
    if (matches == true) {
        // Set before unload(), since Form_Unload picks the next window from it.
        LoggedIn = true;
        unload();
        return;
    }
    // Not compared (the catalogue could not be read: that has been told): the name
    // and password were not found wrong.
    if (!matches) return;
    Module1::MsgText = QStringLiteral("管理者名 または パスワードが違います。");
    Module1::ShowMessage(Module1::MsgText, ui::OkOnly | ui::Critical);
    loginText[0]->setFocus();
}

void login::Command2_Click() {
    LoggedIn = false;
    unload();
}

void login::Form_Unload(bool& cancel) {
    // A close that did not pass the check, by button or otherwise, finds LoggedIn false and
    // returns to the menu.
    if (LoggedIn) admin::instance().showModeless();
    else shell::showMenu();
}
