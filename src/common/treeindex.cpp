#include "common/treeindex.h"

#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "common/datacore.h"
#include "common/listengine.h"
#include "platform/core/codepage.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"

namespace common {

QString doubleQuotes(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // A quote that the code page stores in one byte is the SQL quote.
        if (c == QLatin1Char('\'') && core::toCp932(QString(c)).size() == 1) out += QLatin1Char('\'');
        out += c;
    }
    return out;
}

bool searchTextAccepted(QLineEdit* box) {
    const QString text = box->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).category() != QChar::Other_Control) continue;
        message(QStringLiteral("検索する文字に使えない文字（%1）が含まれています。"
                               "取り除いてから検索して下さい。")
                    .arg(ui::characterName(text.at(i))),
                ui::Exclamation);
        box->setFocus();
        box->setSelection(static_cast<int>(i), 1);
        return false;
    }
    return true;
}

bool likePatternOk(db::Connection& cn, const QString& pattern) {
    // The settings row always exists, so the pattern is compiled once against it;
    // a list query over an empty table would never look at the pattern at all.
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT count(*) AS ma1 FROM 設定 WHERE 'a' Like '") + doubleQuotes(pattern) +
                    QStringLiteral("'"),
                cn);
        rs.close();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

QStringList recentDayTexts() {
    QStringList out;
    const QDate today = QDate::currentDate();
    for (int i = 0; i <= 6; ++i) out << db::dateText(today.addDays(-i));
    return out;
}

QString RecentRange::condition(const QString& column) const {
    return QStringLiteral("(") + column + QStringLiteral(" BETWEEN #") + later + QStringLiteral("# AND #") + earlier +
           QStringLiteral("#) ");
}

QString RecentRange::caption() const { return later.left(10) + QStringLiteral(" ～ ") + earlier.left(10) + QStringLiteral(" 更新"); }

RecentRange recentRange(int days) {
    const QDate today = QDate::currentDate();
    const QString form = QStringLiteral("yyyy/MM/dd");
    return {today.toString(form) + QStringLiteral(" 23:59:59"),
            today.addDays(-days).toString(form) + QStringLiteral(" 00:00:00")};
}

std::vector<SavedSearch> readSavedSearches(db::Connection& cn) {
    std::vector<SavedSearch> out;
    db::Recordset rs;
    try {
        rs.open(QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位"), cn);
        while (!rs.eof()) {
            out.push_back({rs.field(QStringLiteral("種別")).toString(), rs.field(QStringLiteral("文字列")).toString()});
            rs.moveNext();
        }
        rs.close();
    } catch (const std::exception& e) {
        reportError(e);
        if (rs.isOpen()) rs.close();
    }
    return out;
}

QIcon treeImage(int n) {
    QStyle* s = QApplication::style();
    // Even pictures stand for groups, odd ones for what a group holds.
    const QStyle::StandardPixmap picture =
        n == 1 ? QStyle::SP_ComputerIcon : n % 2 == 0 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon;
    // The style reads its picture files anew for every icon asked of it, and the
    // trees ask for one per node whenever a file is opened: each icon is asked
    // once and kept on the style (it goes with the style).
    const QByteArray key = "varloTreeImage" + QByteArray::number(static_cast<int>(picture));
    QVariant kept = s->property(key.constData());
    if (!kept.isValid()) {
        kept = QVariant::fromValue(s->standardIcon(picture));
        s->setProperty(key.constData(), kept);
    }
    return kept.value<QIcon>();
}

ui::TreeNode addTreeNode(ui::TreeView& tree, int parentIndex, const QString& text, int image) {
    ui::TreeNode node = parentIndex == 0 ? tree.add(text) : tree.addChild(parentIndex, text);
    node.setIcon(treeImage(image));
    return node;
}

void makeVisible(const ui::TreeNode& node) {
    for (ui::TreeNode p = node.parent(); p; p = p.parent()) p.setExpanded(true);
}

void collapseTree(ui::TreeView& tree) {
    for (int i = 2; i <= tree.count(); ++i) tree.node(i).setExpanded(false);
}

void expandTree(ui::TreeView& tree) {
    for (int i = tree.count(); i >= 2; --i) {
        ui::TreeNode n = tree.node(i);
        if (n.childCount() > 0) n.setExpanded(true);
    }
}

void emptyLogList(PagedList& logList, QLabel* heading) {
    const PagedListControls& c = logList.controls();
    heading->setText(QStringLiteral("ログ"));
    heading->setToolTip(QStringLiteral("ログ"));
    c.list->clear();
    c.total->setText(QStringLiteral("合計:0"));
    if (logList.pagedMode()) {
        bool* busy = logList.config().busy;
        if (busy) *busy = true;
        c.scroll->setMax(1);
        c.scroll->setMin(1);
        c.scroll->setValue(1);
        c.current->setText(QStringLiteral("現在:0"));
        c.pages->setText(QStringLiteral("最大:0"));
        if (busy) *busy = false;
    }
}

}  // namespace common
