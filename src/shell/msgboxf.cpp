/*
 * Shows a modal OK/cancel box whose answer travels through the shared Module1::MsgAnswer. Loading
 * presets "0", the OK button alone changes it to "1", and ask() compares it once the box has
 * closed.
 */
#include "shell/msgboxf.h"

#include <QFont>

#include "platform/core/codepage.h"
#include "platform/ui/twips.h"
#include "shell/module1.h"

msgboxf::msgboxf() {
    setCaption(QStringLiteral("ヴァルロ３"));
    setFixedSize(ui::sizeFromTwips(5400, 2100));
    Label = new QLabel(this);
    Label->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    Label->setWordWrap(true);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label->setGeometry(ui::rectFromTwips(240, 240, 4920, 1080));
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setDefault(true);
    Command1->setGeometry(ui::rectFromTwips(1560, 1440, 1500, 420));
    Command2 = new QPushButton(QStringLiteral("キャンセル"), this);
    setCancelButton(Command2);  // Escape presses it
    Command2->setGeometry(ui::rectFromTwips(3240, 1440, 1500, 420));
    connect(Command1, &QPushButton::clicked, this, &msgboxf::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &msgboxf::Command2_Click);
}

// ShowMessage writes to MsgAnswer too; without this preset, an old "1" would make a cancelled box
// count as OK.
void msgboxf::Form_Load() { Module1::MsgAnswer = QStringLiteral("0"); }

void msgboxf::Command1_Click() {
    Module1::MsgAnswer = QStringLiteral("1");
    unload();
}

void msgboxf::Command2_Click() { unload(); }

bool msgboxf::ask(const QString& text) {
    msgboxf& box = instance();
    box.Label->setText(text);
    box.showModal();
    return Module1::MsgAnswer == QStringLiteral("1");
}

namespace Module1 {
// Compares bytes with characters: "ab" gives 2 and 2, so false; "あb" gives 3 and 2, so true.
// Half-width katakana take one byte and do not count.
bool HasZenkaku(const QString& text) { return core::toCp932(text).size() != text.size(); }
}  // namespace Module1
