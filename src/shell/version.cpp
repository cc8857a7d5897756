/*
 * Builds the about window and opens the web page or a new mail from it. The constructor lays out
 * the widgets but leaves Label5 empty, and Form_Load fills it with the version in full-width
 * characters. The address buttons read Text1 and Text2 when clicked and hand the result to
 * ui::shellOpen, so the text shown is also the target used.
 */
#include "shell/version.h"

#include <QFont>
#include <QFrame>

#include "platform/ui/shell.h"
#include "platform/ui/twips.h"
#include "shell/module1.h"
#include "shell/resources.h"

version::version() {
    shell::initResources();
    setCaption(QStringLiteral("ヴァルロ３"));
    setFixedSize(ui::sizeFromTwips(7100, 5400));

    Picture1 = new QLabel(this);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/pictures/icon.png")));
    Picture1->setGeometry(ui::rectFromTwips(240, 240, 960, 960));
    Picture1->setScaledContents(true);

    QFont nameFont(QStringLiteral("ＭＳ Ｐゴシック"), 16);
    nameFont.setBold(true);
    Label1 = new QLabel(QStringLiteral("ヴァルロ"), this);
    Label1->setFont(nameFont);
    Label1->setGeometry(ui::rectFromTwips(1440, 240, 3000, 480));
    Label2 = new QLabel(QStringLiteral("バージョン"), this);
    Label2->setGeometry(ui::rectFromTwips(1440, 780, 1200, 300));
    Label5 = new QLabel(this);
    Label5->setGeometry(ui::rectFromTwips(2640, 780, 2400, 300));

    Label3 = new QLabel(QStringLiteral("アプリケーションの説明"), this);
    Label3->setGeometry(ui::rectFromTwips(1440, 1200, 5400, 300));
    Label4 = new QLabel(QStringLiteral("顧客管理・修理管理に使えます。バージョン２からひさひさのバージョンアップです。"
                                       "機能もバージョンアップしました。"),
                        this);
    Label4->setWordWrap(true);
    Label4->setGeometry(ui::rectFromTwips(1440, 1500, 5400, 720));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(ui::rectFromTwips(120, 2340, 6840, 30));

    Text1 = new QLineEdit(QStringLiteral("https://varlo.example.jp/"), this);
    // Read-only rather than disabled: the address can still be selected and copied, but not
    // edited, and Command1_Click opens just this text.
    Text1->setReadOnly(true);
    Text1->setGeometry(ui::rectFromTwips(240, 2520, 4200, 300));
    Text2 = new QLineEdit(QStringLiteral("support@varlo.example.jp"), this);
    Text2->setReadOnly(true);
    Text2->setGeometry(ui::rectFromTwips(240, 2940, 4200, 300));
    Command1 = new QPushButton(QStringLiteral("ホームページへ行く"), this);
    Command1->setGeometry(ui::rectFromTwips(4560, 2490, 2400, 360));
    Command2 = new QPushButton(QStringLiteral("メールを送る"), this);
    Command2->setGeometry(ui::rectFromTwips(4560, 2910, 2400, 360));

    lblDisclaimer = new QLabel(QStringLiteral("警告: ..."), this);
    lblDisclaimer->setGeometry(ui::rectFromTwips(240, 3420, 4200, 300));
    Label6 = new QLabel(QStringLiteral("このソフトが原因で発生したパソコンのトラブルはありとあらゆることが"
                                       "あろうと責任を負いかねますのでご了承ください。"),
                        this);
    Label6->setWordWrap(true);
    Label6->setGeometry(ui::rectFromTwips(240, 3720, 4800, 1200));
    Command3 = new QPushButton(QStringLiteral("OK"), this);
    setCancelButton(Command3);  // Escape presses it
    Command3->setDefault(true);
    Command3->setGeometry(ui::rectFromTwips(5280, 4680, 1680, 420));

    connect(Command1, &QPushButton::clicked, this, &version::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &version::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &version::Command3_Click);
    // The addresses can be selected with the mouse; the keys start on OK, so that
    // Enter closes the window.
    Text1->setFocusPolicy(Qt::ClickFocus);
    Text2->setFocusPolicy(Qt::ClickFocus);
    Command3->setFocus();
}

// Shifts printable ASCII, 0x21 to 0x7e, into the full-width block that starts at 0xff01 in the
// same order: "." is 0x2e and becomes 0xff0e, "3" is 0x33 and becomes 0xff13. The space lies
// outside that run and has its own full-width form, 0x3000. Other characters pass unchanged, and
// the length stays the same.
QString version::fullWidth(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x21 && u <= 0x7e) out += QChar(char16_t(u - 0x21 + 0xff01));
        else if (u == 0x20) out += QChar(char16_t(0x3000));
        else out += c;
    }
    return out;
}

// Joins the three numbers with ASCII points first, so that fullWidth widens digits and points
// alike.
void version::Form_Load() {
    Label5->setText(fullWidth(QString::number(Module1::versionMajor()) + u'.' +
                              QString::number(Module1::versionMinor()) + u'.' +
                              QString::number(Module1::versionRevision())));
}

void version::Command1_Click() { ui::shellOpen(Text1->text()); }

void version::Command2_Click() {
    QString address = Text2->text();
    // The scheme is added only if it is not there yet, in upper or lower case, so it is never
    // doubled. left(7) of a shorter text is the whole text, so a short or empty address needs no
    // check of its own.
    if (address.left(7).toLower() != QLatin1String("mailto:")) address = QStringLiteral("mailto:") + address;
    ui::shellOpen(address);
}

void version::Command3_Click() { unload(); }
