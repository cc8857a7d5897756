#include "common/recordeditor.h"

#include <algorithm>
#include <optional>

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/db/transaction.h"

namespace common {

QString captionAdd() { return QStringLiteral("追　加"); }
QString captionChange() { return QStringLiteral("変　更"); }
QString captionDelete() { return QStringLiteral("削　除"); }
QString captionClear() { return QStringLiteral("初期化"); }
QString captionClose() { return QStringLiteral("閉じる"); }

RecordEditor::RecordEditor(const QString& caption, bool continuousEntry) {
    setCaption(caption);
    Label = new QLabel(this);
    Label->setObjectName(QStringLiteral("Label"));
    Command1 = new QPushButton(captionAdd(), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(captionClear(), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(captionClose(), this);
    setCancelButton(Command3);  // Escape presses it
    Command3->setObjectName(QStringLiteral("Command3"));
    for (QPushButton* b : {Command1, Command2, Command3}) b->setAutoDefault(false);
    if (continuousEntry) {
        chkrenzo = new QCheckBox(QStringLiteral("連続して入力"), this);
        chkrenzo->setObjectName(QStringLiteral("chkrenzo"));
    }
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    bond_ = new FileBond(this, [this] { return protocol_.file ? protocol_.file : protocol_.belongsTo; });
}

bool RecordEditor::addMode() const { return Command1->text() == captionAdd(); }
bool RecordEditor::clearMode() const { return Command2->text() == captionClear(); }

void RecordEditor::setAddCaptions() {
    Command1->setText(captionAdd());
    Command2->setText(captionClear());
    if (chkrenzo) chkrenzo->setEnabled(true);
}

void RecordEditor::setChangeCaptions() {
    Command1->setText(captionChange());
    Command2->setText(captionDelete());
    if (chkrenzo) chkrenzo->setEnabled(false);
}

void RecordEditor::showAs(EditorShow mode, const QList<QWidget*>& owners) {
    // A dialog whose opener gives it no heading shows no empty band for one.
    Label->setVisible(!Label->text().isEmpty());
    if (protocol_.file && protocol_.file->isOpen() && !protocol_.textColumns.isEmpty())
        limitToColumns(*protocol_.file->cn, protocol_.table, protocol_.textColumns);
    // The rows the opener names now are the ones the dialog works on.
    keysTaken_ = false;
    openedRecordKey_ = addMode() ? QString() : recordKeyNow();
    openedParentKey_ = addMode() ? parentKeyNow() : QString();
    keysTaken_ = !protocol_.ownRows;
    if (mode == EditorShow::Modal) showModal();
    else showModeless(owners);
}

void RecordEditor::finishFields(QWidget* body, const QList<QWidget*>& fields) {
    fields_ = fields;
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Label);
    if (body) outer->addWidget(body, 1);
    auto* bottom = new QHBoxLayout;
    if (chkrenzo) bottom->addWidget(chkrenzo);
    bottom->addStretch(1);
    bottom->addWidget(Command1);
    bottom->addWidget(Command2);
    bottom->addWidget(Command3);
    outer->addLayout(bottom);

    QList<QWidget*> order = fields;
    if (chkrenzo) order << chkrenzo;
    order << Command1 << Command2 << Command3;
    for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    ui::enterMovesFocus(this);
    ui::fullWidthSpaceToggles(this);
    // Every one-line box of the editor shows the start of the value it was given (the
    // boxes of drop-downs and date pickers keep their own cursor handling).
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            showStartWhenIdle(e);
}

QString RecordEditor::recordKeyNow() const {
    if (keysTaken_) return openedRecordKey_;
    return protocol_.recordKey ? protocol_.recordKey() : QString();
}

QString RecordEditor::parentKeyNow() const {
    if (keysTaken_) return openedParentKey_;
    return protocol_.parentKey ? protocol_.parentKey() : QString();
}

bool RecordEditor::closeAsPerson() {
    if (!closeOnEscapeAgreed(fieldsChanged())) return false;
    Command3_Click();
    return !isLoaded();
}

void RecordEditor::Command1_Click() {
    // A typed date that does not exist is never saved as some other date.
    if (!ui::typedDatesAccepted(this)) return;
    // Never into a file other than the one the dialog was shown for.
    if (!bond_->stillOpen()) return;
    try {
        if (addMode()) runAdd();
        else runChange();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

void RecordEditor::Command2_Click() {
    if (clearMode()) {
        if (protocol_.clear) protocol_.clear();
        shownState_ = fieldState();
        if (protocol_.clearFocus)
            if (QWidget* w = protocol_.clearFocus()) w->setFocus();
        return;
    }
    if (!bond_->stillOpen()) return;
    try {
        runDelete();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

void RecordEditor::Command3_Click() { unload(); }

QStringList RecordEditor::fieldState() const {
    QStringList out;
    for (const QWidget* w : fields_) out << common::fieldState(w);
    return out;
}

bool RecordEditor::fieldsChanged() const { return fieldState() != shownState_; }

void RecordEditor::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) shownState_ = fieldState();
    Form::showEvent(e);
}

QWidget* RecordEditor::firstControl() {
    for (QWidget* w : fields_)
        if (w->isEnabled() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus) return w;
    return Form::firstControl();
}

bool RecordEditor::escapePressed() {
    if (!Command3->isEnabled() || !Command3->isVisible()) return false;
    closeAsPerson();
    return true;
}

bool closeOnEscapeAgreed(bool changed) {
    return !changed || message(QStringLiteral("入力した内容を保存せずに閉じますか？"),
                               ui::YesNo + ui::Question + ui::DefaultButton2) == ui::Yes;
}

void RecordEditor::runAdd() {
    const RecordProtocol& p = protocol_;
    if (p.requiredEmpty && p.requiredEmpty()) {
        message(p.requiredMessage, p.requiredStyle);
        return;
    }
    QStringList parentParts;
    if (p.parentKey) {
        parentParts = splitKey(parentKeyNow());
        if (p.parentCheck && !p.parentCheck(p.parentSql(parentParts))) return;
    }
    // The insert and its numbering are one step: a row is never left without its
    // number, and a failed insert ends the add with nothing numbered, touched or refreshed.
    {
        db::Transaction trans(p.file ? &p.file->openConnection() : nullptr);
        bool written = p.add && p.add(parentParts);
        if (written && p.numberingCode != 0 && p.number) written = p.number(p.numberingCode);
        if (!written) return;
        trans.commit();
    }
    afterWrite(EditorAction::Add, parentParts);
    if (p.stayOpen) {
        p.stayOpen(EditorAction::Add);
        return;
    }

    if (chkrenzo && chkrenzo->isChecked()) {
        if (p.clear) p.clear();
        shownState_ = fieldState();  // the next entry starts unchanged
        if (!fields_.isEmpty()) fields_.first()->setFocus();
        return;
    }
    const auto after = p.afterAddUnload;
    unload();
    if (after) after();
}

void RecordEditor::runChange() {
    const RecordProtocol& p = protocol_;
    if (p.requiredEmpty && p.requiredEmpty()) {
        message(p.requiredMessage, p.requiredStyle);
        return;
    }
    const QStringList parts = splitKey(recordKeyNow());
    const QString sql = p.rowSql(parts);
    // A failed update keeps the dialog open with what was typed.
    if (!checkedWrite(sql, parts.value(p.stampPart), [&] { return !p.update || p.update(parts, sql); })) return;
    afterWrite(EditorAction::Change, parts);
    if (p.stayOpen) p.stayOpen(EditorAction::Change);
    else unload();
}

void RecordEditor::runDelete() {
    const RecordProtocol& p = protocol_;
    if (message(QStringLiteral("削除しますか？"), ui::YesNo + ui::Exclamation) == ui::No) return;
    const QStringList parts = splitKey(recordKeyNow());
    const QString sql = p.rowSql(parts);
    // The row and its dependent rows go together, or none of them.
    const QStringList statements = p.deleteStatements ? p.deleteStatements(parts) : QStringList();
    db::Connection& cn = p.file->openConnection();
    if (!checkedWrite(sql, parts.value(p.stampPart), [&] {
            for (const QString& s : statements) cn.execute(s);
            return true;
        }))
        return;
    afterWrite(EditorAction::Delete, parts);
    if (p.stayOpen) p.stayOpen(EditorAction::Delete);
    else unload();
}

bool RecordEditor::checkedWrite(const QString& sql, QString expectedStamp, const std::function<bool()>& write) {
    const RecordProtocol& p = protocol_;
    if (!p.file) {
        if (p.updateCheck(sql, expectedStamp) != kGoOn) return false;
        return write();
    }
    // The stamp is checked and the row written in one write transaction, so no
    // other save can come between them. The question is asked outside it (nobody
    // waits on an open dialog); after a yes the row is checked again against the
    // stamp the person agreed to overwrite.
    db::Connection& cn = p.file->openConnection();
    for (;;) {
        std::optional<QString> now;
        {
            db::Transaction tx(cn);
            now = currentStamp(cn, sql);
            if (now && *now == expectedStamp) {
                if (!write()) return false;  // rolled back
                tx.commit();
                return true;
            }
        }
        if (p.updateCheck(sql, expectedStamp) != kGoOn) return false;
        if (!now) return false;
        expectedStamp = *now;
    }
}

void RecordEditor::afterWrite(EditorAction action, const QStringList& parts) {
    const RecordProtocol& p = protocol_;
    const bool refreshFirst = action == EditorAction::Delete && p.deleteRefreshesBeforeTouch;
    if (refreshFirst && p.refresh) p.refresh(action);
    if (p.touch) p.touch(action, parts);
    if (!refreshFirst && p.refresh) p.refresh(action);
}

// ---------------------------------------------------------------------- helpers

void limitToColumns(const db::Connection& cn, const QString& table,
                    const QList<std::pair<QWidget*, QString>>& boxes) {
    for (const auto& [box, column] : boxes) {
        const int length = cn.textLength(table, column);
        if (length <= 0 || !box) continue;
        // The box counts its characters as the file's column does.
        ui::setCharacterLimit(box, length);
        if (auto* e = qobject_cast<QLineEdit*>(box)) showStartWhenIdle(e);
    }
}

QString fieldText(const QWidget* field) {
    if (auto* e = qobject_cast<const QLineEdit*>(field)) return e->text();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(field)) return e->toPlainText();
    if (auto* e = qobject_cast<const QTextEdit*>(field)) return e->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(field)) return c->currentText();
    return {};
}

void setFieldText(QWidget* field, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
        e->setText(text);
        if (!e->hasFocus()) e->setCursorPosition(0);
    }
    else if (auto* e = qobject_cast<QPlainTextEdit*>(field)) e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(field)) e->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(field)) {
        if (c->isEditable()) c->setEditText(text);
        else c->setCurrentIndex(c->findText(text));
    }
}

namespace {
// Keeps a one-line box at its value's start while the person is not in it: when the
// program puts a value in (the box puts its cursor after it), and when the person
// leaves it for another field (not for a pop-up menu or another window, after which
// the person comes back to the same place).
class StartWhenIdle : public QObject {
public:
    explicit StartWhenIdle(QLineEdit* box) : QObject(box) {
        box->installEventFilter(this);
        // A text typed or pasted (textEdited comes first) keeps the cursor after it.
        connect(box, &QLineEdit::textEdited, this, [this] { edited_ = true; });
        connect(box, &QLineEdit::textChanged, this, [this, box] {
            if (!edited_ && !box->hasFocus()) box->setCursorPosition(0);
            edited_ = false;
        });
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
                if (auto* line = qobject_cast<QLineEdit*>(watched)) line->setCursorPosition(0);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool edited_ = false;
};
}  // namespace

void showStartWhenIdle(QLineEdit* box) {
    if (!box || box->property("common_startWhenIdle").toBool()) return;
    box->setProperty("common_startWhenIdle", true);
    new StartWhenIdle(box);
    if (!box->hasFocus()) box->setCursorPosition(0);
}

void fitBoxTo(QWidget* box, const QString& widest) {
    auto* e = qobject_cast<QLineEdit*>(box);
    if (!e) return;
    // The text, the box's text margins and frame, and the room the cursor takes.
    const QMargins m = e->textMargins();
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(widest) + m.left() + m.right() + 2 * frame + 8);
    showStartWhenIdle(e);
}

QString fieldState(const QWidget* field) {
    if (auto* d = qobject_cast<const QDateTimeEdit*>(field)) {
        const auto* line = d->findChild<QLineEdit*>();
        return line ? line->text() : d->dateTime().toString(Qt::ISODate);
    }
    if (auto* c = qobject_cast<const QComboBox*>(field))
        return c->isEditable() ? c->currentText() : QString::number(c->currentIndex());
    if (auto* b = qobject_cast<const QAbstractButton*>(field))
        return b->isCheckable() ? QString::number(b->isChecked()) : QString();
    return fieldText(field);
}

QStringList splitKey(const QString& key) { return key.split(QLatin1Char('-')); }

namespace {
bool write(db::Connection& cn, const QString& source, bool addNew, bool transaction,
           const std::function<void(db::Recordset&)>& fill) {
    db::Recordset rs;
    std::optional<db::Transaction> trans;
    try {
        rs.open(source, cn);
        if (transaction) trans.emplace(cn);
        if (addNew) rs.addNew();
        else if (rs.eof())
            throw db::Error(db::ErrorKind::NoCurrentRow,
                            QStringLiteral("データが削除されている為、更新できません。"));
        fill(rs);
        rs.update();
        if (trans) trans->commit();
        rs.close();
        return true;
    } catch (const std::exception& e) {
        if (trans) trans->rollback();
        if (rs.isOpen()) {
            if (rs.editing()) rs.cancelUpdate();
            rs.close();
        }
        reportError(e);
        return false;
    }
}
}  // namespace

bool writeNewRow(db::Connection& cn, const QString& table, bool transaction,
                 const std::function<void(db::Recordset&)>& fill) {
    return write(cn, table, true, transaction, fill);
}

bool writeRow(db::Connection& cn, const QString& sql, bool transaction,
              const std::function<void(db::Recordset&)>& fill) {
    return write(cn, sql, false, transaction, fill);
}

bool touchRow(db::Connection& cn, const QString& sql) {
    return writeRow(cn, sql, true, [](db::Recordset& rs) {
        rs.setField(QStringLiteral("最近更新日時"), db::Value(db::nowStamp()));
    });
}

namespace {
// Opens the list when the box gets the focus. However it opens, the item equal to the
// box's text is marked, or none. The open list does not take the typing:
// characters, Backspace, Delete and the keys that move in the text go on to the box's
// text (which the list follows, showing only the items that begin with it), Up and
// Down choose an item of the list. Enter takes the item chosen with the arrows, or
// else keeps the text as typed, and moves on to the next field; Tab and Shift+Tab
// close the list keeping the text and move on as they do from the closed box.
class DropDown : public QObject {
public:
    explicit DropDown(QComboBox* combo) : QObject(combo), combo_(combo), view_(combo->view()) {
        combo->installEventFilter(this);
        view_->installEventFilter(this);
        // The input method composes into the box's text through the list.
        combo->view()->setAttribute(Qt::WA_InputMethodEnabled, true);
        if (QLineEdit* line = combo->lineEdit())
            connect(line, &QLineEdit::textEdited, this, [this](const QString& text) { follow(text); });
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == combo_ && e->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::PopupFocusReason && combo_->isVisible() && combo_->count() > 0) {
                QPointer<QComboBox> c(combo_);
                QPointer<DropDown> self(this);
                QMetaObject::invokeMethod(
                    combo_,
                    [c, self] {
                        if (!c || !self || !c->hasFocus()) return;
                        self->open();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        if (o != view_) return false;
        // The view is compared as kept: while the box is being destroyed it is no
        // longer a combo box to ask.
        if (e->type() == QEvent::Show) {
            // However it opens (on entry, F4, Alt+Down, a click on its arrow), the list
            // marks the item equal to the text, or none: the box's own choice (its first
            // item, when the text is one the list lacks) would be taken by Enter.
            opened();
            return false;
        }
        if (e->type() == QEvent::Hide) {
            // However the list closed (no item left, Escape, a click elsewhere), it
            // opens next time with every item: a list measured with its items hidden
            // would open as an empty strip.
            showEveryItem();
            return false;
        }
        if (e->type() == QEvent::InputMethod) {
            if (QLineEdit* line = combo_->lineEdit()) {
                QCoreApplication::sendEvent(line, e);
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::InputMethodQuery) {
            if (QLineEdit* line = combo_->lineEdit()) {
                QCoreApplication::sendEvent(line, e);
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::ShortcutOverride) {
            // The list's own handling takes its current item on Enter before the key
            // press comes, be it the box's own first item or one the mouse passed over:
            // Enter is decided below, on the key press.
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            e->accept();
            return true;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex i = combo_->view()->currentIndex();
            if (arrowed_ && i.isValid()) {
                combo_->setCurrentIndex(i.row());
                if (QLineEdit* line = combo_->lineEdit()) line->setText(combo_->itemText(i.row()));
            } else {
                closeKeepingText();
            }
            combo_->hidePopup();
            ui::focusNextField(combo_);
            return true;
        }
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The box takes the key as if its list were closed: the focus moves on by
            // the form's order, forward or back.
            closeKeepingText();
            QKeyEvent again(QEvent::KeyPress, key, ke->modifiers(), ke->text());
            QCoreApplication::sendEvent(combo_, &again);
            return true;
        }
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        if (arrow && !(ke->modifiers() & Qt::AltModifier)) {
            arrowed_ = true;
            return false;
        }
        QLineEdit* line = combo_->lineEdit();
        if (!line || key == Qt::Key_Escape || key == Qt::Key_F4 || (ke->modifiers() & Qt::AltModifier)) return false;
        // Everything else edits the box's text.
        QCoreApplication::sendEvent(line, e);
        return true;
    }

private:
    // Drops the list as the box is entered. The text stays as the entry left it:
    // entered by a key, all of it selected, so the first character typed replaces
    // it (opening the list would otherwise drop the selection).
    void open() {
        QLineEdit* line = combo_->lineEdit();
        const int start = line ? line->selectionStart() : -1;
        const int length = line ? line->selectionLength() : 0;
        const bool cursorAtStart = line && length > 0 && line->cursorPosition() == start;
        const int cursor = line ? line->cursorPosition() : 0;
        combo_->showPopup();
        if (!line) return;
        if (start >= 0 && length > 0) {
            if (cursorAtStart) line->setSelection(start + length, -length);
            else line->setSelection(start, length);
        } else {
            line->setCursorPosition(cursor);
        }
    }
    // The list just opened: no item is chosen yet, the one equal to the box's text
    // (if any) marked.
    void opened() {
        arrowed_ = false;
        const int same = combo_->findText(combo_->currentText(), Qt::MatchFixedString);
        combo_->view()->setCurrentIndex(same >= 0 ? combo_->model()->index(same, combo_->modelColumn())
                                                  : QModelIndex());
    }
    void showEveryItem() {
        auto* list = qobject_cast<QListView*>(view_);
        if (!list || !list->model()) return;
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
            if (list->isRowHidden(r)) list->setRowHidden(r, false);
    }
    // The list shows only the items that begin with the typed text; typing again
    // takes back a choice made with the arrows. A list with nothing left to show is
    // closed (an empty strip under the box helps nobody); the box keeps the text and
    // the typing goes on there.
    void follow(const QString& text) {
        arrowed_ = false;
        auto* list = qobject_cast<QListView*>(combo_->view());
        if (!list || !combo_->view()->isVisible()) return;
        bool any = false;
        for (int r = 0; r < combo_->count(); ++r) {
            const bool hide = !text.isEmpty() && !combo_->itemText(r).startsWith(text, Qt::CaseInsensitive);
            list->setRowHidden(r, hide);
            any = any || !hide;
        }
        list->setCurrentIndex(QModelIndex());
        if (!any) closeKeepingText();
    }
    // Closing the list must not put an item's text in place of the typed one.
    void closeKeepingText() {
        QLineEdit* line = combo_->lineEdit();
        if (!line) {
            combo_->hidePopup();
            return;
        }
        const QString typed = line->text();
        const int cursor = line->cursorPosition();
        combo_->hidePopup();
        line->setText(typed);
        line->setCursorPosition(cursor);
    }

    QComboBox* combo_;
    QObject* view_;
    bool arrowed_ = false;  // an item was chosen with the arrows since the list opened
};
}  // namespace

void dropDownOnFocus(QComboBox* combo) { new DropDown(combo); }

}  // namespace common
