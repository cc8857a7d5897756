#pragma once
// The administrator's login: name and password checked against the catalogue's
// administrator row; a passed check leads to the administrator window, closing
// without one back to the main menu.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "platform/ui/form.h"

class login : public ui::FormOf<login> {
    Q_OBJECT
public:
    login();

    // The name box (0) and the password box (1).
    std::array<QLineEdit*, 2> loginText{};
    QPushButton* Command12;  // ログイン
    QPushButton* Command2;   // 閉じる
    QLabel* Label;           // the hint with the first values
    QLabel* Image1;          // decorative picture

    bool LoggedIn = false;

    void Command12_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
};
