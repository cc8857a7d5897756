#pragma once
#include <QLabel>

#include "platform/ui/form.h"

// The notice window shown after a data file is opened: counts from the file, white
// on dark blue. Enter, Escape, a click on the text or the loss of the focus closes it.
class info : public ui::FormOf<info> {
    Q_OBJECT
public:
    info();
    QLabel* Label1;

    void Label1_Click();

protected:
    void Form_KeyDown(ui::KeyArgs& key) override;
    void Form_KeyPress(ui::KeyArgs& key) override;
    void Form_LostFocus() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
