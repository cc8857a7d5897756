#include "repair/records/johocare.h"

#include <QDate>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/freeitems.h"
#include "common/infowindow.h"
#include "common/linkedfiles.h"
#include "common/listengine.h"
#include "common/listrows.h"
#include "common/recordeditor.h"
#include "common/sides.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "repair/records/module3_care.h"
#include "repair/records/upcnaiyo.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"
#include "shell/msgboxf.h"

namespace {

// What a value label shows of its column.
enum class Shown { AsStored, PrintMark, Date, Estimate, Delivery };

struct FieldDef {
    int index;
    const char16_t* column;  // the column of 修理
    Shown shown;
};

// The value labels of tab 0, then of tab 1 (index 19 repeats 受付番号 there).
constexpr FieldDef kFields[] = {
    {25, u"受付番号", Shown::AsStored}, {22, u"S印字", Shown::PrintMark}, {0, u"状況", Shown::AsStored},
    {1, u"区分", Shown::AsStored}, {17, u"受付者", Shown::AsStored}, {2, u"受付日", Shown::Date},
    {3, u"お客様名", Shown::AsStored}, {4, u"自宅TEL", Shown::AsStored}, {5, u"自宅住所", Shown::AsStored},
    {6, u"会社名", Shown::AsStored}, {7, u"会社TEL", Shown::AsStored}, {8, u"会社住所", Shown::AsStored},
    {9, u"メーカー名", Shown::AsStored}, {10, u"品名", Shown::AsStored}, {11, u"型番", Shown::AsStored},
    {12, u"シリアル", Shown::AsStored}, {13, u"付属品", Shown::AsStored}, {14, u"見積納期", Shown::Estimate},
    {15, u"見積納期", Shown::Delivery}, {16, u"故障内容", Shown::AsStored}, {19, u"受付番号", Shown::AsStored},
    {20, u"有無償", Shown::AsStored}, {24, u"入金", Shown::AsStored}, {18, u"担当者", Shown::AsStored},
    {21, u"処置内容", Shown::AsStored}, {26, u"備考", Shown::AsStored},
};

QFont gothic(double points, bool bold) {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::rectFromTwips(left, top, width, height));
}

void heading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

QWidget* panel(QWidget* page, const QColor& colour) {
    auto* p = new QWidget(page);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(p);
    return p;
}

// 受付日 "yyyy/mm/dd(aaa)" as "yyyy年mm月dd日 aaaa"; a text that is no date shows as stored.
QString receptionDate(const QString& stored) {
    if (stored.isEmpty()) return {};
    const QDate d = QDate::fromString(stored.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) return stored;
    static const char16_t* days[7] = {u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日", u"日曜日"};
    return d.toString(QStringLiteral("yyyy年MM月dd日 ")) + QString::fromUtf16(days[d.dayOfWeek() - 1]);
}

// One character of 見積納期: position 0 of the editor's choice is "必要".
QString needed(const QString& flag) {
    return flag == QStringLiteral("0") ? QStringLiteral("必要") : QStringLiteral("不必要");
}

QString shownText(const db::Recordset& rs, const FieldDef& f) {
    const db::Value v = rs.field(QString::fromUtf16(f.column));
    switch (f.shown) {
    case Shown::PrintMark:
        return v.isNumber() && v.toInt() == 1 ? QStringLiteral("する") : QStringLiteral("なし");
    case Shown::Date:
        return receptionDate(v.toString());
    case Shown::Estimate:
        return needed(v.toString().mid(1, 1));
    case Shown::Delivery:
        return needed(v.toString().right(1));
    case Shown::AsStored:
        break;
    }
    return v.toString();
}

johocare* window() { return johocare::loaded() ? &johocare::instance() : nullptr; }

QStringList tagParts() {
    johocare* w = window();
    return common::splitKey(w ? w->Tag : QString());
}

bool unpaidInFront() { return care::loaded() && care::instance().unpaidShown(); }

common::PagedList* listInFront() {
    if (!care::loaded()) return nullptr;
    care& c = care::instance();
    return &c.list(c.unpaidShown() ? 1 : 0);
}

QList<QWidget*> owners() {
    QList<QWidget*> o;
    if (care::loaded()) o << &care::instance();
    if (johocare::loaded()) o << &johocare::instance();
    return o;
}

// Fills the value labels, the Tag and the caption from the selected row of a list
// of the repair window.
bool fillFields(int list) {
    johocare& w = johocare::instance();
    try {
        if (!care::loaded()) throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        const db::Recordset& rs = common::selectedListRow(&care::instance().list(list));
        for (const FieldDef& f : kFields) w.CareText[static_cast<size_t>(f.index)]->setText(shownText(rs, f));
        w.Tag = rs.field(QStringLiteral("修理更新ID")).toString() + QLatin1Char('-') +
                rs.field(QStringLiteral("修理識別ID")).toString() + QLatin1Char('-') +
                rs.field(QStringLiteral("修理ID")).toString();
        w.setCaption(Module3::CareSelKeyGet());
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

}  // namespace

// ============================================================================ window

johocare::johocare() {
    setKeyPreview(true);
    build();
}

johocare::~johocare() = default;

QLabel* johocare::field(int index, QWidget* on, const QString& name, double top, double nameLeft, double nameWidth,
                        double valueLeft, double valueWidth, double height) {
    const size_t i = static_cast<size_t>(index);
    CareLabel[i] = new QLabel(name, on);
    CareLabel[i]->setObjectName(QStringLiteral("CareLabel%1").arg(index));
    CareLabel[i]->setFont(gothic(12, false));
    QPalette pal = CareLabel[i]->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    CareLabel[i]->setPalette(pal);
    place(CareLabel[i], nameLeft, top, nameWidth, 285);
    CareText[i] = new QLabel(on);
    CareText[i]->setObjectName(QStringLiteral("CareText%1").arg(index));
    CareText[i]->setFont(gothic(12, true));
    CareText[i]->setTextFormat(Qt::PlainText);
    CareText[i]->setTextInteractionFlags(Qt::NoTextInteraction);
    CareText[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CareText[i]->setWordWrap(height > 300);
    place(CareText[i], valueLeft, top, valueWidth, height);
    return CareText[i];
}

void johocare::build() {
    setFixedSize(ui::sizeFromTwips(9105, 5640));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    SSTab1 = new ui::TabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // One row of three tabs, each a third of the width.
    SSTab1->setDocumentMode(true);
    SSTab1->tabBar()->setExpanding(true);
    SSTab1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(SSTab1);
    const QString captions[3] = {QStringLiteral("修理情報"), QStringLiteral("修理明細"), QStringLiteral("関連ファイル")};
    const QString titles[3] = {QStringLiteral("修 理 情 報"), QStringLiteral("修 理 詳 細"),
                               QStringLiteral("関 連 フ ァ イ ル")};
    const QColor colours[3] = {QColor(247, 250, 255), QColor(231, 247, 248), QColor(203, 230, 243)};
    QWidget* panels[3];
    for (int i = 0; i < 3; ++i) {
        panels[i] = panel(SSTab1->addPage(captions[i]), colours[i]);
        panels[i]->setObjectName(QStringLiteral("Picture%1").arg(i + 1));
        // The current page's title lies over its tab.
        QLabel* t = new QLabel(titles[i], SSTab1);
        t->setObjectName(QStringLiteral("Tab2_%1").arg(i));
        t->setAlignment(Qt::AlignCenter);
        t->setFont(gothic(12, true));
        t->setAutoFillBackground(true);
        QPalette pal = t->palette();
        pal.setColor(QPalette::Window, QColor(68, 100, 210));
        pal.setColor(QPalette::WindowText, Qt::white);
        t->setPalette(pal);
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        Tab2[static_cast<size_t>(i)] = t;
    }
    Picture1 = panels[0];
    Picture2 = panels[1];
    Picture3 = panels[2];
    buildPage0();
    buildPage1();
    buildPage2();

    // ---- the field menu
    common::FieldCopyConfig copy;
    copy.menuName = QStringLiteral("CareJohoCopy");
    copy.copyName = QStringLiteral("CareCopy");
    copy.copyCaption = QStringLiteral("修理情報各項目をコピー");
    copy.savePosition = [](double left, double top) { return Module3::CareJohoPosSave(left, top); };
    fieldMenu_ = new common::FieldCopyMenu(this, std::move(copy));
    for (int i = 0; i < kFieldCount; ++i)
        if (CareText[static_cast<size_t>(i)])
            fieldMenu_->attach(i, CareText[static_cast<size_t>(i)], CareLabel[static_cast<size_t>(i)]);

    // ---- free items: the template of every item, then the repair's own texts of
    // the items shown for everyday use
    common::FreeItemListConfig items;
    items.file = &Module3::CareFile();
    items.ownerIdField = QStringLiteral("修理ID");
    items.sql = [] {
        const QStringList t = tagParts();
        return QStringLiteral("SELECT 項目内容.項目内容更新ID, 項目内容.修理ID, 項目内容.修理識別ID, 自由項目名.項目識別ID, "
                              "自由項目名.項目ID, 自由項目名.項目名, 自由項目名.順位, 項目内容.項目内容, 項目内容.更新日時 "
                              "FROM 自由項目名 LEFT JOIN 項目内容 ON (自由項目名.項目識別ID = 項目内容.内容識別ID) AND "
                              "(自由項目名.項目ID = 項目内容.項目ID) Where (項目内容.修理ID = 0 ) or (項目内容.修理ID = ") +
               t.value(2) + QStringLiteral(" and 項目内容.修理識別ID = ") + t.value(1) +
               QStringLiteral(" ) And (自由項目名.通常表示 = 'する') ORDER BY 項目内容.修理ID, 自由項目名.順位");
    };
    items.openEditor = [this](const ui::ListItem& row) { upcnaiyo::instance().openFor(row, Tag, owners()); };
    freeItems_ = new common::FreeItemList(ListView4, std::move(items), this);

    // ---- linked files
    common::LinkedFilesConfig files;
    files.file = &Module3::CareFile();
    files.side = &common::repairSide();
    files.numberCode = 4;
    files.table = QStringLiteral("修理関連ファイル");
    files.keyFields = {QStringLiteral("修理関連更新ID"), QStringLiteral("修理関連識別ID"), QStringLiteral("修理ID"),
                       QStringLiteral("修理関連ID"), QStringLiteral("更新日時")};
    files.owner = [this]() -> std::optional<common::LinkOwner> {
        const QStringList t = common::splitKey(Tag);
        if (t.size() < 3) return std::nullopt;
        common::LinkOwner o;
        o.ownerSql = Module3::CareOfKeySql(t);
        o.listSql = QStringLiteral("SELECT * From 修理関連ファイル WHERE 修理ID =") + t.value(2) +
                    QStringLiteral(" and 修理関連識別ID=") + t.value(1);
        o.columns = {{QStringLiteral("修理関連識別ID"), db::Value(t.value(1))},
                     {QStringLiteral("修理ID"), db::Value(t.value(2))}};
        o.title = caption() + QStringLiteral(" 関連ﾌｧｲﾙ");
        return o;
    };
    files.rowSql = [](const QStringList& p) {
        return QStringLiteral("Select * From 修理関連ファイル Where 修理関連更新ID = ") + p.value(0);
    };
    files.deleteSql = [](const QStringList& p) {
        return QStringLiteral("DELETE FROM 修理関連ファイル Where 修理関連更新ID =") + p.value(0);
    };
    // A link names its repair by 修理ID (part 2) and its own origin (part 1).
    files.ownerSqlOfLink = [](const QStringList& p) { return Module3::CareOfKeySql(p); };
    files.confirmRemove = [](const QString& fileName) {
        msgboxf& box = msgboxf::instance();
        box.Label->setText(fileName + QStringLiteral(" ショートカットを削除しますか？"));
        box.showModal();
        return Module1::MsgAnswer == QStringLiteral("1");
    };
    files.setWindowsEnabled = [this](bool enabled) {
        if (care::loaded()) care::instance().setEnabled(enabled);
        setEnabled(enabled);
    };
    files.setTitle = [this](const QString& t) { heading(Label29, t); };
    files_ = new common::LinkedFiles(ListView6, Command5, std::move(files), this);

    // ---- handlers
    connect(SSTab1, &ui::TabStrip::click, this, [this](int previous) {
        placeTitles();
        SSTab1_Click(previous);
    });
    ui::onKeyDown(SSTab1->tabBar(), [this](ui::KeyArgs& k) { SSTab1_KeyDown(k); });
    connect(Command4, &QPushButton::clicked, this, [this] { files_->addFromDialog(); });
    SSTab1->tabBar()->setFocus();
}

void johocare::buildPage0() {
    QWidget* p = Picture1;
    field(25, p, QStringLiteral("受付番号"), 30, 60, 1020, 1080, 2775);
    field(22, p, QStringLiteral("印字"), 30, 7755, 600, 8355, 700);
    field(0, p, QStringLiteral("状況"), 300, 60, 540, 600, 1000);
    field(1, p, QStringLiteral("区分"), 300, 1650, 540, 2190, 750);
    field(17, p, QStringLiteral("受付者"), 300, 2990, 780, 3770, 1400);
    field(2, p, QStringLiteral("受付日"), 300, 5200, 780, 5980, 3060);
    Label1 = new QLabel(p);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameShape(QFrame::HLine);
    place(Label1, 60, 615, 8940, 30);
    field(3, p, QStringLiteral("お客様"), 675, 60, 720, 780, 3660);
    field(4, p, QStringLiteral("TEL"), 975, 60, 720, 780, 3660, 240);
    field(5, p, QStringLiteral("住所"), 1215, 60, 720, 780, 3660, 600);
    field(6, p, QStringLiteral("会社名"), 675, 4530, 720, 5250, 3750);
    field(7, p, QStringLiteral("TEL"), 975, 4530, 720, 5250, 3750, 240);
    field(8, p, QStringLiteral("住所"), 1215, 4530, 720, 5250, 3750, 600);
    Label2 = new QLabel(p);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFrameShape(QFrame::HLine);
    place(Label2, 60, 1920, 8940, 30);
    field(9, p, QStringLiteral("ﾒｰｶｰ"), 1980, 60, 1020, 1080, 3325);
    field(10, p, QStringLiteral("品名 "), 2280, 60, 1020, 1080, 3325);
    field(11, p, QStringLiteral("型番"), 2580, 60, 1020, 1080, 3325);
    field(12, p, QStringLiteral("ｼﾘｱﾙ"), 2880, 60, 1020, 1080, 3325);
    field(13, p, QStringLiteral("付属品"), 3180, 60, 1020, 1080, 3325, 450);
    field(14, p, QStringLiteral("見積連絡"), 3645, 60, 1020, 1080, 1000);
    field(15, p, QStringLiteral("納期連絡"), 3645, 2200, 1020, 3220, 1100);
    field(16, p, QStringLiteral("故障内容"), 3915, 60, 1020, 1080, 3325, 825);
    ListView4 = new ui::ListView(p);
    ListView4->setObjectName(QStringLiteral("ListView4"));
    ListView4->addColumn(QStringLiteral("項目名"), 1440);
    ListView4->addColumn(QStringLiteral("内容(ﾀﾞﾌﾞﾙｸﾘｯｸで編集)"), 2800);
    place(ListView4, 4530, 1965, 4485, 2880);
}

void johocare::buildPage1() {
    QWidget* p = Picture2;
    field(19, p, QStringLiteral("受付番号"), 30, 60, 1020, 1080, 1825);
    field(20, p, QStringLiteral("有無償"), 30, 3000, 780, 3780, 1000);
    field(24, p, QStringLiteral("入金"), 30, 4800, 540, 5340, 1000);
    field(18, p, QStringLiteral("担当者"), 30, 6420, 780, 7200, 1800);
    field(21, p, QStringLiteral("処置内容"), 315, 60, 1020, 150, 8730, 945);
    CareText[21]->move(ui::pointFromTwips(150, 600));
    CareLabel[23] = new QLabel(QStringLiteral("修理明細"), p);
    CareLabel[23]->setObjectName(QStringLiteral("CareLabel23"));
    CareLabel[23]->setFont(gothic(12, false));
    QPalette pal = CareLabel[23]->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    CareLabel[23]->setPalette(pal);
    place(CareLabel[23], 60, 1530, 1500, 285);
    ListView3 = new ui::ListView(p);
    ListView3->setObjectName(QStringLiteral("ListView3"));
    ListView3->addColumn(QStringLiteral("No"), 600);
    ListView3->addColumn(QStringLiteral("名称"), 2520);
    ListView3->addColumn(QStringLiteral("部番"), 2350);
    ListView3->addColumn(QStringLiteral("定価"), 1000, Qt::AlignRight);
    ListView3->addColumn(QStringLiteral("売値"), 1000, Qt::AlignRight);
    ListView3->addColumn(QStringLiteral("仕切"), 1000, Qt::AlignRight);
    place(ListView3, 150, 1815, 8730, 2200);
    field(26, p, QStringLiteral("備考"), 4050, 60, 1020, 1080, 7800, 700);
}

void johocare::buildPage2() {
    QWidget* p = Picture3;
    Label29 = new QLabel(p);
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setFont(gothic(15.75, true));
    place(Label29, 150, 60, 6840, 420);
    ListView6 = new ui::ListView(p);
    ListView6->setObjectName(QStringLiteral("ListView6"));
    ListView6->addColumn(QStringLiteral("ファイル名"), 2200);
    ListView6->addColumn(QStringLiteral("場所"), 6500);
    place(ListView6, 150, 540, 8730, 3600);
    Label5 = new QLabel(QStringLiteral("ドラックアンドドロップでも追加できます。ダブルクリックで起動します。"), p);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    place(Label5, 150, 4260, 6600, 480);
    Command4 = new QPushButton(QStringLiteral("追加"), p);
    Command4->setObjectName(QStringLiteral("Command4"));
    place(Command4, 6900, 4230, 945, 420);
    Command5 = new QPushButton(QStringLiteral("削除"), p);
    Command5->setObjectName(QStringLiteral("Command5"));
    place(Command5, 7935, 4230, 945, 420);
    Command5->setEnabled(false);
}

void johocare::placeTitles() {
    const QTabBar* bar = SSTab1->tabBar();
    for (int i = 0; i < 3; ++i) {
        QLabel* t = Tab2[static_cast<size_t>(i)];
        t->setGeometry(bar->tabRect(i).translated(bar->geometry().topLeft()));
        t->setVisible(i == SSTab1->currentIndex());
        t->raise();
    }
}

void johocare::showEvent(QShowEvent* e) {
    ui::Form::showEvent(e);
    placeTitles();
}

void johocare::Form_KeyDown(ui::KeyArgs& key) {
    common::infoWindowKeyDown(*this, key, [] {
        if (care::hooks().search) care::hooks().search();
    });
}

void johocare::SSTab1_Click(int /*previousTab*/) { Module3::JohoTabLoad(); }

void johocare::SSTab1_KeyDown(ui::KeyArgs& key) {
    common::PagedList* list = listInFront();
    if (!list || list->controls().list->count() == 0) return;
    if (key.key != Qt::Key_Up && key.key != Qt::Key_Down) return;
    const bool shiftAlone = (key.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                            Qt::ShiftModifier;
    if (shiftAlone && !list->pagedMode()) {
        // A page step on a list shown whole moves nothing; the log list follows the
        // selected repair all the same.
        key.key = 0;
        Module3::RogListForSelectedRepair();
        Module3::CareRogSearchOn = false;
        return;
    }
    if (!common::infoWindowStep(list, key)) return;
    key.key = 0;
    Module3::RogListForSelectedRepair();
    Module3::CareRogSearchOn = false;
    Module3::JohoTabLoad();
}

// ============================================================================ Module3

namespace Module3 {

bool CareJohoHyouzi() { return fillFields(0); }

bool MisyuJohoHyouzi() { return fillFields(1); }

bool NaiyoListHyouzi() {
    johocare* w = window();
    return w && w->freeItems()->fill();
}

bool MeisaiJohoHyouzi() {
    johocare* w = window();
    if (!w) return false;
    const QStringList t = common::splitKey(w->Tag);
    try {
        if (!CareCn || !CareCn->isOpen())
            throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        return MeisaiListFill(*w->ListView3, *CareCn, t.value(2), t.value(1));
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

void JohoTabLoad() {
    johocare* w = window();
    if (!w) return;
    try {
        if (!care::loaded() || !care::instance().visibleList()->selectedItem())
            throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
        const QString name = CareSelKeyGet();
        w->setCaption(name);
        // Whatever the tab, the window now names the selected repair, so that what is
        // added on any tab goes to the repair on show.
        w->Tag = QStringList(Module1::KeyParts.mid(0, 3)).join(QLatin1Char('-'));
        const int list = unpaidInFront() ? 1 : 0;
        switch (w->SSTab1->tab()) {
        case 0:
            if (fillFields(list)) NaiyoListHyouzi();
            break;
        case 1:
            if (fillFields(list)) MeisaiJohoHyouzi();
            break;
        case 2:
            w->Command5->setEnabled(false);
            CareFileListHyouzi();
            break;
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

void CareFileListHyouzi() {
    if (johocare* w = window()) w->linkedFiles()->listLinks();
}

void openCareJoho(int list) {
    johocare& w = johocare::instance();
    w.move(ui::pointFromTwips(CareSettei[32], CareSettei[33]));
    const bool filled = list == 0 ? CareJohoHyouzi() : MisyuJohoHyouzi();
    if (filled && NaiyoListHyouzi()) w.showModeless();
}

void registerJohoCare() {
    care::Hooks& h = care::hooks();
    h.repairInfo = [] { openCareJoho(0); };
    h.unpaidInfo = [] { openCareJoho(1); };
    // While the free-item editor or the unlink question is open the repair window is
    // disabled; its activation then leaves the window to them.
    h.unloadInfo = [] {
        if (care::loaded() && !care::instance().isEnabled()) return;
        ui::unload<johocare>();
    };
}

}  // namespace Module3
