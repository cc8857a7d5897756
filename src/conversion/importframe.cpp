#include "conversion/importframe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QObject>
#include <array>
#include <optional>

#include "common/datacore.h"
#include "conversion/convert.h"
#include "conversion/import.h"
#include "platform/ui/desktop.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "shell/catalogue.h"
#include "shell/module1.h"

namespace conversion {

namespace {


// What frames 1 and 2 keep between the choice of the installation, the pick of a
// data file and the import. The previous version kept lock passwords in the
// clear: they stay here, in memory, and never reach a list, a key or the screen.
class ImportState : public QObject {
public:
    explicit ImportState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("importState")); }

    struct SideState {
        QString folder;              // the installation, with its closing "/"
        QStringList lockPasswords;   // per list row (index - 1)
    };
    std::array<SideState, 2> sides;
    // The folder whose data list was listed last, in either frame: both read the
    // previous version's folder.
    QString lastListed;
    QString OldDataName;  // the last pick, whichever list it was made in
    QString OldDataPass;

    SideState& of(common::Side side) { return sides[side == common::Side::Customer ? 0 : 1]; }
};

ImportState& state(convert& f) {
    if (auto* s = f.findChild<ImportState*>(QStringLiteral("importState"), Qt::FindDirectChildrenOnly)) return *s;
    return *new ImportState(&f);
}

// The controls of one import frame.
struct Frame {
    common::Side side;
    ui::ListView* list;
    QPushButton* start;
    int mode;
};

Frame frameOf(convert& f, common::Side side) {
    if (side == common::Side::Customer) return {side, f.ListView1, f.Command4, convert::ImportCustomer};
    return {side, f.ListView2, f.Command6, convert::ImportRepair};
}

int message(const QString& text, int style) { return Module1::ShowMessage(text, style); }

// 選択: the previous version's folder, by its data list main.mdb (which a shop that
// kept only the data folder has too; the dialog shows it in any letter case), then
// the data files that list names. The dialog opens where such a list was found last,
// else in the person's home folder, where a copy of the old folder is likelier than
// in the folder the program runs from (the dialog's own start), whose main.mdb is
// this version's and never the one asked for.
void chooseInstallation(convert& f, common::Side side) {
    const Frame fr = frameOf(f, side);
    ImportState& st = state(f);
    const QString start = st.lastListed.isEmpty() ? QDir::homePath() : st.lastListed;
    const auto chosen = ui::openFileName(QStringLiteral("ヴァルロ２のフォルダの main.mdb を選択して下さい"), start,
                                         QStringLiteral("前のバージョンのデータ一覧 (main.mdb)"));
    if (!chosen || chosen->isEmpty()) return;
    // The folder the chosen file lies in, whatever name was typed in the dialog. It
    // is kept only with the list made from it, so that a pick and its folder agree.
    const QString folder = QFileInfo(*chosen).absolutePath() + QLatin1Char('/');
    // The old catalogue may lie on a slow share: it is read apart from the window,
    // which keeps being painted, with the hourglass and the step on the status line.
    std::vector<PreviousDataFile> files;
    f.setStatus(QStringLiteral("データ一覧を読み込み中"));
    try {
        ui::BusyCursor hourglass;
        ui::runLongWork(QStringLiteral("データコンバート"), QStringLiteral("前のバージョンのデータ一覧を読み込んでいます…"),
                        [&] { files = previousDataFiles(side, folder); });
    } catch (const std::exception& e) {
        f.setStatus(QString());
        Module1::ReportError(e);
        return;
    }
    f.setStatus(QString());
    st.of(side).folder = folder;
    st.lastListed = folder;
    fr.list->clear();
    st.of(side).lockPasswords.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        ui::ListItem item = fr.list->add(QStringLiteral("@") + QString::number(i + 1), files[i].name);
        item.setSubItem(1, files[i].lockPassword.isEmpty() ? QStringLiteral("ﾊﾟｽﾜｰﾄﾞ保護なし")
                                                           : QStringLiteral("ﾊﾟｽﾜｰﾄﾞ保護あり"));
        st.of(side).lockPasswords << files[i].lockPassword;
    }
    if (fr.list->count() > 0) fr.list->setSelectedItem(fr.list->item(1));
    fr.start->setEnabled(false);
}

// A pick in the list: behind its lock password, if it has one.
void pick(convert& f, common::Side side, ui::ListItem item) {
    const Frame fr = frameOf(f, side);
    ImportState& st = state(f);
    st.OldDataName.clear();
    st.OldDataPass.clear();
    if (!item) return;
    const QString lock = st.of(side).lockPasswords.value(item.index() - 1);
    if (!lock.isEmpty()) {
        const auto typed =
            ui::passwordBox(QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"), Module1::MsgTitle);
        if (!typed) {
            fr.start->setEnabled(false);
            return;
        }
        if (*typed != lock) {  // exact: case and width count
            message(QStringLiteral("ﾊﾟｽﾜｰﾄﾞが違います。"), ui::OkOnly | ui::Critical);
            fr.start->setEnabled(false);
            return;
        }
    }
    fr.start->setEnabled(true);
    st.OldDataName = item.text();
    st.OldDataPass = lock;
}

// The name of the new data file: the old one, or another the user types when it
// cannot be used. nullopt: the import does not run.
std::optional<QString> settleName(const Frame& fr, const QString& oldName) {
    NameProblem p = NameProblem::None;
    try {
        p = checkNewDataName(fr.side, oldName);
    } catch (const std::exception& e) {
        Module1::ReportError(e);
        return std::nullopt;
    }
    if (p == NameProblem::None) return oldName;
    const QString ask = p == NameProblem::Clash
                            ? QStringLiteral("同じデータ名が存在します、別の名前を入力して下さい。")
                            : nameProblemText(p) + QStringLiteral("\r\n別の名前を入力して下さい。");
    const auto typed = ui::inputBox(ask, Module1::MsgTitle);
    if (!typed) {
        fr.start->setEnabled(false);
        return std::nullopt;
    }
    try {
        p = checkNewDataName(fr.side, *typed);
    } catch (const std::exception& e) {
        Module1::ReportError(e);
        return std::nullopt;
    }
    switch (p) {
    case NameProblem::None: return *typed;
    case NameProblem::Clash:
        // One more try is a new click of the start button.
        message(QStringLiteral("同じデータ名が存在します。終了します。"), ui::OkOnly | ui::Critical);
        return std::nullopt;
    default:
        message(nameProblemText(p), ui::OkOnly | ui::Critical);
        fr.start->setEnabled(false);
        return std::nullopt;
    }
}

// コンバート開始.
void runImport(convert& f, common::Side side) {
    const Frame fr = frameOf(f, side);
    ImportState& st = state(f);
    // A file an earlier import was killed before registering does not take the name.
    try {
        Module1::settleLeftovers(side);
    } catch (const std::exception& e) {
        Module1::ReportError(e);
        return;
    }
    const auto name = settleName(fr, st.OldDataName);
    if (!name) return;

    f.setStatus(QString());
    f.ProgressBar1->setVisible(true);
    f.ProgressBar1->setValue(0);
    ImportRequest r;
    r.side = side;
    r.installFolder = st.of(side).folder;
    r.oldDataName = st.OldDataName;
    r.oldLockPassword = st.OldDataPass;
    r.newDataName = *name;
    // The import runs apart from the window, which keeps being painted: its steps and
    // the bar reach the window through its event queue.
    r.status = [&f](const QString& s) { QMetaObject::invokeMethod(&f, [&f, s] { f.setStatus(s); }); };
    int shown = -1;
    r.progress = [&f, &shown](int value, int maximum) {
        // Sent when the bar moves by a thousandth, not after every row.
        const int step = maximum > 0 ? int(qint64(value) * 1000 / maximum) : 1000;
        if (step == shown && value != 0) return;
        shown = step;
        QMetaObject::invokeMethod(&f, [&f, value, maximum] {
            QProgressBar* bar = f.ProgressBar1;
            if (bar->maximum() != qMax(1, maximum)) bar->setMaximum(qMax(1, maximum));
            bar->setValue(qMin(value, bar->maximum()));
            bar->repaint();
        });
    };
    ImportResult res;
    {
        ui::BusyCursor hourglass;
        try {
            ui::runLongWork(QStringLiteral("データコンバート"),
                            QStringLiteral("「 %1 」をコンバートしています…").arg(r.oldDataName),
                            [&] { res = importPreviousVersion(r); });
        } catch (const std::exception& e) {
            res.ok = false;
            res.message = common::errorDescription(e);
        }
        // Steps still queued from the work arrive before the outcome shows.
        QCoreApplication::sendPostedEvents(&f);
    }
    f.setStatus(QString());
    f.ProgressBar1->setVisible(false);
    if (!res.ok) {
        message(res.message, ui::OkOnly | ui::Critical);
        return;
    }
    message(res.message, ui::OkOnly | ui::Information);
    f.setStatus(QString());
    f.Frame[fr.mode]->setVisible(false);
    f.setMode(convert::NoMode);
}

}  // namespace

void registerPreviousVersionImport() {
    convert::Hooks& h = convert::hooks();
    h.Command3_Click = [](convert& f) { chooseInstallation(f, common::Side::Customer); };
    h.Command5_Click = [](convert& f) { chooseInstallation(f, common::Side::Repair); };
    h.ListView1_ItemClick = [](convert& f, ui::ListItem item) { pick(f, common::Side::Customer, item); };
    h.ListView2_ItemClick = [](convert& f, ui::ListItem item) { pick(f, common::Side::Repair, item); };
    h.Command4_Click = [](convert& f) { runImport(f, common::Side::Customer); };
    h.Command6_Click = [](convert& f) { runImport(f, common::Side::Repair); };
}

}  // namespace conversion
