#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/form.h"

// The about box.
class version : public ui::FormOf<version> {
    Q_OBJECT
public:
    version();

    QLabel* Picture1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label5;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* lblDisclaimer;
    QLabel* Label6;
    QLineEdit* Text1;  // the maker's web address
    QLineEdit* Text2;  // the maker's mail address
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // "3.1.2" in full-width characters: ３．１．２
    static QString fullWidth(const QString& text);

protected:
    void Form_Load() override;
};
