/*
 * Builds a look-up form that fills the repair editor from the customer file. A search by reading
 * fills the customer list, a click there fills the delivery list, and a double click or Enter on
 * either copies the selected row into the editor. The two copies write to different boxes, so they
 * can be taken in either order. Values pass by column position, so the column order set in the
 * constructor must match the indexes used when copying.
 */
#include "repair/records/upcsearch1.h"

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/widest.h"
#include "common/treeindex.h"
#include "common/recordeditor.h"
#include "common/sidefile.h"
#include "repair/records/module2_lookup.h"
#include "shell/dopen.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "repair/records/upcare.h"
#include "shell/module1.h"

namespace {

// The customer file open in the customer window, or nullptr when none is open.
common::SideFile* customerFile() {
    // Each handler asks again instead of keeping the pointer, so a customer file closed in the
    // meantime is noticed. A window whose file has no data name counts as having none open.
    const shell::SideWindow* w = shell::sideWindow(common::Side::Customer);
    return w && w->file && !w->file->dataName.isEmpty() ? w->file : nullptr;
}

}  // namespace

upcsearch1::upcsearch1() {
    // It lists the customers of the customer file: it goes with that file.
    new common::FileBond(this, [] { return shell::sideFile(common::Side::Customer); });
    setCaption(QStringLiteral("顧客名検索"));
    auto* outer = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("現在開いている顧客管理から顧客情報を検索して入力"), this);
    head->setStyleSheet(QStringLiteral("background: #000080; color: white; font-weight: bold; padding: 2px;"));
    outer->addWidget(head);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("表示名フリガナ検索"), this));
    Text18 = new QLineEdit(this);
    Text18->setObjectName(QStringLiteral("Text18"));
    ui::setImeMode(Text18, ui::ImeMode::HalfKatakana);
    Command6 = new QPushButton(QStringLiteral("検索"), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setAutoDefault(false);
    row->addWidget(Text18, 1);
    row->addWidget(Command6);
    outer->addLayout(row);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("1：顧客名表示"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("2：納品情報表示"), this), 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("ダブルクリックで編集欄に入力"), this), 1, 0);
    lists->addWidget(new QLabel(QStringLiteral("ダブルクリックで編集欄に入力"), this), 1, 1);
    ListView3 = new ui::ListView(this);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    // The values a double click copies ride along in columns of no width.
    for (int i = 0; i < 5; ++i) ListView3->addColumn(QString(), 0);
    // Position matters here: the first column is read with text() and the following ones with
    // subItem(1) onwards. After the five untitled columns, ﾕｰｻﾞｰ名 is therefore subItem 5 and 会社名
    // subItem 6.
    ListView3->addColumn(QStringLiteral("ﾕｰｻﾞｰ名"), 0);
    ListView3->addColumn(QStringLiteral("会社名"), 0);
    ListView3->addColumn(QStringLiteral("表示名ﾌﾘｶﾞﾅ"), 1800);
    ListView3->addColumn(QStringLiteral("表示名"), 2400);
    ListView4 = new ui::ListView(this);
    ListView4->setObjectName(QStringLiteral("ListView4"));
    ListView4->addColumn(QStringLiteral("ﾒｰｶｰ"), 1200);
    ListView4->addColumn(QStringLiteral("商品名"), 1500);
    ListView4->addColumn(QStringLiteral("型番"), 1200);
    ListView4->addColumn(QStringLiteral("ｼﾘｱﾙ"), 1200);
    // Wide enough for a long maker, product, model and serial side by side.
    const QString widest[4] = {QStringLiteral("ＡＢＣ電機株式会社"), common::widest::product(), common::widest::model(),
                               QStringLiteral("SN-0123456789")};
    // fitColumn counts columns from 1, unlike subItem, where 1 is already the second column.
    for (int c = 0; c < 4; ++c) ListView4->fitColumn(c + 1, widest[c], ui::ListView::ColumnKind::Text);
    // Taken after the fitting, so that the minimum covers the widened columns.
    ListView4->setMinimumWidth(ListView4->columnsWidthPx());
    lists->addWidget(ListView3, 2, 0);
    lists->addWidget(ListView4, 2, 1);
    outer->addLayout(lists, 1);
    Command3 = new QPushButton(QStringLiteral("閉じる"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    outer->addWidget(Command3);
    resize(760, 360);

    QWidget::setTabOrder(Text18, Command6);
    QWidget::setTabOrder(Command6, ListView3);
    QWidget::setTabOrder(ListView3, ListView4);
    QWidget::setTabOrder(ListView4, Command3);
    // Enter in the search text goes to 検索 without searching.
    ui::onKeyPress(Text18, [this](ui::KeyArgs& k) {
        if (!k.isEnter()) return;
        k.text.clear();
        k.key = 0;
        Command6->setFocus(Qt::TabFocusReason);
    });
    ui::enterMovesFocus(this);

    connect(Command6, &QPushButton::clicked, this, &upcsearch1::Command6_Click);
    connect(Command3, &QPushButton::clicked, this, [this] { unload(); });
    connect(ListView3, &ui::ListView::itemClick, this, [this](ui::ListItem) { ListView3_ItemClick(); });
    // Both lists store into the same point. The double-click handlers receive no position, so they
    // test the place of the last mouse-up instead.
    for (ui::ListView* l : {ListView3, ListView4})
        connect(l, &ui::ListView::mouseUp, this,
                [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { lastUp_ = QPoint(x, y); });
    connect(ListView3, &ui::ListView::dblClick, this, &upcsearch1::ListView3_DblClick);
    connect(ListView4, &ui::ListView::dblClick, this, &upcsearch1::ListView4_DblClick);
    // Enter on a list takes its selected row as a double click does.
    auto enterTakes = [this](ui::ListView* list, void (upcsearch1::*take)()) {
        // Enter calls the copying method directly, without the hit test, because no mouse position
        // belongs to it. Enter with a modifier is left alone.
        connect(list, &ui::ListView::keyDown, this, [this, take](ui::KeyArgs& k) {
            if (!k.isEnter() || k.anyModifier()) return;
            k.key = 0;
            k.text.clear();
            (this->*take)();
        });
    };
    enterTakes(ListView3, &upcsearch1::takeCustomer);
    enterTakes(ListView4, &upcsearch1::takeDelivery);
    setCancelButton(Command3);
}

void upcsearch1::Form_Load() {
    // Bottom right, clear of the task bar.
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        // QRect::right() and bottom() name the last pixel inside, hence the + 1. The integer
        // division gives a gap of 26 pixels: a 776 x 400 frame in a 1920 x 1040 area starting at
        // 0,0 lands at 1144,614.
        QRect at(QPoint(r.right() + 1 - frameGeometry().width(), r.bottom() + 1 - frameGeometry().height() - 400 / 15),
                 frameGeometry().size());
        // Never over the repair editor's buttons: then beside the editor, on the side
        // with room (the screen's edge keeps it whole).
        if (upcare::loaded() && upcare::instance().isVisible()) {
            upcare& editor = upcare::instance();
            // Grows from an empty rectangle to the one enclosing all three buttons, in screen
            // coordinates so that it can be compared with the planned position.
            QRect buttons;
            for (QWidget* b : {editor.Command1, editor.Command2, editor.Command3})
                buttons |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (at.intersects(buttons)) {
                const QRect e = editor.frameGeometry();
                const int right = e.right() + 1, left = e.left() - at.width();
                // The right side wins if the form fits there or if the left would run off the
                // area. With a width of 776 in an area from 0 to 1920, an editor spanning 900 to
                // 1700 leaves 220 on the right, so the form goes left, to 124.
                at.moveLeft(r.right() + 1 - right >= at.width() || left < r.left() ? right : left);
                at.moveTop(e.top());
                // The inner max keeps the upper bound from falling below the lower one, which
                // std::clamp does not allow. A form wider than the area is thus aligned with its
                // left edge.
                at.moveLeft(std::clamp(at.left(), r.left(), std::max(r.left(), r.right() + 1 - at.width())));
                at.moveTop(std::clamp(at.top(), r.top(), std::max(r.top(), r.bottom() + 1 - at.height())));
            }
        }
        move(at.topLeft());
    }
    Text18->setFocus();
}

void upcsearch1::Command6_Click() {
    // An empty search text ends quietly, leaving the list as it is.
    if (Text18->text().isEmpty()) return;
    common::SideFile* customers = customerFile();
    if (!customers) {
        Module1::MsgText = QStringLiteral("顧客管理のデータを開いてください。");
        common::message(Module1::MsgText, ui::Exclamation);
        return;
    }
    // Checked after the file, so with no customer file open the user gets that message whatever
    // the text is.
    if (!common::searchTextAccepted(Text18)) return;
    Module2::KyakuFuriganaSearch(customers->connection(), Text18->text(), *ListView3);
    // With the focus on the results, Enter can take the selected customer straight away.
    ListView3->setFocus();
}

void upcsearch1::ListView3_ItemClick() {
    const ui::ListItem row = ListView3->selectedItem();
    common::SideFile* customers = customerFile();
    // The first, zero-width column supplies the value that the delivery search goes by. Without a
    // selected row or an open customer file, the delivery list is left unchanged.
    if (row && customers) Module2::KyakuNohinSearch(customers->connection(), row.text(), *ListView4);
}

void upcsearch1::ListView3_DblClick() {
    // The hit test only decides whether the double click fell on a row; the row copied is the
    // selected one. A double click on the empty part of the list does nothing.
    Module1::ListItemX = ListView3->hitTest(lastUp_.x(), lastUp_.y());
    if (!Module1::ListItemX) return;
    takeCustomer();
}

void upcsearch1::takeCustomer() {
    const ui::ListItem row = ListView3->selectedItem();
    // Without a loaded repair editor there is nothing to fill, and the instance is not asked for.
    if (!row || !upcare::loaded()) return;
    upcare& f = upcare::instance();
    // お客様名 is the person's name (ﾕｰｻﾞｰ名), not the display name.
    const int from[6] = {5, 1, 2, 6, 3, 4};
    // from[i] is the source column for box i: box 3, 会社名, takes subItem 6. Boxes from 6 on keep
    // their content, and an empty source value is copied like any other.
    for (size_t i = 0; i < 6; ++i) common::setFieldText(f.CareText[i], row.subItem(from[i]));
}

void upcsearch1::ListView4_DblClick() {
    Module1::ListItemX = ListView4->hitTest(lastUp_.x(), lastUp_.y());
    if (!Module1::ListItemX) return;
    takeDelivery();
}

void upcsearch1::takeDelivery() {
    const ui::ListItem row = ListView4->selectedItem();
    if (!row || !upcare::loaded()) return;
    upcare& f = upcare::instance();
    f.Combo7->setEditText(row.text());  // a maker not in the pick list too
    // The columns after the maker go to boxes 6 to 8: 商品名 into 品名, 型番 into 型番 and ｼﾘｱﾙ into シリアル.
    for (int i = 1; i <= 3; ++i) common::setFieldText(f.CareText[static_cast<size_t>(5 + i)], row.subItem(i));
}
