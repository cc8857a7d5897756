/*
 * Turns the SQL parts of the repair, unpaid and log lists into rows on screen and sets the repair
 * window up when a file is opened. Selections, searches and the index tree only change the text
 * parts; a query then joins them into one statement and runs it, and a fill shows the result. The
 * row specs decide how a record becomes a key and columns, and that key leads back from a selected
 * row to its record through Module1::KeyParts. Code that reads KeyParts therefore depends on
 * CareSelKeyGet having run for the current selection.
 */
#include "repair/window/module3_lists.h"

#include <QDate>
#include <QDateTime>

#include "common/datacore.h"
#include "common/mainframe.h"
#include "common/recordeditor.h"
#include "common/weekpane.h"
#include "platform/db/value.h"
#include "repair/window/care.h"
#include "shell/dopen.h"
#include "shell/module1.h"
#include "shell/listquery.h"

namespace Module3 {

long CarePageSize = 0, MisyuPageSize = 0, CareRogPageSize = 0;
bool CareListBusy = false, MisyuListBusy = false, CareRogListBusy = false;
int CareWinState = 0;

namespace {

care& window() { return care::instance(); }

// The order repairs, unpaid, logs is also the order of displayModes and detailBoxes in the saved
// state. The busy flags go by address, so that they can be raised while the option buttons are
// set.
common::ListChoices choices(care& c) {
    return {{&c.optCare, &c.optMisyu, &c.optRog}, &c.chksyosai, {&CareListBusy, &MisyuListBusy, &CareRogListBusy}};
}

void runQuery(int list, const QString& sql) { Module1::ListQuery(window().list(list), sql); }

}  // namespace

void ListSqlStart() {
    CareSqlSelect = QStringLiteral("SELECT * FROM 修理");
    CareSqlWhere = QStringLiteral(" WHERE 状況 = '続行'");
    CareSqlWhere2.clear();
    CareSqlWhere3.clear();
    CareRogSqlSelect = QStringLiteral("SELECT * FROM 修理ログ");
    // Keeps the log list on a valid statement that selects no log until a repair is chosen, so it
    // can be queried together with the other two.
    CareRogSqlWhere = QStringLiteral(" WHERE 修理ログID = 0");
    MisyuAllSet();
    // A 最近更新 list belongs to the file it was chosen in.
    CareSpecialOn = false;
}

void MisyuAllSet() {
    // The unpaid test stands in the select part, so whatever is put into MisyuSqlWhere has to go
    // on with "and", not WHERE. A search overwrites both parts, and this function brings them
    // back; the caller still has to query and fill the list.
    MisyuSqlSelect = QStringLiteral("SELECT * FROM 修理 WHERE 入金='未入'");
    MisyuSqlWhere.clear();
    QLabel* heading = window().lblMihyozi;
    heading->setText(QStringLiteral("未　集　一　覧"));
    heading->setToolTip(heading->text());
}

// ---- list configurations ---------------------------------------------------------

QString OverdueCutOff() {
    // With 14 days set, a call on the 20th gives the 6th; with 0 it gives today.
    return db::dateText(QDateTime::currentDateTime().addDays(-CareSettei[39]).date());
}

common::ListRowSpec CareRowSpec() {
    common::ListRowSpec s;
    // The order of the key fields is relied on elsewhere: KeyParts 1 and 2 select the logs of a
    // repair, and InjiFlagUpdate replaces the last part.
    s.keyFields = {QStringLiteral("修理更新ID"), QStringLiteral("修理識別ID"), QStringLiteral("修理ID"),
                   QStringLiteral("更新日時")};
    s.textField = [] { return QStringLiteral("状況"); };
    // CareSelKeyGet reads お客様名 and 会社名 as sub-items 3 and 4, counted from 1. A column put in
    // before them here or in MisyuRowSpec has to be followed there.
    s.subItemFields = {QStringLiteral("区分"),     QStringLiteral("受付日"), QStringLiteral("お客様名"),
                       QStringLiteral("会社名"),   QStringLiteral("メーカー名"), QStringLiteral("品名"),
                       QStringLiteral("型番"),     QStringLiteral("受付者"), QStringLiteral("担当者")};
    s.checkField = QStringLiteral("S印字");
    s.extraFields = {QStringLiteral("受付日")};
    // Looked up once and captured, so that colouring a row needs no search by field name.
    const int received = s.extraIndex(0);
    // With 修理超過強調 on, a repair received before the cut-off day is light red,
    // whatever its state; the text compare works because both begin with the date.
    s.color = [received](const common::RowReader& row, int alternating) {
        if (CareSettei[38] != 1) return alternating;
        const QString date = row.text(received);
        if (date.isEmpty()) return alternating;
        // The cut-off day itself is not overdue: with a cut-off on the 10th, a repair received on
        // the 9th turns red and one received on the 10th keeps its alternating colour.
        return date < OverdueCutOff() ? common::kColorRed : alternating;
    };
    return s;
}

common::ListRowSpec MisyuRowSpec() {
    common::ListRowSpec s;
    s.keyFields = {QStringLiteral("修理更新ID"), QStringLiteral("修理識別ID"), QStringLiteral("修理ID"),
                   QStringLiteral("更新日時")};
    s.textField = [] { return QStringLiteral("状況"); };
    s.subItemFields = {QStringLiteral("区分"),   QStringLiteral("受付日"), QStringLiteral("お客様名"),
                       QStringLiteral("会社名"), QStringLiteral("有無償"), QStringLiteral("仕切"),
                       QStringLiteral("売値"),   QStringLiteral("入金"),   QStringLiteral("担当者")};
    s.checkField = QStringLiteral("S印字");
    return s;
}

common::ListRowSpec RogRowSpec() {
    common::ListRowSpec s;
    // The repair's ID is part 2 here as in the repair keys, but the stamp moves to part 4 because
    // the log's own ID comes before it.
    s.keyFields = {QStringLiteral("修理ログ更新ID"), QStringLiteral("修理ログ識別ID"), QStringLiteral("修理ID"),
                   QStringLiteral("修理ログID"), QStringLiteral("更新日時")};
    s.textField = [] { return QStringLiteral("記録日"); };
    s.subItemFields = {QStringLiteral("記録者"), QStringLiteral("ログ")};
    return s;
}

// ---- the three lists ------------------------------------------------------------------

void CareListQuery() {
    // The special statement runs exactly as it stands, without the conditions or the sort order.
    // The parts are left untouched meanwhile and count again once CareSpecialOn is false.
    runQuery(0, CareSpecialOn ? CareSpecialSql
                              : CareSqlSelect + CareSqlWhere + CareSqlWhere2 + CareSqlWhere3 + CareSqlOrder +
                                    CareSqlOrder2);
}
void CareListClose() { window().list(0).close(); }
void CareListPage() { window().list(0).page(); }
void CareListHyouzi() { window().list(0).fill(); }

void MisyuListQuery() { runQuery(1, MisyuSqlSelect + MisyuSqlWhere + MisyuSqlOrder + MisyuSqlOrder2); }
void MisyuListClose() { window().list(1).close(); }
void MisyuListPage() { window().list(1).page(); }
void MisyuListHyouzi() { window().list(1).fill(); }

void RogListQuery() { runQuery(2, CareRogSqlSelect + CareRogSqlWhere + CareRogSqlOrder + CareRogSqlOrder2); }
void RogListClose() { window().list(2).close(); }
void RogListPage() { window().list(2).page(); }
void RogListHyouzi() { window().list(2).fill(); }

QString CareSelKeyGet() {
    const ui::ListItem row = window().visibleList()->selectedItem();
    // Without a selection KeyParts keeps the values of an earlier row, so a caller must test for a
    // selection before using them.
    if (!row) return {};
    return Module3::CareSelKeyGet(row.key(), row.subItem(4), row.subItem(3), Module1::KeyParts);
}

void RogListForSelectedRepair() {
    care& c = window();
    if (!c.visibleList()->selectedItem()) return;
    // Has to come before the condition is built, since this call is what fills KeyParts. For a key
    // "7-1-42-stamp" the condition becomes 修理ID =42 and 修理ログ識別ID=1.
    const QString title = CareSelKeyGet() + QStringLiteral(" のログ");
    c.lblRohyozi->setText(title);
    c.lblRohyozi->setToolTip(title);
    CareRogSqlWhere = QStringLiteral(" WHERE 修理ID =") + Module1::KeyParts.value(2) +
                      QStringLiteral(" and 修理ログ識別ID=") + Module1::KeyParts.value(1);
    RogListClose();
    RogListQuery();
    RogListHyouzi();
}

void InjiFlagUpdate(qint32& mark, qint32& index) {
    if (!CareCn) return;
    // One stamp serves both the row and the list key below, so the key on screen still matches the
    // stored record without a re-list.
    const QDateTime t = db::nowStamp();
    // A print mark is no change of the repair: 最近更新日時 stays.
    const bool ok = common::writeRow(*CareCn, Module1::SqlText, true, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("S印字"), db::Value(mark));
        rs.setField(QStringLiteral("更新日時"), db::Value(t));
    });
    // After a failed write the row keeps its old stamp, so the key in the list must stay as it is.
    if (!ok) return;
    ui::ListItem item = window().visibleList()->item(index);
    if (!item) return;
    const QStringList& p = Module1::KeyParts;
    try {
        // Only the last part changes: "7-1-42-old" becomes "7-1-42-new". The mark is already
        // written by now, so an error here concerns the list item alone.
        item.setKey(p.value(0) + u'-' + p.value(1) + u'-' + p.value(2) + u'-' + common::stampText(db::Value(t)));
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

// ---- window state -------------------------------------------------------------------

void CareSetteiApply() {
    care& c = window();
    const auto state = CareSetteiState();
    if (!state) return;
    // The frame is chosen first; the option buttons and detail boxes of all three lists are then
    // set from the same saved state.
    c.showFrame(CareSettei[common::setting::kInitialTab] != 0 ? 1 : 0);
    common::applyListChoices(choices(c), *state);
}

void CareHyouziSave() {
    care& c = window();
    const common::WindowState s = common::listChoices(choices(c));
    // Which frame is visible is asked of the window itself; only the display modes and detail
    // boxes come from the collected choices.
    HyouziSetteiSave(c.unpaidShown(), s.displayModes, s.detailBoxes);
}

// ---- opening a file --------------------------------------------------------------------

namespace {

void setUpWindow(const QStringList& customerNames) {
    care& c = window();
    // Comes first because the steps after it read CareSettei. The SQL parts and sort orders must
    // likewise be in place before the queries further down.
    SetteiLoad();
    ListSqlStart();
    SortOrderSet();
    c.setCaption(CareDataName);
    c.hizuke->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    c.weekPane()->YoteiPaneSet();
    if (CareSettei[18] == 0) c.weekPane()->YoteiPaneLayout();
    c.CareLayout();
    CareSetteiApply();
    if (care::hooks().buildTree) care::hooks().buildTree();
    c.ListView1->clear();
    c.ListView3->clear();
    // The log list starts out empty for the new file, so it no longer shows the result of a search
    // in the one before.
    CareRogSearchOn = false;
    c.cboSiyo->clear();
    c.cboSiyo->addItems(customerNames);
    // All three lists are queried, but filled only where rows are to be seen: the repairs now, the
    // unpaid list if its frame is showing. The log query selects nothing yet.
    CareListQuery();
    MisyuListQuery();
    RogListQuery();
    CareListHyouzi();
    // The unpaid list on show (the one last left, or kept from the file open before) is
    // filled too: an empty list under the new file's count would read as no rows.
    if (c.unpaidShown()) MisyuListHyouzi();
}

}  // namespace

bool OpenIntoCare(const QString& dataName, const QString& path, bool exclusive, const QStringList& customerNames) {
    // Must happen before the file is replaced, because the display state is written through the
    // connection that is open now and belongs to that file.
    if (CareFile().isOpen()) CareHyouziSave();
    // A window that is not on screen yet comes up normal.
    if (!care::loaded() || !care::instance().isVisible()) CareWinState = 0;

    // The first callback sets the window up on the new file; the second takes it down again, so
    // that no window or data name is left without a file behind it.
    return common::openReplacing(
        CareFile(), dataName, path, exclusive, [&customerNames] { setUpWindow(customerNames); },
        [] {
            CareDataName.clear();
            care::instance().unload();
        });
}

// Each number is a separate query made at the time of the call, so the repair file must already be
// open, and the finished text does not follow later changes.
QString CareNotice() {
    const QString gap = QStringLiteral("\r\n\r\n");
    QString text = QStringLiteral("■　お　知　ら　せ　■");
    text += gap + QStringLiteral("続行中の修理： ") + QString::number(ZokkoCareCount()) + QStringLiteral(" 件（持込 ");
    text += QString::number(ZokkoMotikomiCount()) + QStringLiteral(" 件/出張 ") + QString::number(ZokkoSyuttyoCount()) +
            QStringLiteral(" 件）");
    text += gap + QStringLiteral("未収件数： ") + QString::number(MisyuCount()) + QStringLiteral(" 件");
    text += gap + QStringLiteral("今日の予定数： ") + QString::number(YoteiTodayCount()) + QStringLiteral(" 件");
    text += gap + QStringLiteral("一覧は印刷にて確認出来ます。");
    return text;
}

// Hands over functions only and creates no window: the lambdas reach the window and CareWinState
// when they are called, so they use the state of that moment.
void registerCareWindow() {
    shell::SideWindow w;
    w.file = &CareFile();
    w.openFile = &OpenIntoCare;
    w.windowVisible = &shell::windowVisibleOf<care>;
    // Shown in the state it had when the user left it for the customer window
    // (normal for a file just opened).
    w.showWindow = [] {
        care& c = care::instance();
        c.showModeless();
        shell::setWindowStateNumber(c, CareWinState);
        c.raise();
        c.activateWindow();
    };
    w.restoreWindow = [] { return shell::restoreWindowOf<care>(CareWinState); };
    w.notice = &CareNotice;
    shell::registerSideWindow(common::Side::Repair, std::move(w));
}

}  // namespace Module3
