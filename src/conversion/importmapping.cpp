// How the previous version's customer and repair tables become this version's
// rows. Values pass as their text forms (a Null as the empty text), the way the
// previous version joined each value to an empty text; the new file's columns
// convert them (digit text into number columns, anything else refused).
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "conversion/import.h"
#include "platform/mdb/reader.h"

namespace conversion {

namespace {

const QString kDisplayed = QStringLiteral("する");
const QString kCrLf = QStringLiteral("\r\n");

// The number an old ID column holds, for matching and ordering rows the way the
// previous version's queries compared numbers ("3" and "3.0" are one ID).
// Text that is no number keeps its own form and never matches a number.
QString idKey(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return QStringLiteral("\x01") + t;
    if (d == std::floor(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

// The rows in ascending order of a numeric column (ORDER BY), Nulls and texts
// that are no number first, as the previous version's database sorted them.
QList<mdb::Row> sortedBy(QList<mdb::Row> rows, QStringView column) {
    struct Keyed {
        bool number;
        double value;
        qsizetype at;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        bool ok = false;
        const double d = rows[i].text(column).trimmed().toDouble(&ok);
        keys.push_back({ok && std::isfinite(d), ok ? d : 0.0, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.number != b.number) return !a.number;
        return a.number && a.value < b.value;
    });
    QList<mdb::Row> out;
    out.reserve(rows.size());
    for (const Keyed& k : keys) out.append(rows[k.at]);
    return out;
}

// The rows of a table by the ID in `column`, each group in the order of `orderColumn`:
// what "select * from t where column = <id> ORDER BY orderColumn" gave per parent.
QHash<QString, QList<mdb::Row>> groupedBy(const QList<mdb::Row>& rows, QStringView column, QStringView orderColumn) {
    QHash<QString, QList<mdb::Row>> groups;
    for (const mdb::Row& r : sortedBy(rows, orderColumn)) groups[idKey(r.text(column))].append(r);
    return groups;
}

// Whether an old ID can name a row of the new file: a whole number in the range
// of the new ID columns. An empty (Null) ID or text names nothing.
bool usableId(const QString& text) {
    const QString k = idKey(text);
    if (k.startsWith(QLatin1Char('\x01'))) return false;
    bool ok = false;
    const qint64 v = k.toLongLong(&ok);
    return ok && v >= -2147483648LL && v <= 2147483647LL;
}

// Collects the rows left out, with the words the list gives them.
struct LeftOut {
    std::vector<ImportNote>* notes;
    // The first of the row's ID columns that names nothing, or "" when all can.
    static QString badId(const mdb::Row& r, std::initializer_list<const char*> ids) {
        for (const char* c : ids)
            if (!usableId(r.text(QString::fromUtf8(c)))) return QString::fromUtf8(c);
        return {};
    }
    void add(const char* table, const mdb::Row& r, const char* idColumn, const QString& column, const QString& done) {
        if (!notes) return;
        ImportNote n;
        n.table = QString::fromUtf8(table);
        n.oldId = r.text(QString::fromUtf8(idColumn));
        n.column = column;
        n.oldValue = column.isEmpty() ? QString() : r.text(column);
        n.done = done;
        n.leftOut = true;
        notes->push_back(n);
    }
    // Leaves the row out when one of its IDs names nothing; true when it did.
    bool badRow(const char* table, const mdb::Row& r, const char* idColumn, std::initializer_list<const char*> ids) {
        const QString bad = badId(r, ids);
        if (bad.isEmpty()) return false;
        add(table, r, idColumn, bad,
            r.text(bad).trimmed().isEmpty() ? QStringLiteral("IDが空のため取り込みませんでした")
                                            : QStringLiteral("IDが数値でないため取り込みませんでした"));
        return true;
    }
    void orphan(const char* table, const mdb::Row& r, const char* idColumn, const char* parentColumn, const QString& parent) {
        add(table, r, idColumn, QString::fromUtf8(parentColumn),
            QStringLiteral("%1がないため取り込みませんでした").arg(parent));
    }
};

NewTable newTable(const char* table, const char* part, const char* idColumn, const QStringList& columns) {
    NewTable t;
    t.table = QString::fromUtf8(table);
    t.part = QString::fromUtf8(part);
    t.idColumn = QString::fromUtf8(idColumn);
    t.columns = columns;
    return t;
}

// Old columns taken as they are, one new column each.
QList<db::Value> texts(const mdb::Row& r, const QStringList& oldColumns) {
    QList<db::Value> v;
    v.reserve(oldColumns.size());
    for (const QString& c : oldColumns) v.append(r.text(c));
    return v;
}

// The first row of a table with no row order, or nullptr when it has none.
const mdb::Row* firstRow(const QList<mdb::Row>& rows) { return rows.isEmpty() ? nullptr : &rows.first(); }

// The free items both sides carry over: per owner the non-empty values of
// 自由項目01 to 0n, then one template row (owner 0, empty content) per item; and
// the n names of the old 設定's 項目01 to 0n, all shown and printed. An old 設定
// without a row gives the items with empty names.
struct FreeItems {
    NewTable contents;
    NewTable names;
    int count;

    FreeItems(const char* ownerColumn, int n)
        : contents(newTable("項目内容", "項目内容", ownerColumn,
                            {QString::fromUtf8(ownerColumn), QStringLiteral("項目ID"), QStringLiteral("内容識別ID"),
                             QStringLiteral("項目内容")})),
          names(newTable("自由項目名", "自由項目名", "項目ID",
                         {QStringLiteral("項目ID"), QStringLiteral("項目識別ID"), QStringLiteral("項目名"),
                          QStringLiteral("順位"), QStringLiteral("通常表示"), QStringLiteral("印字表示")})),
          count(n) {}

    static QString itemColumn(const char* prefix, int k) {
        return QString::fromUtf8(prefix) + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
    }

    void addOwner(const mdb::Row& r, const QString& ownerId) {
        for (int k = 1; k <= count; ++k) {
            const QString value = r.text(itemColumn("自由項目", k));
            if (!value.isEmpty()) contents.rows.append({ownerId, k, 0, value});
        }
    }

    void finish(const QList<mdb::Row>& settings) {
        const mdb::Row* s = firstRow(settings);
        for (int k = 1; k <= count; ++k) {
            contents.rows.append({0, k, 0, QString()});
            names.rows.append({k, 0, s ? s->text(itemColumn("項目", k)) : QString(), k, kDisplayed, kDisplayed});
        }
    }
};

}  // namespace

std::vector<NewTable> customerImportRows(const mdb::Reader& old, std::vector<ImportNote>* leftOutNotes) {
    const QList<mdb::Row> customers = sortedBy(old.rows(u"ユーザー"), u"ユーザーID");
    const QList<mdb::Row> allSubjects = sortedBy(old.rows(u"件名"), u"件名ID");
    const QList<mdb::Row> allLogs = sortedBy(old.rows(u"ログ"), u"ログID");
    const auto subjects = groupedBy(allSubjects, u"ユーザーID", u"件名ID");
    const auto logs = groupedBy(allLogs, u"件名ID", u"ログID");
    LeftOut out{leftOutNotes};
    const QList<mdb::Row> settings = old.rows(u"設定");

    NewTable users = newTable(
        "ユーザー", "ユーザー", "ユーザーID",
        {QStringLiteral("ユーザーID"), QStringLiteral("表示名フリガナ"), QStringLiteral("表示名"),
         QStringLiteral("ユーザー名フリガナ"), QStringLiteral("ユーザー名"), QStringLiteral("自宅TEL"),
         QStringLiteral("自宅FAX"), QStringLiteral("自宅住所"), QStringLiteral("会社名フリガナ"), QStringLiteral("会社名"),
         QStringLiteral("部署"), QStringLiteral("会社TEL"), QStringLiteral("会社FAX"), QStringLiteral("会社住所"),
         QStringLiteral("E-MAIL"), QStringLiteral("URL"), QStringLiteral("備考"), QStringLiteral("ユーザー識別ID")});
    // The old file's names, in the order of the columns above.
    const QStringList userColumns{
        QStringLiteral("ユーザーID"), QStringLiteral("表示ふりがな"), QStringLiteral("表示名"),
        QStringLiteral("ユーザー名フリガナ"), QStringLiteral("ユーザー名"), QStringLiteral("自宅TEL"),
        QStringLiteral("自宅FAX"), QStringLiteral("自宅住所"), QStringLiteral("会社名フリガナ"), QStringLiteral("会社名"),
        QStringLiteral("部署"), QStringLiteral("会社TEL"), QStringLiteral("会社FAX"), QStringLiteral("会社住所"),
        QStringLiteral("E-MAIL"), QStringLiteral("URL"), QStringLiteral("備考")};
    NewTable subjectRows = newTable("件名", "件名", "件名ID",
                                    {QStringLiteral("ユーザーID"), QStringLiteral("件名ID"), QStringLiteral("登録日"),
                                     QStringLiteral("件名"), QStringLiteral("備考"), QStringLiteral("判定"),
                                     QStringLiteral("件名識別ID")});
    const QStringList subjectColumns{QStringLiteral("ユーザーID"), QStringLiteral("件名ID"), QStringLiteral("登録日"),
                                     QStringLiteral("件名"), QStringLiteral("備考"), QStringLiteral("判定")};
    NewTable logRows = newTable("ログ", "ログ", "ログID",
                                {QStringLiteral("ユーザーID"), QStringLiteral("件名ID"), QStringLiteral("ログID"),
                                 QStringLiteral("登録日"), QStringLiteral("記録者"), QStringLiteral("Rログ"),
                                 QStringLiteral("ログ識別ID")});
    const QStringList logColumns{QStringLiteral("ユーザーID"), QStringLiteral("件名ID"), QStringLiteral("ログID"),
                                 QStringLiteral("登録日"), QStringLiteral("記録者"), QStringLiteral("ログ")};
    FreeItems free("ユーザーID", 5);

    // Subjects go with the customer whose ID they name, logs with the subject whose
    // ID they name; rows without such a parent stay behind, and are listed.
    QSet<QString> keptCustomers, keptSubjects;
    for (const mdb::Row& c : customers) {
        if (out.badRow("ユーザー", c, "ユーザーID", {"ユーザーID"})) continue;
        const QString userId = c.text(u"ユーザーID");
        keptCustomers.insert(idKey(userId));
        users.rows.append(texts(c, userColumns) << db::Value(0));
        free.addOwner(c, userId);
        for (const mdb::Row& s : subjects.value(idKey(userId))) {
            if (out.badRow("件名", s, "件名ID", {"件名ID"})) continue;
            keptSubjects.insert(idKey(s.text(u"件名ID")));
            subjectRows.rows.append(texts(s, subjectColumns) << db::Value(0));
            for (const mdb::Row& l : logs.value(idKey(s.text(u"件名ID")))) {
                if (out.badRow("ログ", l, "ログID", {"ログID", "ユーザーID"})) continue;
                logRows.rows.append(texts(l, logColumns) << db::Value(0));
            }
        }
    }
    for (const mdb::Row& s : allSubjects)
        if (!keptCustomers.contains(idKey(s.text(u"ユーザーID")))) out.orphan("件名", s, "件名ID", "ユーザーID", QStringLiteral("顧客"));
    for (const mdb::Row& l : allLogs)
        if (!keptSubjects.contains(idKey(l.text(u"件名ID")))) out.orphan("ログ", l, "ログID", "件名ID", QStringLiteral("件名"));
    free.finish(settings);
    return {users, subjectRows, logRows, free.contents, free.names};
}

std::vector<NewTable> repairImportRows(const mdb::Reader& old, std::vector<ImportNote>* leftOutNotes) {
    const QList<mdb::Row> repairs = sortedBy(old.rows(u"修理"), u"修理ID");
    const QList<mdb::Row> allLogs = sortedBy(old.rows(u"修理ログ"), u"修理ログID");
    const auto logs = groupedBy(allLogs, u"修理ID", u"修理ログID");
    LeftOut out{leftOutNotes};
    QSet<QString> keptRepairs;
    const QList<mdb::Row> settings = old.rows(u"設定");
    const QList<mdb::Row> makers = sortedBy(old.rows(u"修理先"), u"修理先ID");
    const QList<mdb::Row> company = old.rows(u"自社");

    NewTable repairRows = newTable(
        "修理", "修理", "修理ID",
        {QStringLiteral("修理ID"), QStringLiteral("修理識別ID"), QStringLiteral("区分"), QStringLiteral("状況"),
         QStringLiteral("受付日"), QStringLiteral("受付者"), QStringLiteral("お客様名"), QStringLiteral("自宅TEL"),
         QStringLiteral("自宅住所"), QStringLiteral("会社名"), QStringLiteral("会社TEL"), QStringLiteral("会社住所"),
         QStringLiteral("メーカー名"), QStringLiteral("品名"), QStringLiteral("型番"), QStringLiteral("シリアル"),
         QStringLiteral("付属品"), QStringLiteral("見積納期"), QStringLiteral("故障内容"), QStringLiteral("担当者"),
         QStringLiteral("受付番号"), QStringLiteral("有無償"), QStringLiteral("処置内容"), QStringLiteral("入金"),
         QStringLiteral("備考")});
    NewTable logRows = newTable("修理ログ", "ログ", "修理ログID",
                                {QStringLiteral("修理ID"), QStringLiteral("修理ログ識別ID"), QStringLiteral("修理ログID"),
                                 QStringLiteral("記録日"), QStringLiteral("記録者"), QStringLiteral("ログ")});
    NewTable makerRows = newTable(
        "修理先", "修理先（メーカ）", "修理先ID",
        {QStringLiteral("修理先ID"), QStringLiteral("修理先識別ID"), QStringLiteral("メーカー名"), QStringLiteral("住所"),
         QStringLiteral("TEL"), QStringLiteral("FAX"), QStringLiteral("E-MAIL"), QStringLiteral("担当者"),
         QStringLiteral("処理方法"), QStringLiteral("決済方法"), QStringLiteral("備考")});
    const QStringList companyColumns{QStringLiteral("自社名"), QStringLiteral("自社住所"), QStringLiteral("自社TEL"),
                                     QStringLiteral("自社FAX"), QStringLiteral("自社MAIL"), QStringLiteral("自社URL")};
    NewTable companyRow = newTable("自社", "自社", "自社ID", companyColumns);
    companyRow.overwritesRowOne = true;
    FreeItems free("修理ID", 3);

    for (const mdb::Row& r : repairs) {
        if (out.badRow("修理", r, "修理ID", {"修理ID"})) continue;
        const QString id = r.text(u"修理ID");
        keptRepairs.insert(idKey(id));
        auto t = [&r](const char* column) { return db::Value(r.text(QString::fromUtf8(column))); };
        // The old parts text, cost and price survive as three labelled lines.
        const QString note = QStringLiteral("交換部品:") + r.text(u"交換部品") + kCrLf + QStringLiteral("仕切:") +
                             r.text(u"仕切") + kCrLf + QStringLiteral("売値:") + r.text(u"売値");
        repairRows.rows.append({id, 0, QStringLiteral("持込"), t("判定"), t("受付日"), QString(), t("お客様名"),
                                t("自宅TEL"), t("自宅住所"), t("会社名"), t("会社TEL"), t("会社住所"), t("メーカー名"),
                                QString(), t("型番"), t("ｼﾘｱﾙ"), t("付属品"), t("見積納期"), t("故障内容"), t("担当者"),
                                t("メーカー受付番号"), t("有償無償"), t("修理処置内容"), t("入金"), note});
        free.addOwner(r, id);
        for (const mdb::Row& l : logs.value(idKey(id))) {
            if (out.badRow("修理ログ", l, "修理ログID", {"修理ログID"})) continue;
            logRows.rows.append({l.text(u"修理ID"), 0, l.text(u"修理ログID"), l.text(u"記録日"), l.text(u"記録者"),
                                 l.text(u"ログ")});
        }
    }
    for (const mdb::Row& l : allLogs)
        if (!keptRepairs.contains(idKey(l.text(u"修理ID")))) out.orphan("修理ログ", l, "修理ログID", "修理ID", QStringLiteral("修理"));
    free.finish(settings);
    for (const mdb::Row& m : makers) {
        if (out.badRow("修理先", m, "修理先ID", {"修理先ID"})) continue;
        makerRows.rows.append({m.text(u"修理先ID"), 0, m.text(u"メーカー名"), m.text(u"住所"), m.text(u"TEL"),
                               m.text(u"FAX"), m.text(u"E-MAIL"), m.text(u"担当者"), m.text(u"処理方法"),
                               m.text(u"決済方法"), m.text(u"備考")});
    }
    // An old file without shop details leaves the template's row as it is.
    if (const mdb::Row* c = firstRow(company)) companyRow.rows.append(texts(*c, companyColumns));
    return {repairRows, logRows, free.contents, free.names, makerRows, companyRow};
}

}  // namespace conversion
