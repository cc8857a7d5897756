#pragma once
#include <QLabel>
#include <QString>

namespace common {

// The dark blue bar above a list of a main window, and the bold white title on it.
QLabel* headerBar(QWidget* parent);
QLabel* headerTitle(const QString& text, QWidget* parent);

}  // namespace common
