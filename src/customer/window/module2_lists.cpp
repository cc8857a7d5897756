/*
 * Runs the customer window's three lists and sets the window up for a newly opened file. Tree
 * clicks, searches and selections change the shared SQL parts; the query procedures join those
 * parts into a statement, and the row specs say which fields make up a row's key, text, columns
 * and colour. OpenIntoKokyaku saves the old file's window state, then replaces the file and has
 * setUpWindow load the settings, reset the parts and refill the window. The notice text takes its
 * count of open subjects from the subject list when that list shows exactly those.
 */
#include "customer/window/module2_lists.h"

#include <QDate>

#include "common/datacore.h"
#include "common/mainframe.h"
#include "customer/window/kokyaku.h"
#include "customer/window/kokyaku_trees.h"
#include "customer/window/module2_yotei.h"
#include "shell/dopen.h"
#include "shell/module1.h"
#include "shell/listquery.h"

namespace Module2 {

long KyakuPageSize = 0, KenPageSize = 0, RogPageSize = 0;
// The addresses of these flags are handed out by choices(), one per list in list order.
bool KyakuListBusy = false, KenListBusy = false, RogListBusy = false;
// Set back to 0 when the window is shown in its normal state; restoreWindow passes it on to bring
// the window back.
int KyakuWinState = 0;

namespace {

kokyaku& window() { return kokyaku::instance(); }

// Holds pointers into the window and to the busy flags, so the result is for use at once and must
// not outlive the window. Each group follows the list order: customers, subjects, logs.
common::ListChoices choices(kokyaku& k) {
    return {{&k.optKokya, &k.optKen, &k.optRog}, &k.chksyosai, {&KyakuListBusy, &KenListBusy, &RogListBusy}};
}

void runQuery(int list, const QString& sql) { Module1::ListQuery(window().list(list), sql); }

// Today as the subject dates are stored, worked out once per day.
const QString& todayText() {
    // Starts as a null date, which never equals today, so the first call always works out the
    // text. After midnight the next call does so again.
    static QDate day;
    static QString text;
    const QDate now = QDate::currentDate();
    if (now != day) {
        day = now;
        text = db::dateText(now);
    }
    return text;
}

}  // namespace

void ListSqlStart() {
    KyakuSqlSelect = QStringLiteral("SELECT ユーザー.* FROM ユーザー");
    // The condition on ID 0 gives a valid statement for an empty start: customers appear once a
    // tree node or a search replaces it.
    KyakuSqlWhere = QStringLiteral(" WHERE ユーザー.ﾕｰｻﾞｰID = 0");
    // 備考 and 更新日時 get new names because ユーザー.* brings in columns of the same names. KenRowSpec
    // reads them as 件備考 and 件更新日時.
    KenSqlSelect = QStringLiteral("SELECT ") + QStringLiteral("件名.件名更新ID ,") + QStringLiteral("件名.件名ID ,") +
                   QStringLiteral("件名.件名識別ID ,") + QStringLiteral("件名.登録日 ,") +
                   QStringLiteral("件名.予定日 ,") + QStringLiteral("件名.件名 ,") +
                   QStringLiteral("件名.備考 as 件備考 ,") + QStringLiteral("件名.判定 , ") +
                   QStringLiteral("件名.K印字 , ") + QStringLiteral("件名.更新日時 as 件更新日時 , ") +
                   QStringLiteral("ユーザー.* ") + QStringLiteral("FROM ") + QStringLiteral("ユーザー ") +
                   QStringLiteral("INNER JOIN ") + QStringLiteral("件名 ") + QStringLiteral("ON ") +
                   QStringLiteral("(ユーザー.ﾕｰｻﾞｰ識別ID = 件名.件名識別ID) ") + QStringLiteral("AND ") +
                   QStringLiteral("(ユーザー.ﾕｰｻﾞｰID = 件名.ﾕｰｻﾞｰID) ");
    KenSqlWhere.clear();
    // With KenSqlWhere empty the statement reads select, " WHERE", " 件名.判定 = '続行'", then the
    // order. openSubjectCount compares against these two texts, so change them in both places.
    KenSqlJoin = QStringLiteral(" WHERE");
    KenSqlHantei = QStringLiteral(" 件名.判定 = '続行'");
    RogSqlSelect = QStringLiteral("SELECT * FROM ログ ");
    // Like the customer condition, this leaves the log list empty until a subject is chosen or the
    // logs are searched.
    RogSqlWhere = QStringLiteral(" WHERE 件名ID = 0 ");
    // A 最近更新 list belongs to the file it was chosen in.
    KyakuCustomOn = false;
    KenCustomOn = false;
}

// ---- list configurations ---------------------------------------------------------

common::ListRowSpec KyakuRowSpec() {
    common::ListRowSpec s;
    // The order of the key fields is the order of the parts in a row's key, and code that splits a
    // key counts on the positions.
    s.keyFields = {QStringLiteral("ユーザー更新ID"), QStringLiteral("ユーザー識別ID"), QStringLiteral("ユーザーID"),
                   QStringLiteral("更新日時")};
    s.textField = [] { return QStringLiteral("表示名"); };
    s.subItemFields = {QStringLiteral("自宅TEL"), QStringLiteral("会社TEL"), QStringLiteral("E-MAIL")};
    s.checkField = QStringLiteral("Y印字");
    return s;
}

common::ListRowSpec KenRowSpec() {
    common::ListRowSpec s;
    // RogListForSelectedSubject takes part 1 (件名識別ID) and part 3 (件名ID) of this key by position,
    // so a field added or moved before them would make it load the wrong logs.
    s.keyFields = {QStringLiteral("件名更新ID"), QStringLiteral("件名識別ID"), QStringLiteral("ユーザーID"),
                   QStringLiteral("件名ID"), QStringLiteral("件更新日時")};
    // A function rather than a fixed name, so that the field follows setting 39 as it stands when
    // the list asks for it.
    s.textField = [] { return SetteiValues[39] == 0 ? QStringLiteral("登録日") : QStringLiteral("予定日"); };
    s.subItemFields = {QStringLiteral("表示名"), QStringLiteral("件名"), QStringLiteral("件備考"),
                       QStringLiteral("判定")};
    s.checkField = QStringLiteral("K印字");
    // Read in addition to the shown columns, because the colour needs 予定日 even when the first
    // column shows 登録日.
    s.extraFields = {QStringLiteral("予定日")};
    // Copied into the colour function as a plain number, since s itself is gone once the spec has
    // been returned.
    const int due = s.extraIndex(0);
    // Subjects due today are green, overdue ones red, unless 件名予定強調 is off.
    s.color = [due](const common::RowReader& row, int alternating) {
        // With the setting off zero, or with no 予定日, the row keeps the alternating colour it was
        // given.
        if (SetteiValues[40] != 0) return alternating;
        const QString date = row.text(due);
        if (date.isEmpty()) return alternating;
        const QString& today = todayText();
        if (date == today) return common::kColorGreen;
        // Compares texts, not dates, which is right only while both are written year first with
        // leading zeros: "2024/05/09" sorts before "2024/05/10" and turns red.
        if (date < today) return common::kColorRed;
        return alternating;
    };
    return s;
}

common::ListRowSpec RogRowSpec() {
    common::ListRowSpec s;
    // Holds the IDs of the log, its customer and its subject, with 更新日時 last as in the other two
    // keys.
    s.keyFields = {QStringLiteral("ログ更新ID"), QStringLiteral("ログ識別ID"), QStringLiteral("ユーザーID"),
                   QStringLiteral("件名ID"), QStringLiteral("ログID"), QStringLiteral("更新日時")};
    s.textField = [] { return QStringLiteral("登録日"); };
    s.subItemFields = {QStringLiteral("記録者"), QStringLiteral("Rログ")};
    return s;
}

// ---- the three lists ------------------------------------------------------------------

void KyakuListQuery() {
    // A custom statement replaces everything, the sort order included. Otherwise the parts are
    // joined with nothing between them, so each has to bring its own spaces.
    runQuery(0, KyakuCustomOn ? KyakuCustomSql : KyakuSqlSelect + KyakuSqlWhere + KyakuSqlOrder + KyakuSqlOrder2);
}
void KyakuListClose() { window().list(0).close(); }
void KyakuListPage() { window().list(0).page(); }
void KyakuListHyouzi() { window().list(0).fill(); }

void KenListQuery() {
    // KenSqlWhere comes before KenSqlJoin: a search puts its whole condition in the first and
    // empties the other two, while the start state leaves the first empty.
    runQuery(1, KenCustomOn ? KenCustomSql
                            : KenSqlSelect + KenSqlWhere + KenSqlJoin + KenSqlHantei + KenSqlOrder + KenSqlOrder2);
}
void KenListClose() { window().list(1).close(); }
void KenListPage() { window().list(1).page(); }
void KenListHyouzi() { window().list(1).fill(); }

// The log list has no custom statement; its parts always apply.
void RogListQuery() { runQuery(2, RogSqlSelect + RogSqlWhere + RogSqlOrder + RogSqlOrder2); }
void RogListClose() { window().list(2).close(); }
void RogListPage() { window().list(2).page(); }
void RogListHyouzi() { window().list(2).fill(); }

void RogListForSelectedSubject() {
    kokyaku& k = window();
    const ui::ListItem subject = k.ListView2->selectedItem();
    // Without a selected subject the logs on show and their heading stay as they are.
    if (!subject) return;
    Module1::KeyParts = subject.key().split(QLatin1Char('-'));
    // A subject key starting "12-3-45-678" gives " WHERE 件名ID =678 and ログ識別ID=3". Both IDs are
    // needed to name one subject.
    RogSqlWhere = QStringLiteral(" WHERE 件名ID =") + Module1::KeyParts.value(3) + QStringLiteral(" and ログ識別ID=") +
                  Module1::KeyParts.value(1);
    RogListClose();
    RogListQuery();
    RogListHyouzi();
    const QString title = subject.subItem(2) + QStringLiteral(" のログ");
    k.lblRohyozi->setText(title);
    k.lblRohyozi->setToolTip(title);
}

// ---- window state -------------------------------------------------------------------

void KokyakuSetteiApply() {
    kokyaku& k = window();
    // When there is no state to apply, the tab, markers and list choices stay as they are.
    if (const auto state = KokyakuSetteiState()) {
        k.SSTab1->setTab(SetteiValues[common::setting::kInitialTab]);
        // Read back from the control, so that the markers match the tab really in front.
        const int tab = k.SSTab1->tab();
        k.setMarker(1, tab == 1);
        k.setMarker(2, tab == 2);
        common::applyListChoices(choices(k), *state);
    }
    // Outside the condition because the heading depends on setting 39, not on whether a window
    // state is restored.
    k.ListView2->setColumnText(1, KenListFirstHeader());
}

// Writes through the open connection, so it has to run before the file is closed.
void KokyakuHyouziSave() {
    kokyaku& k = window();
    const common::WindowState s = common::listChoices(choices(k));
    HyouziSetteiSave(k.SSTab1->tab(), s.displayModes, s.detailBoxes);
}

// ---- opening a file --------------------------------------------------------------------

namespace {

void setUpWindow(const QStringList& customerNames) {
    kokyaku& k = window();
    // Comes first because later steps read the values: setting 18 just below, setting 39 for the
    // heading and the subject rows.
    SetteiLoad();
    // Has to come before the queries at the end, or they would still use the conditions chosen in
    // the previous file.
    ListSqlStart();
    SortOrderSet();
    k.setCaption(DataName);
    k.hizuke->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    // The week schedule pane shows while 予定表示 is 0; its days and entries are the pane's own.
    YoteiPaneSet();
    k.KokyakuLayout();
    if (SetteiValues[18] == 0) YoteiPaneLayout();
    KokyakuSetteiApply();
    TreeIndexBuild();
    // Customers and logs are only cleared and their queries run without a fill, as the start
    // conditions leave them empty. The subject list alone is filled.
    k.ListView1->clear();
    k.ListView3->clear();
    RogSearchOn = false;
    k.cboSiyo->clear();
    // The names are added to what the box holds, so without the clear above they would pile up
    // with each file opened.
    k.cboSiyo->addItems(customerNames);
    KyakuListQuery();
    KenListQuery();
    KenListHyouzi();
    RogListQuery();
    // The files page shows the files of a subject chosen in the file open before (a
    // kept layout leaves it on show): the new file's subject list shows instead.
    if (k.SSTab1->tab() == 2) k.SSTab1->setTab(1);
}

}  // namespace

bool OpenIntoKokyaku(const QString& dataName, const QString& path, bool exclusive, const QStringList& customerNames) {
    // Must come before the replacement: the state belongs in the settings row of the file still
    // open. On the first open there is nothing to save.
    if (KyakuFile().isOpen()) KokyakuHyouziSave();

    // The first function holds customerNames by reference and so may run only while this call
    // lasts. The second empties DataName and unloads the window.
    return common::openReplacing(
        KyakuFile(), dataName, path, exclusive, [&customerNames] { setUpWindow(customerNames); },
        [] {
            DataName.clear();
            kokyaku::instance().unload();
        });
}

namespace {

// The open subjects' count. When the subject list shows exactly them (as it does
// after an open) its count is this count: a large file's open subjects are then
// not joined to their customers a second time.
qint32 openSubjectCount() {
    const bool listShowsThem = !KenCustomOn && KenSqlWhere.isEmpty() && KenSqlJoin == QStringLiteral(" WHERE") &&
                               KenSqlHantei == QStringLiteral(" 件名.判定 = '続行'");
    // The list may have no recordset or a closed one; the count then comes from the database.
    const db::Recordset* rs = window().list(1).recordset();
    if (listShowsThem && rs && rs->isOpen()) return static_cast<qint32>(rs->recordCount());
    return ZokkoKenCount();
}

}  // namespace

// Two of the counts always query the database, so a customer file has to be open.
QString KokyakuNotice() {
    const QString gap = QStringLiteral("\r\n\r\n");
    QString text = QStringLiteral("■　お　知　ら　せ　■");
    text += gap + QStringLiteral("続行中の件名： ") + QString::number(openSubjectCount()) + QStringLiteral(" 件");
    text += gap + QStringLiteral("今月終了リース件数： ") + QString::number(RisuEndCount()) + QStringLiteral(" 件");
    text += gap + QStringLiteral("今日の予定数： ") + QString::number(YoteiTodayCount()) + QStringLiteral(" 件");
    text += gap + QStringLiteral("一覧は印刷にて確認出来ます。");
    return text;
}

void registerKokyakuWindow() {
    shell::SideWindow w;
    // A plain address is enough, as the file object lives as long as the program and stays the
    // same when another file is opened.
    w.file = &KyakuFile();
    w.openFile = &OpenIntoKokyaku;
    w.windowVisible = &shell::windowVisibleOf<kokyaku>;
    w.showWindow = [] {
        kokyaku& k = kokyaku::instance();
        k.showModeless();
        // Removes only the minimized and maximized bits; other state bits stay set. KyakuWinState
        // is then zeroed to match.
        k.setWindowState(k.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        KyakuWinState = 0;
    };
    w.restoreWindow = [] { return shell::restoreWindowOf<kokyaku>(KyakuWinState); };
    w.notice = &KokyakuNotice;
    shell::registerSideWindow(common::Side::Customer, std::move(w));
}

}  // namespace Module2
