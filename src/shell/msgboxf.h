#pragma once
#include <QLabel>
#include <QPushButton>

#include "platform/ui/form.h"

// The program's own OK/キャンセル box. The caller sets Label's text, shows it modal
// and reads Module1::MsgAnswer: "1" after OK, "0" in every other case.
class msgboxf : public ui::FormOf<msgboxf> {
    Q_OBJECT
public:
    msgboxf();

    QLabel* Label;
    QPushButton* Command1;
    QPushButton* Command2;

    void Command1_Click();
    void Command2_Click();

    // Shows the box with the text and waits; true after OK.
    static bool ask(const QString& text);

protected:
    void Form_Load() override;
};

namespace Module1 {
// True when the text holds a character that takes two bytes in the system's ANSI
// code page (a full-width character).
bool HasZenkaku(const QString& text);
}  // namespace Module1
