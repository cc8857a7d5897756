#pragma once
#include <QLabel>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

// The splash window: the program's name and version, giving way to the main menu
// after two seconds or a click on its picture or labels.
class top : public ui::FormOf<top> {
    Q_OBJECT
public:
    top();

    QLabel* Image1;
    QLabel* Label1;  // the shadow of the figure
    QLabel* Label2;  // the version text
    QLabel* Label4;  // the figure in its colour of the day
    ui::Timer* Timer1;

    // The palette number of the figure's colour for a random number 0 <= r < 1:
    // r * 14 + 1 rounded to the nearest whole number, halves to the even one (1..15).
    static int colourNumberFor(double r);
    int figureColourNumber() const { return colourNumber_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int colourNumber_ = 0;
};
