#include "common/infowindow.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>

#include "common/datacore.h"
#include "common/listengine.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/twips.h"

namespace common {

FieldCopyMenu::FieldCopyMenu(QWidget* window, FieldCopyConfig config)
    : QObject(window), window_(window), cfg_(std::move(config)) {
    menu = new QMenu(window);
    menu->setObjectName(cfg_.menuName);
    copy = menu->addAction(cfg_.copyCaption);
    copy->setObjectName(cfg_.copyName);
    ichi = menu->addAction(QStringLiteral("位置保存"));
    ichi->setObjectName(QStringLiteral("ichi"));
    connect(copy, &QAction::triggered, this, [this] { copy_Click(); });
    connect(ichi, &QAction::triggered, this, [this] { ichi_Click(); });
}

void FieldCopyMenu::attach(int index, QLabel* value, QLabel* caption) {
    while (values_.size() <= index) values_ << nullptr, captions_ << nullptr;
    values_[index] = value;
    captions_[index] = caption;
    value->setProperty("fieldIndex", index);
    value->installEventFilter(this);
}

void FieldCopyMenu::mouseDown(int index, Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    if (index < 0 || index >= values_.size() || !values_[index]) return;
    JohoCopyIndex = index;
    copy->setText((captions_[index] ? captions_[index]->text() : QString()) + QStringLiteral(" の内容をコピー"));
    ui::popupMenu(*menu);
}

void FieldCopyMenu::copy_Click() {
    if (JohoCopyIndex < 0 || JohoCopyIndex >= values_.size() || !values_[JohoCopyIndex]) return;
    ui::setClipboardText(values_[JohoCopyIndex]->text());
}

void FieldCopyMenu::ichi_Click() {
    if (message(QStringLiteral("現在の表示位置を保存しますか？"), ui::YesNo + ui::Question) == ui::No) return;
    if (cfg_.savePosition) cfg_.savePosition(ui::pxToTwips(window_->x()), ui::pxToTwips(window_->y()));
}

bool FieldCopyMenu::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        const QVariant index = watched->property("fieldIndex");
        if (index.isValid()) {
            mouseDown(index.toInt(), static_cast<QMouseEvent*>(e)->button());
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

void infoWindowKeyDown(ui::Form& window, ui::KeyArgs& key, const std::function<void()>& openSearch) {
    const bool f6 = key.key == Qt::Key_F6;
    if (!key.anyModifier()) {
        key.key = 0;
        window.unload();
    }
    if (f6 && openSearch) openSearch();
}

bool infoWindowStep(PagedList* list, const ui::KeyArgs& key) {
    if (!list || !key.anyModifier()) return false;
    return list->stepSelection(key);
}

}  // namespace common
