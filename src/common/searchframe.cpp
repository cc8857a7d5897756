/*
 * Builds the search dialog at fixed twip positions and keeps the second text field in step with
 * the condition: it is usable only while OR or AND is chosen. Enter leads through the fields to
 * the start button, whose click runs the derived class's search() and closes the dialog when that
 * returns true. The text helpers read the controls at the moment they are called, so search() has
 * to use them before the dialog goes away.
 */
#include "common/searchframe.h"

#include <QEvent>

#include "common/sidefile.h"
#include "common/treeindex.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"

namespace common {

namespace {

// Runs a function whenever the watched control receives the focus.
class FocusWatch : public QObject {
public:
    FocusWatch(QObject* parent, std::function<void()> onFocus) : QObject(parent), onFocus_(std::move(onFocus)) {}
    // Runs the callback before the control itself handles the event, and returns false so that the
    // control still gets it and takes the focus normally.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) onFocus_();
        return false;
    }

private:
    std::function<void()> onFocus_;
};

QLabel* label(const QString& text, QWidget* parent, double left, double top, double width, double height) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::rectFromTwips(left, top, width, height));
    return l;
}

}  // namespace

SearchFrame::SearchFrame(const QStringList& areas, SideFile& file) {
    // Captures the address of the file, not a copy, so the SideFile has to stay alive as long as
    // the bond can ask for it.
    new FileBond(this, [f = &file] { return f; });
    setCaption(QStringLiteral("検索"));
    setFixedSize(ui::sizeFromTwips(6300, 3900));

    Label1 = label(QStringLiteral("検　　索"), this, 240, 120, 3000, 360);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);

    label(QStringLiteral("どこを検索しますか？"), this, 240, 600, 2400, 300);
    Combo2 = new QComboBox(this);
    Combo2->addItems(areas);
    Combo2->setGeometry(ui::rectFromTwips(240, 900, 2400, 330));

    label(QStringLiteral("検索文字１"), this, 240, 1350, 2400, 300);
    Text1 = new QLineEdit(this);
    Text1->setGeometry(ui::rectFromTwips(240, 1650, 3600, 330));

    label(QStringLiteral("条件"), this, 240, 2100, 1200, 300);
    Combo1 = new QComboBox(this);
    Combo1->addItems({QStringLiteral("なし"), QStringLiteral("OR"), QStringLiteral("AND")});
    Combo1->setGeometry(ui::rectFromTwips(240, 2400, 1200, 330));

    label(QStringLiteral("検索条件２"), this, 240, 2850, 2400, 300);
    Text2 = new QLineEdit(this);
    Text2->setGeometry(ui::rectFromTwips(240, 3150, 3600, 330));

    // The legend of the areas, one a line.
    label(areas.join(QLatin1Char('\n')), this, 4100, 600, 2000, 1500)->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = new QPushButton(QStringLiteral("検索開始"), this);
    Command1->setGeometry(ui::rectFromTwips(4100, 2400, 1900, 450));
    Command3 = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(Command3);  // Escape presses it
    Command3->setGeometry(ui::rectFromTwips(4100, 3000, 1900, 450));

    // Each call places its second widget directly after its first, so the pairs have to be set in
    // chain order for the whole sequence to hold.
    setTabOrder(Combo2, Text1);
    setTabOrder(Text1, Combo1);
    setTabOrder(Combo1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Command3);

    ui::setImeMode(Combo2, ui::ImeMode::Off);
    ui::setImeMode(Text1, ui::ImeMode::Hiragana);
    ui::setImeMode(Text2, ui::ImeMode::Hiragana);

    // Enter moves along the fields and is swallowed in each of them.
    auto enterTo = [](QWidget* field, std::function<void()> then) {
        // The handler keeps its own copy of `then`, since the parameter is gone once enterTo()
        // returns. Keys other than Enter pass through unchanged.
        ui::onKeyPress(field, [then](ui::KeyArgs& k) {
            if (!k.isEnter()) return;
            k.key = 0;
            k.text.clear();
            then();
        });
    };
    enterTo(Combo2, [this] { Text1->setFocus(); });
    enterTo(Text1, [this] { Combo1->setFocus(); });
    // With なし the chain skips the second text, which is disabled then and could not take the
    // focus.
    enterTo(Combo1, [this] {
        if (joined()) {
            Text2->setFocus();
        } else {
            Text2->clear();
            Command1->setFocus();
        }
    });
    enterTo(Text2, [this] { Command1->setFocus(); });

    // activated fires only when the user picks an entry, not on setCurrentIndex(); code that sets
    // the condition has to call Combo1_Click() itself, as Form_Load() does.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo1_Click(); });
    Combo1->installEventFilter(new FocusWatch(this, [this] { Combo1_GotFocus(); }));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void SearchFrame::Form_Load() {
    Combo2->setCurrentIndex(0);
    Combo1->setCurrentIndex(0);
    Combo1_Click();
}

// Emptying the field along with disabling it keeps a text typed under an earlier OR or AND from
// lingering in t2() after a return to なし.
void SearchFrame::Combo1_Click() {
    if (joined()) {
        Text2->setEnabled(true);
    } else {
        Text2->clear();
        Text2->setEnabled(false);
    }
}

// Repeats only the disabling half when the condition list gets the focus; enabling is left to
// Combo1_Click().
void SearchFrame::Combo1_GotFocus() {
    if (!joined()) {
        Text2->clear();
        Text2->setEnabled(false);
    }
}

QString SearchFrame::t1() const { return doubleQuotes(Text1->text()); }
QString SearchFrame::t2() const { return doubleQuotes(Text2->text()); }

// Uses the texts as typed, without doubled quotes, since this is for display. With prefix "住所：",
// texts 東京 and 大阪 and OR, blankBeforeWord gives "住所：東京 OR 大阪 の検索", and without it "住所：東京OR 大阪
// の検索". With なし it is "住所：東京 の検索".
QString SearchFrame::heading(const QString& prefix, bool blankBeforeWord) const {
    QString h = prefix + Text1->text();
    if (joined()) h += (blankBeforeWord ? QStringLiteral(" ") : QString()) + joinWord() + QStringLiteral(" ") + Text2->text();
    return h + QStringLiteral(" の検索");
}

// Checks both texts themselves before the connection is used for the patterns, and stops at the
// first failure. The second text counts only when a condition joins it.
bool SearchFrame::textsSearchable(db::Connection& cn) const {
    if (!searchTextAccepted(Text1) || (joined() && !searchTextAccepted(Text2))) return false;
    if (!likePatternOk(cn, QStringLiteral("%") + Text1->text() + QStringLiteral("%"))) return false;
    return !joined() || likePatternOk(cn, QStringLiteral("%") + Text2->text() + QStringLiteral("%"));
}

void SearchFrame::Command1_Click() {
    bool done = false;
    {
        // The inner block ends the busy cursor before unload(), so the hourglass covers the search
        // alone.
        ui::BusyCursor hourglass;
        done = search();
    }
    if (done) unload();
}

void SearchFrame::Command3_Click() { unload(); }

}  // namespace common
